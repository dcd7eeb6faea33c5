#pragma once
// The 64-bit linear congruential generator as a random source: the battle's everyday
// draws (flows, hits, conditions, items) come from the one an area's combat state keeps.
#include <cstdint>

#include "tovel/data/mt19937.h"
#include "tovel/data/rng.h"

namespace tovel {

class Lcg64 final : public Rand {
 public:
  Lcg64() = default;
  explicit Lcg64(std::uint64_t seed) : state(seed) {}

  std::uint32_t next() { return lcg64_next(state); }
  std::uint32_t next_u32() override { return next(); }

  bool operator==(const Lcg64& other) const { return state == other.state; }

  std::uint64_t state = 0;
};

}  // namespace tovel
