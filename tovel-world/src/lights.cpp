/*
 * Builds the ordered light set for one character from the area's own lights and a snapshot of the
 * world's. A snapshot copies the world's point and carried lights and takes one member's entry, or
 * the default entry, as its focus. lights_for then merges that snapshot into a copy of the area's
 * lights, where position in the list matters: some lights go to the front, others to the end.
 */
#include "tovel/world/lights.h"

#include <algorithm>

#include "tovel/data/ps2f.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kMapColour = 0x7FFF;
constexpr std::uint32_t kMapOuter = 0x447A0000u;          // 1000.0
// Must stay the square of kMapOuter: point_light stores both as given and derives neither from the
// other.
constexpr std::uint32_t kMapOuterSquared = 0x49742400u;   // 1000000.0

light::Light carried_light(const CarriedLight& l) {
  return point_light(l.position, l.colour, l.intensity, l.inner, l.outer, l.outer_squared);
}

// A member without a light entry of its own is lit by the default entry. Nothing in the
// world gives an enlisted party member an entry, so stopping here, as a missing entry
// once did, would end every fight with a member in it.
const CarriedLight& member_entry(const WorldLights& world, std::uint64_t key) {
  const auto it = world.members.find(key);
  // Both branches yield a reference into world, so the result lasts only as long as that entry
  // does.
  return it == world.members.end() ? world.default_member : it->second;
}

// Leaves first and second untouched. Since focus is set here, lights_for does not return nullopt
// for a snapshot built this way.
LightSnapshot frame_snapshot(const WorldLights& world, const CarriedLight& focus) {
  LightSnapshot s;
  s.focus = focus;
  s.points = world.points;
  s.carried = world.carried;
  return s;
}

}  // namespace

light::Light point_light(const ps2f::Vec4& position, std::uint32_t colour, std::uint32_t intensity, std::uint32_t inner,
                         std::uint32_t outer, std::uint32_t outer_squared) {
  light::Light l;
  l.kind = light::Point;
  l.inner = inner;
  l.outer = outer;
  l.limit = outer_squared;
  // The w of the given position is dropped and replaced by one.
  l.position = {position.x, position.y, position.z, ps2f::kOne};
  l.colour = light::colour_vec4(colour, ps2f::kOne);
  l.intensity = intensity;
  l.switch_byte = 1;
  return l;
}

LightSnapshot member_light_snapshot(const WorldLights& world, std::uint64_t key) {
  const auto it = world.members.find(key);
  return frame_snapshot(world, it == world.members.end() ? world.default_member : it->second);
}

std::optional<chara::LightSet> WorldState::lights_for(const LightSnapshot& snapshot, const AreaLights& area) {
  // 1.
  const bool carried = std::ranges::any_of(snapshot.carried, [](const auto& m) { return !m.empty(); });
  // The area's lights don't count here: with an empty snapshot the result is nullopt even if the
  // area has some.
  if (snapshot.points.empty() && !carried && snapshot.first.empty() && snapshot.second.empty() && !snapshot.focus) {
    return std::nullopt;
  }
  // 2.
  chara::LightSet set{area.lights, area.ambient};
  auto& lights = set.lights;
  // 3. Each goes to the front, so the last of the map leads.
  for (const auto& [key, p] : snapshot.points) {
    lights.insert(lights.begin(), point_light(p.position, kMapColour, p.intensity, 0, kMapOuter, kMapOuterSquared));
  }
  // 4.
  lights.insert(lights.end(), snapshot.first.begin(), snapshot.first.end());
  lights.insert(lights.end(), snapshot.second.begin(), snapshot.second.end());
  // 5.
  if (snapshot.focus) lights.insert(lights.begin(), carried_light(*snapshot.focus));
  // 6.
  for (const auto& map : snapshot.carried) {
    // Front insertion reverses the order again. With points p1, p2, focus f, carried c1, c2 and
    // area light a, the list ends as c2, c1, f, p2, p1, a, then first and second.
    for (const auto& [key, l] : map) lights.insert(lights.begin(), carried_light(l));
  }
  return set;
}

std::optional<chara::LightSet> WorldState::lights_kind2(const WorldLights& world, std::uint64_t key, const AreaLights& area) {
  return lights_for(frame_snapshot(world, member_entry(world, key)), area);
}

std::optional<chara::LightSet> WorldState::lights_kind3to5(const WorldLights& world, std::uint64_t key, const AreaLights& area) {
  return lights_for(frame_snapshot(world, member_entry(world, key)), area);
}

std::optional<chara::LightSet> WorldState::cast_lights(const WorldLights& world, const AreaLights& area) {
  return lights_for(frame_snapshot(world, world.default_member), area);
}

}  // namespace tovel::world
