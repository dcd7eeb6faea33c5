#pragma once
// FNV-1a over a fight's state, word by word in little-endian order, for the headless step
// programs' per-frame hashes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::testkit {

class BattleFnv {
 public:
  void byte(std::uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ull;
  }
  void u8(std::uint8_t v) { byte(v); }
  void u16(std::uint16_t v) { le(v, 2); }
  void u32(std::uint32_t v) { le(v, 4); }
  void u64(std::uint64_t v) { le(v, 8); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void slot(const std::optional<std::uint64_t>& s) {
    u8(s ? 1 : 0);
    u64(s.value_or(0));
  }
  void vec(const ps2f::Vec4& v) {
    u32(v.x), u32(v.y), u32(v.z), u32(v.w);
  }
  void text(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    for (char c : s) byte(static_cast<std::uint8_t>(c));
  }
  std::uint64_t take() {
    const std::uint64_t v = hash_;
    hash_ = kBasis;
    return v;
  }
  std::uint64_t value() const { return hash_; }

 private:
  static constexpr std::uint64_t kBasis = 0xCBF29CE484222325ull;
  void le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::uint64_t hash_ = kBasis;
};

// A hash printed in 8 digits: its two halves folded.
inline std::uint32_t folded_hash(std::uint64_t v) { return static_cast<std::uint32_t>(v ^ (v >> 32)); }

}  // namespace tovel::battle::testkit
