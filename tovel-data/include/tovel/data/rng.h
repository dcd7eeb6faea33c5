#pragma once
// The console game's linear congruential generator. The area lookups draw from it
// seeded by an address's three keyword numbers, and hand its state on to the field and
// dungeon builders, which go on drawing from exactly where the lookup stopped.
#include <cstdint>

namespace tovel {

struct Rng {
  std::uint32_t seed = 0;
  std::uint32_t count = 0;

  // One step from x: x * 109 + 1021, wrapping; the two results 0xFFFFFFFE and
  // 0xFFFFFFFF are replaced by x * 109 + 1023, which wraps to 0 and 1.
  static constexpr std::uint32_t step(std::uint32_t x) {
    const std::uint32_t y = x * 109u + 1021u;
    return y >= 0xFFFFFFFEu ? x * 109u + 1023u : y;
  }
  // Steps the state and gives the new value.
  constexpr std::uint32_t next() {
    seed = step(seed);
    ++count;
    return seed;
  }

  bool operator==(const Rng&) const = default;
};

// The 64-bit generator the running world and the desktop screens draw from: the state
// steps as x * 6364136223846793005 + 1 (wrapping) and each draw answers bits 32 to 62 of
// the new state, a non-negative 31-bit number.
constexpr std::uint32_t lcg64_next(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1;
  return static_cast<std::uint32_t>(state >> 32) & 0x7FFFFFFFu;
}

}  // namespace tovel
