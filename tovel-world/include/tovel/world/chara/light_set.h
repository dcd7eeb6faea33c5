#pragma once
// The lights a body is drawn with: the lights themselves and the ambient part of the
// place it stands in.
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

struct LightSet {
  std::vector<light::Light> lights;
  AmbientPart ambient;
};

}  // namespace tovel::chara
