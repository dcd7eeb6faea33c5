#pragma once
// The scene work tables the benchmarks run str1070 with: seven part blocks that emit at a
// steady rate and live for good, and two band models, so a scene's parts never run out.
#include <bit>
#include <cstdint>

#include "tovel/stream/effect.h"
#include "tovel/stream/gleamrot.h"

namespace tovel::stream::bench {

inline SpecialTables band_tables() {
  SpecialTables t;
  PartParam1070 p{};
  p.values = {80.0f, 20.0f, 90.0f, 180.0f, 3.0f, 2.0f, 40.0f, 10.0f, 0.5f, 0.2f, 5.0f, 3.0f, 7.0f, 2.0f};
  p.rate = 4096, p.rate_rand = 8192, p.life = 1 << 30;
  t.str1070.blocks.assign(7, p);
  t.str1070.models = {{0, std::bit_cast<std::uint32_t>(1.0f)}, {1, std::bit_cast<std::uint32_t>(0.5f)}};
  return t;
}

}  // namespace tovel::stream::bench
