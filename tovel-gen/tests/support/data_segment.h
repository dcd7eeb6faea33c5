#pragma once
// A fixture program's data segment written front to back: words, texts padded to a word,
// and words patched at an address once what they point at is placed.
//
//   tovel::test::DataSegment d(0x00300000);
//   const std::uint32_t name = d.text("room1");
//   d.u32(name);
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/bytes.h"

namespace tovel::test {

class DataSegment {
 public:
  explicit DataSegment(std::uint32_t base) : base_(base) {}
  std::uint32_t at() const { return base_ + static_cast<std::uint32_t>(bytes_.size()); }
  void u32(std::uint32_t v) { le::put32(bytes_, v); }
  void align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  // The text's address; no text is address 0 and takes no room.
  std::uint32_t text(const std::optional<std::string>& s) {
    if (!s) return 0;
    const std::uint32_t a = at();
    bytes_.insert(bytes_.end(), s->begin(), s->end());
    bytes_.push_back(0);
    align();
    return a;
  }
  void zeros(std::uint32_t n) { bytes_.resize(bytes_.size() + n, 0); }
  void put(std::uint32_t address, std::uint32_t v) {
    const std::size_t o = address - base_;
    for (int i = 0; i < 4; ++i) bytes_[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::uint32_t base_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tovel::test
