#pragma once
// What the fountain menus keep between frames: the base of the fountain's talk records
// (4 below level 4, 15 from it), the answer to its question, whether the offered piece
// was listed, and how long its object has been missing.
#include <cstdint>

namespace tovel::fieldui {

struct FountainWords {
  std::int16_t text_base = 4;
  std::int16_t answer = 0;
  bool listed = false;
  std::int32_t missing_frames = 0;
  bool operator==(const FountainWords&) const = default;
};

}  // namespace tovel::fieldui
