#pragma once
// A town as an area: each frame the lights its animated objects' parts carry gathered,
// its ambient systems stepped by the town's one schedule, its texture scrolls made, its
// distance fog worked out, and what the systems asked to draw drawn in that fog with the
// scrolls; on demand its map built and drawn. What a town is built from (its model file,
// start, fog, generator and map) is the town's descriptor, which only the console program
// holds: until a disc gives it, no town builds but those the demonstration describes in
// its own answers (world/area_answers.h).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "tovel/data/light.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area.h"
#include "tovel/world/neighbours.h"

namespace tovel::map {
struct TownMapRecord;
}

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
  // What the town's data says of its map; none for a town without one.
  std::shared_ptr<const map::TownMapRecord> map;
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

// The descriptor of town 0 to 5 a disc gives; none while no disc has given them.
const TownDescriptor* town_descriptor(std::int32_t town);

// The town's area from its descriptor: "town {}: the town's descriptor is not ported
// yet" without one, the model file's or the systems' error otherwise.
Built<std::unique_ptr<Area>> build_town_area(const TownBuild& build, const TownDescriptor* descriptor);

// The fog ramp of a town area's last update; none for another area.
std::optional<TownFogRamp> town_fog_of(const Area& area);
// Whether a town area has built its map; false for another area.
bool town_has_map(const Area& area);
// The lights a town area gathered on its last update; none for another area.
std::span<const light::Light> town_lights_of(const Area& area);
// The texture scrolls of a town area's last update (or its build); none for another area.
const std::unordered_map<std::int32_t, std::uint16_t>* town_scrolls_of(const Area& area);

}  // namespace tovel::town
