#pragma once
// What the flag race asks of the area host and the field UI: a kind and its argument
// (a 16-bit value, a 32-bit value, a position, or a value and a position), the rest zero.
// The race's display and its run queue them; the host carries them out.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::chara {

struct RaceRequest {
  // 0 a count-down tick (its value 236 to 239), 3 a display mode, 8 a sound set; the run
  // queues the others.
  std::uint16_t kind = 0;
  std::uint16_t half = 0;
  std::int32_t value = 0;
  ps2f::Vec4 position;

  static constexpr RaceRequest with_half(std::uint16_t kind, std::uint16_t half) { return {kind, half, 0, {}}; }
  static constexpr RaceRequest with_value(std::uint16_t kind, std::int32_t value) { return {kind, 0, value, {}}; }
  friend bool operator==(const RaceRequest&, const RaceRequest&) = default;
};

}  // namespace tovel::chara
