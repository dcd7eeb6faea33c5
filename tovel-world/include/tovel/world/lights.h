#pragma once
// The frame's light sets: the area's lights with the point lights the frame's
// characters, effects and pieces carry put in front of them.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tovel/data/light.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/light_set.h"

namespace tovel::world {

class WorldState;
struct AreaCommon;

// A point light a frame object carries: its colour word, intensity and radii.
struct CarriedLight {
  ps2f::Vec4 position;
  std::uint32_t colour = 0;
  std::uint32_t intensity = 0;
  std::uint32_t inner = 0;
  std::uint32_t outer = 0;
  std::uint32_t outer_squared = 0;
};

// A light of the point-light map: white-ish (0x7FFF), reaching 1000.0.
struct PointLightEntry {
  ps2f::Vec4 position;
  std::uint32_t intensity = 0;
};

// What a running boss fight shows the effect host each frame: its centre matrix, its
// position, a value and its three state bytes.
struct BossStatus {
  ps2f::Mat4 centre;
  ps2f::Vec4 position;
  std::uint32_t value = 0;
  std::array<std::uint8_t, 3> state{};
  friend bool operator==(const BossStatus&, const BossStatus&) = default;
};

// What one light set is built from.
struct LightSnapshot {
  std::vector<light::Light> first;
  std::vector<light::Light> second;
  std::optional<CarriedLight> focus;
  std::map<std::uint64_t, PointLightEntry> points;
  // The further maps, in map order.
  std::array<std::map<std::uint64_t, CarriedLight>, 3> carried;
  // For the effect host alone (the light sets do not read it): the running boss fight's
  // status, none (the console's mode 2) without a fight.
  std::optional<BossStatus> boss;
};

struct AreaLights {
  std::vector<light::Light> lights;
  chara::AmbientPart ambient;
};

// The members' own light entries and the frame's maps the three variants assemble a
// snapshot from.
struct WorldLights {
  std::map<std::uint64_t, CarriedLight> members;
  CarriedLight default_member;
  std::map<std::uint64_t, PointLightEntry> points;
  std::array<std::map<std::uint64_t, CarriedLight>, 3> carried;
};

// A point light (kind 3) of a colour word at weight 1.0.
light::Light point_light(const ps2f::Vec4& position, std::uint32_t colour, std::uint32_t intensity, std::uint32_t inner,
                         std::uint32_t outer, std::uint32_t outer_squared);

// The area's light data: its own lights and ambient record.
AreaLights area_light_data(const AreaCommon& common);

// A member's light query by key: its own entry as the focus (the default entry when the
// map has none for the key), with copies of the frame's maps.
LightSnapshot member_light_snapshot(const WorldLights& lights, std::uint64_t key);

// The snapshot the frame's light set and the effect host start from: the lights the
// cast's bodies carry, the effect host's, copies of world combat's point-light map and
// its three maps of carried lights, and a running boss fight's status.
LightSnapshot effect_snapshot(WorldState& world);

}  // namespace tovel::world
