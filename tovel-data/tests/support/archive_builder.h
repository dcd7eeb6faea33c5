#pragma once
// Game archives for tests: gzip members, each starting on a 2048-byte sector, the way
// DATA/DATA.BIN lays them out.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::test {

// One gzip stream (RFC 1952) of `contents`; the header carries FNAME when `name` is not
// empty, and `mtime`.
std::vector<std::uint8_t> gzip_member(std::string_view name, std::span<const std::uint8_t> contents,
                                      std::uint32_t mtime = 0);
std::vector<std::uint8_t> gzip_member(std::string_view name, std::string_view contents,
                                      std::uint32_t mtime = 0);

class ArchiveBuilder {
 public:
  // A member named `name` (no FNAME field when empty) holding `contents`.
  ArchiveBuilder& add(std::string_view name, std::span<const std::uint8_t> contents,
                      std::uint32_t mtime = 0);
  ArchiveBuilder& add(std::string_view name, std::string_view contents, std::uint32_t mtime = 0);
  // Bytes placed as they are at the next sector (a hand-made or broken member).
  ArchiveBuilder& add_raw(std::span<const std::uint8_t> bytes);

  // The members one after another, each padded with zeros to the next 2048-byte sector
  // (the last one too unless `pad_last` is false).
  std::vector<std::uint8_t> build(bool pad_last = true) const;

 private:
  std::vector<std::vector<std::uint8_t>> members_;
};

}  // namespace tovel::test
