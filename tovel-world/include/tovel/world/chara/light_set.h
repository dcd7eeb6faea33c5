#pragma once
// The lights a body is drawn with: the lights themselves and the ambient part of the
// place it stands in.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/light.h"

namespace tovel::chara {

// An area's ambient record: a flag, the ambient value when the flag is 1, two words and
// a mode byte.
struct AmbientPart {
  std::uint32_t flag = 0;
  std::uint32_t ambient = 0;
  std::uint32_t word_a = 0;
  std::uint32_t word_b = 0;
  std::uint8_t mode = 0;
  friend bool operator==(const AmbientPart&, const AmbientPart&) = default;
};

// The fog a light set draws with when its switch is on: distances, percentages, colour.
struct LightFog {
  float near = 0, far = 0;
  float near_percent = 0, far_percent = 0;
  std::array<std::uint8_t, 3> colour{};
  friend bool operator==(const LightFog&, const LightFog&) = default;
};

// The lights a model is drawn with: the place's lights, a second list the lighting takes
// with them, the depth fog (bit 0 of `fog_switch`), the ambient colour (console floats,
// r, g, b, 0) and the lighting's mode byte; beside them the area's ambient record.
struct LightSet {
  std::vector<light::Light> lights;
  AmbientPart ambient;
  std::vector<light::Light> extra;
  std::uint32_t fog_switch = 0;
  LightFog fog;
  std::array<std::uint32_t, 4> ambient_colour{};
  std::uint8_t mode = 0;
};

}  // namespace tovel::chara
