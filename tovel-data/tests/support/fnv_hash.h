#pragma once
// The step harnesses' hash: 64-bit FNV-1a over the little-endian bytes of what they keep,
// so a kept frame line is the same on every host. `take` ends one component's hash and
// starts the next.
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "tovel/data/ps2f_vec.h"

namespace tovel::test {

class Fnv {
 public:
  void byte(std::uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ull;
  }
  void u16(std::uint16_t v) { le(v, 2); }
  void u32(std::uint32_t v) { le(v, 4); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void u64(std::uint64_t v) { le(v, 8); }
  void f32(float f) { u32(std::bit_cast<std::uint32_t>(f)); }
  // Sized runs: the length first, so two runs never hash as one.
  void bytes(std::span<const std::uint8_t> b) {
    u64(b.size());
    for (std::uint8_t x : b) byte(x);
  }
  void text(std::string_view s) {
    u64(s.size());
    for (char c : s) byte(static_cast<std::uint8_t>(c));
  }
  void vec(const ps2f::Vec4& v) {
    u32(v.x);
    u32(v.y);
    u32(v.z);
    u32(v.w);
  }
  void mat(const ps2f::Mat4& m) {
    for (const auto& row : m.rows) vec(row);
  }
  // Any value as eight bytes, and a vector as its lanes so: how the town's and the
  // Moggle's walks hash their records.
  void add(std::uint64_t v) { u64(v); }
  void add(const ps2f::Vec4& v) {
    add(v.x);
    add(v.y);
    add(v.z);
    add(v.w);
  }
  std::uint64_t value() const { return hash_; }
  // The hash in 32 bits, for a line's part columns.
  std::uint32_t folded() const { return static_cast<std::uint32_t>(hash_ ^ (hash_ >> 32)); }
  std::uint64_t take() {
    const std::uint64_t v = hash_;
    hash_ = kStart;
    return v;
  }

 private:
  void le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  static constexpr std::uint64_t kStart = 0xCBF29CE484222325ull;
  std::uint64_t hash_ = kStart;
};

}  // namespace tovel::test
