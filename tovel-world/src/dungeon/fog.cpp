// The dungeon's fog ramp, in host floats in the order written: the console computed it
// on its FPU, not the vector unit, so it rounds at every step and is never fused.
#include <bit>

#include "tovel/data/dungeon.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/draw.h"

namespace tovel::dungeon {

DungeonFog dungeon_fog(const FogWork& fog) {
  const float near = std::bit_cast<float>(fog.near);
  const float far = std::bit_cast<float>(fog.far);
  const float density = std::bit_cast<float>(fog.density);
  DungeonFog out;
  const float v = (100.0f - density) * 2.55f;
  const float rise = v - 255.0f;
  const float span = far - near;
  out.slope = rise / span;
  const float lead = near * rise;
  out.intercept = 255.0f - lead / span;
  out.far_value = v;
  out.colour = pack_rgb24(fog.colour[0], fog.colour[1], fog.colour[2]);
  return out;
}

}  // namespace tovel::dungeon
