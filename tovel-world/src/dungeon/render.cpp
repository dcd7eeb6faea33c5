// The dungeon's parts through the world's model drawing.
#include "tovel/world/dungeon/render.h"

#include <algorithm>

#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/light_set.h"
#include "tovel/world/chara/model_lighting.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/draw.h"
#include "tovel/world/dungeon/models.h"
#include "tovel/world/systems/draw.h"

namespace tovel::dungeon {
namespace {

// Gathers the light state an area holds into the one set that the part lighting takes. Nothing is
// worked out here, so a change to the area's lights shows the next time draw_parts builds the set.
chara::LightSet room_light_set(const DungeonArea& area) {
  chara::LightSet set;
  set.lights = area.lights.lights;
  set.extra = area.lights.second;
  const ps2f::Vec4& a = area.lights.values.ambient;
  set.ambient_colour = {a.x, a.y, a.z, a.w};
  set.mode = area.lights.values.byte;
  return set;
}

}  // namespace

// Swaps a part's id for its variant's through the area's pairs. With a pair (12, 40), part 12 is
// drawn as object 40, while part 13, having no pair, stays 13. A part not marked for variants, or
// an area without models, keeps its own id too. If an id is paired twice, the first pair wins.
std::int32_t drawn_object(const DungeonArea& area, const PartDraw& part) {
  if (!part.variants || !area.models) return part.part;
  const auto& pairs = area.models->variant_pairs;
  const auto it = std::ranges::find(pairs, static_cast<std::uint32_t>(part.part),
                                    &std::pair<std::uint32_t, std::uint32_t>::first);
  return it != pairs.end() ? static_cast<std::int32_t>(it->second) : part.part;
}

void draw_parts(desktop::Layers& layers, const DungeonArea& area, std::span<const PartDraw> plan,
                chara::PartLighting& lighting) {
  if (plan.empty()) return;
  const bool any_lit = std::ranges::any_of(plan, &PartDraw::lit);
  // The empty set is never read: the lighting is asked only for lit parts, and with none in the
  // plan there is nothing to gather.
  const chara::LightSet lights = any_lit ? room_light_set(area) : chara::LightSet{};
  // Every part fades into the dungeon's distance fog the same way.
  const DungeonFog fog = dungeon_fog(area.fog);
  const std::optional<gs::FogCurve> curve =
      systems::linear_fog(fog.slope, fog.intercept, fog.far_value, fog.near_value);
  const std::array<std::uint8_t, 3> fog_colour = systems::rgb24_bytes(fog.colour);
  for (const PartDraw& part : plan) {
    if (part.file == nullptr) continue;
    const auto [model, info] = part.file->object_by_id(drawn_object(area, part));
    // An id that the part's file lacks skips that part alone; the rest of the plan is still drawn.
    if (info == nullptr) continue;
    // A part stands whole at its node's matrix: no node list, so every object of it takes
    // the instance's matrix.
    systems::ModelInstance instance;
    instance.matrix = part.matrix;
    instance.file = part.file;
    instance.model = static_cast<std::int32_t>(model);
    instance.fog_curve = curve;
    instance.fog_colour = fog_colour;
    // The lighting may answer nothing, in which case the part is still drawn, with the instance's
    // default light.
    if (part.lit)
      if (const auto lit = lighting.light(lights, 0, part.matrix)) instance.light = chara::renderer_lights(*lit);
    systems::draw_model_nodes(layers, kDungeonModelLayer, layers.view, instance);
  }
}

}  // namespace tovel::dungeon
