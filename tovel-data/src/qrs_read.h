#pragma once
// Shared by the QRS payload readers: bounds-checked reads at absolute file offsets that
// carry the short-read text, and the early return that passes a failed read up.
#include <bit>
#include <cstdint>
#include <utility>

#include "tovel/data/error.h"

namespace tovel::qrs {

#define TRY_READ(var, expr)                              \
  auto var##_r = (expr);                                 \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  auto var = std::move(*var##_r)

// A read position that moves past what it reads.
class Cursor {
 public:
  Cursor(ByteView bytes, std::uint64_t at) : b_(bytes), at_(at) {}
  std::uint64_t at() const { return at_; }
  void seek(std::uint64_t at) { at_ = at; }
  ByteView bytes() const { return b_; }
  DataResult<std::uint32_t> u32() {
    auto v = read_u32_at(b_, std::size_t(at_));
    if (v) at_ += 4;
    return v;
  }
  DataResult<std::uint16_t> u16() {
    auto v = read_u16_at(b_, std::size_t(at_));
    if (v) at_ += 2;
    return v;
  }
  // Whether `count` elements of `size` bytes fit before the end, computed in 64 bits so
  // that no count from the file can make an allocation larger than the file.
  bool fits(std::uint64_t count, std::uint64_t size) const {
    return at_ <= b_.size() && count <= (b_.size() - at_) / size;
  }

 private:
  ByteView b_;
  std::uint64_t at_;
};

}  // namespace tovel::qrs
