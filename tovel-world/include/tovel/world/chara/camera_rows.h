#pragma once
// The entry camera's row for a place: a place entered the first way gets a preset of its
// own when its code has one.
#include <cstdint>
#include <optional>

namespace tovel::chara {

struct CameraRow {
  bool found = false;
  // -1: found, but no row of the second table matched.
  std::int32_t row = -1;
  friend bool operator==(const CameraRow&, const CameraRow&) = default;
};

// Kind 1 asks for a second value of 0 and bit 0 of `enable`; any other kind for `flag`,
// second and third values of 0 and `enable` 1. The code then gives rows 0 to 18, and
// with `extra_table` the second table's codes 100 to 108 rows 19 onwards.
CameraRow camera_row_for_code(bool extra_table, std::int32_t kind, std::int32_t second, bool flag,
                              std::int32_t third, std::int32_t code, std::uint8_t enable);

}  // namespace tovel::chara
