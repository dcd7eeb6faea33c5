#pragma once
// The battle fuzz targets' reader of their input: bytes and little-endian words taken in
// order, zeros once the input is used up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tovel::fuzzing {

struct Reader {
  std::span<const std::uint8_t> data;
  std::size_t at = 0;
  std::uint8_t byte() { return at < data.size() ? data[at++] : 0; }
  std::uint32_t word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= std::uint32_t{byte()} << (8 * i);
    return w;
  }
  std::uint64_t wide() { return word() | std::uint64_t{word()} << 32; }
  // The next n bytes, or as many as are left.
  std::span<const std::uint8_t> bytes(std::size_t n) {
    const std::size_t from = std::min(at, data.size());
    const std::size_t take = std::min(n, data.size() - from);
    at = from + take;
    return data.subspan(from, take);
  }
};

}  // namespace tovel::fuzzing
