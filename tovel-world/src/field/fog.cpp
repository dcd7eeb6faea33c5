// The field's fog ramp, in host floats in the order written: the console worked it out on
// its FPU, rounding at every step, never fused.
#include <algorithm>
#include <bit>

#include "tovel/world/field/draw.h"

namespace tovel::field {

FogRamp fog_ramp(const FieldFog& fog) {
  FogRamp out;
  std::uint32_t packed = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const float c = std::min(std::max(0.0f, std::bit_cast<float>(fog.colour[i])), 255.0f);
    packed |= static_cast<std::uint32_t>(c) << (8 * i);
  }
  out.colour = packed;
  const float near = std::bit_cast<float>(fog.near);
  const float far = std::bit_cast<float>(fog.far);
  const float a = (100.0f - std::bit_cast<float>(fog.percent)) * 2.55f;
  const float rise = a - 255.0f;
  const float span = far - near;
  out.slope = rise / span;
  out.offset = 255.0f - near * rise / span;
  out.far_value = a;
  return out;
}

}  // namespace tovel::field
