#pragma once
// What the warp gate's menus keep in the menu controller between frames: the address
// being built, where each position's word list stood, the area the words make, which
// part of the keyword screen is up, and whether the warp has gone out.
#include <array>
#include <cstdint>

namespace tovel::fieldui {

// The few values of an area record the gate reads after its update: the triple, the
// story area number (0 an ordinary field), the type, sub-type, rank, level adjustment
// and the value the host is told after every update.
struct GateArea {
  std::array<std::int32_t, 3> words{};
  std::int32_t code = 0;
  std::int32_t kind = 0, sub_kind = 0;
  std::int32_t rank = 0, adjustment = 0;
  std::uint32_t next = 0;
  bool operator==(const GateArea&) const = default;
};

struct GateWords {
  std::array<std::int32_t, 3> words{};
  std::array<std::int32_t, 3> first_rows{};
  GateArea area;
  // 0 none, 1 to 3 choosing the word of position 0 to 2, 4 the warp question; the town
  // list uses 1. A finished window close sets it back to 0.
  std::int16_t stage = 0;
  // The warp went out: the menu holds until the host leaves the area.
  bool warped = false;
  // The random draws of this visit, and whether their giving up was told.
  std::uint32_t draws = 0;
  bool told = false;
  // The word under the keyword list's cursor, as the screen last drew it.
  std::int32_t cursor_word = 0;
  // The level the warp question shows, walked once per area: every area update forgets
  // it, so a level of 0 (an area without foes) is not walked and told again each frame.
  std::int32_t level = 0;
  bool level_known = false;
  bool operator==(const GateWords&) const = default;
};

}  // namespace tovel::fieldui
