#pragma once
// The final boss's weapon objects as their look needs them: where each piece stands and
// the flags its effects follow. The boss code that moves them fills these records; until
// it arrives, scripted updates do. Floats are console bits.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::zenthra {

struct Shot {
  ps2f::Vec4 position;
  bool hit = false;  // the boss code saw it strike
};

// A set of shots fired together.
struct Volley {
  std::vector<Shot> shots;
  std::uint8_t active = 1;
};

// A bolt from above: its segments' placements, and the value that sets its trail's spread.
struct Thunder {
  ps2f::Vec4 position;
  std::int32_t value = 0;
  std::int16_t value16 = 0;
  std::uint8_t active = 0, landing = 0, mode = 0;
  std::uint32_t changes = 0;  // counts the boss code's changes to the bolt
  std::vector<ps2f::Mat4> segments;
};

// A ball of magic: the point pairs its effects link to and how it is drawn.
struct MagicBall {
  std::vector<std::array<ps2f::Vec4, 2>> points;
  ps2f::Vec4 position, scale;
  std::uint32_t opacity = 0;
};

// A pillar of fire from the ground: five points up its height and its placement.
struct HellPillar {
  std::array<ps2f::Vec4, 5> points{};
  ps2f::Vec4 position, rotation, scale;
  std::uint8_t visible = 0;
  std::uint8_t clut = 0;  // 1 takes the variant palette
};

}  // namespace tovel::battle::zenthra
