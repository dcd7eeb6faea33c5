#pragma once
// A boss simulation as its look needs it: which of the three kinds it is, its elements
// (the first four values of each are its point) and its parameters. The boss code that
// builds and runs it fills this record; until it arrives, tests do.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct BossSimulation {
  std::uint8_t sub_kind = 0;  // 0, 1 or 2
  std::vector<std::vector<std::uint32_t>> elements;
  std::vector<std::uint32_t> parameters;
  std::uint8_t light = 0;  // a first-kind simulation lights the field from its last element
};

}  // namespace tovel::battle
