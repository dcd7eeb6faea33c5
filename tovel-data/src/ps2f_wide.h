#pragma once
// 128-bit integer helpers for the console-exact arithmetic: the exact integer square root
// and the general packing of N × 2^k into a value. The inline fast paths of ps2f.h are
// specialised forms of these; tests check them against each other.
#include <bit>
#include <cstdint>

#include "tovel/data/ps2f.h"

namespace tovel::ps2f::wide {

constexpr int highest_bit(unsigned __int128 n) {
  const auto hi = static_cast<std::uint64_t>(n >> 64);
  if (hi != 0) return 127 - std::countl_zero(hi);
  return 63 - std::countl_zero(static_cast<std::uint64_t>(n));
}

// floor(sqrt(n)) over the whole 128-bit range, by the digit-by-digit method: exact, and
// only used off the hot path.
constexpr unsigned __int128 isqrt(unsigned __int128 n) {
  unsigned __int128 root = 0;
  if (n == 0) return 0;
  unsigned __int128 bit = (unsigned __int128){1} << (highest_bit(n) & ~1);
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

// sign | value of n × 2^k truncated to 24 significant bits, clamped; n must not be 0.
constexpr std::uint32_t pack(std::uint32_t sign, unsigned __int128 n, int k) {
  const int p = highest_bit(n);
  const auto sig = static_cast<std::uint32_t>(p >= 23 ? n >> (p - 23) : n << (23 - p));
  return detail::pack(sign, p + k + 127, sig);
}

}  // namespace tovel::ps2f::wide
