/*
 * Converts integers to and from bytes with shifts, so the result does not depend on the host's
 * byte order or on the pointer's alignment. The u and store functions work at a place the caller
 * provides, while the put functions grow a vector at its end.
 */
#pragma once
// Little-endian reading and writing of raw bytes. The readers here take a pointer that
// the caller has already bounds-checked; unchecked outside input goes through the
// read_*_at functions of error.h instead.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace tovel::le {

// Bytes 34 12 give 0x1234.
inline std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t u32(const std::uint8_t* p) {
  // Each byte is widened to unsigned 32 bits before its shift. Left as int, a top byte of 0x80 or
  // more would be shifted into the sign bit.
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
inline std::uint64_t u64(const std::uint8_t* p) {
  return std::uint64_t{u32(p)} | (std::uint64_t{u32(p + 4)} << 32);
}

inline void store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void store64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void put8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
inline void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The span must not view out itself, since insert may move the elements it is reading.
inline void put_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace tovel::le
