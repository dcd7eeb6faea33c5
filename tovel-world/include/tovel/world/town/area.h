#pragma once
// A town as an area: its ambient systems stepped each frame by the town's one schedule,
// its distance fog worked out, and what the systems asked to draw drawn. What a town is
// built from (its model file, start, fog and generator) is the town's descriptor, which
// only the console program holds: until a disc gives it, no town builds.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area.h"
#include "tovel/world/neighbours.h"

namespace tovel::town {

using world::Area;
using world::TownBuild;
template <class T>
using Built = world::Built<T>;

struct TownFog {
  float near = 0, far = 0;
  float near_percentage = 0, far_percentage = 0;
  std::array<std::uint8_t, 3> colour{};
};

struct TownDescriptor {
  std::string model;  // the model file; empty for none
  TownFog fog;
  ps2f::Vec4 start{0, 0, 0, ps2f::kOne};
  std::uint32_t facing = 0;
  std::optional<std::uint32_t> seed;  // the town's generator, where it has one
};

// The fog ramp the town's drawing is handed each frame, in plain floats.
struct TownFogRamp {
  std::uint8_t kind = 2;
  float slope = 0, intercept = 0;
  float far_level = 0, near_level = 0;
  std::array<std::uint8_t, 3> colour{};
  friend bool operator==(const TownFogRamp&, const TownFogRamp&) = default;
};
TownFogRamp town_fog_ramp(const TownFog& fog);

// The descriptor of town 0 to 5; none while no disc has given them.
const TownDescriptor* town_descriptor(std::int32_t town);

// The town's area from its descriptor: "town {}: the town's descriptor is not ported
// yet" without one, the model file's or the systems' error otherwise.
Built<std::unique_ptr<Area>> build_town_area(const TownBuild& build, const TownDescriptor* descriptor);

// The fog ramp of a town area's last update; none for another area.
std::optional<TownFogRamp> town_fog_of(const Area& area);

}  // namespace tovel::town
