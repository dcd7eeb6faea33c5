#pragma once
// MD5 digests as lower-case hex, to compare decoded pictures with the lines ffmpeg's
// framemd5 prints.
#include <cstdint>
#include <span>
#include <string>

namespace tovel::test {

class Md5 {
 public:
  Md5();
  void add(std::span<const std::uint8_t> bytes);
  std::string hex();

 private:
  void block(const std::uint8_t* p);
  std::uint32_t state_[4];
  std::uint8_t buffer_[64]{};
  std::uint64_t length_ = 0;
};

}  // namespace tovel::test
