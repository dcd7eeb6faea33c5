#pragma once
// What the option pages keep between frames: the controller type the controller page
// applied (its saved cursor) and the sound page's four working values (main, bgm, se and
// the output choice, the volumes in slider steps of 8).
#include <array>
#include <cstdint>

namespace tovel::fieldui {

struct OptionWords {
  std::int16_t applied_type = 0;
  std::array<std::int32_t, 4> values{};
  bool operator==(const OptionWords&) const = default;
};

}  // namespace tovel::fieldui
