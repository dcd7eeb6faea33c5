/*
 * Keeps one animated water tile under the viewer and scrolls its texture. The build finds the clip
 * and collects the water's object ids, each step moves the tile, advances the clip and phases and
 * pushes three draws, and the item turns the held state into something drawable. Offsets are taken
 * before the phases advance, so a step draws the phases the previous step left.
 */
#include "tovel/world/systems/field_water.h"

#include <algorithm>
#include <fmt/core.h>

#include "float_words.h"
#include "tovel/data/anim.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/systems/fireflies.h"

namespace tovel::systems {
namespace {

constexpr std::string_view kWaterObject = "OBJ_water00", kWaterMaterial = "MAT_sfzwat1_1";
// A full phase of 1.0 is 4096, which the later shift by 4 makes 256, so an 8-bit offset wraps
// exactly there. A phase of 0.5 gives 2048, then 128.
constexpr std::uint32_t kWaterTexels = f32(4096.0f);
constexpr std::uint32_t kWaterStep = f32(0.005f);

void pose_water(FieldWater& s) {
  s.water.root = s.placement;
  area::pose_object_nodes(*s.models, s.water.pose, s.placement, std::nullopt, s.water.nodes);
}

}  // namespace

std::shared_ptr<FieldWater> field_water_build(const BuildContext& c) {
  if (!c.field || !c.water || !c.scene) return nullptr;
  const desktop::QrsFile& file = *c.scene;
  const std::optional<std::size_t> clip = file.find(c.water->clip);
  if (!clip || !file.object_index(kWaterObject)) return nullptr;
  auto s = std::make_shared<FieldWater>();
  s->clip = *clip;
  s->models = c.scene;
  s->water.pose.clip = *clip;
  s->centre = {c.water->position.x, c.water->position.y, c.water->position.z, ps2f::kOne};
  s->placement = ps2f::Mat4::identity();
  s->placement[3] = s->centre;
  pose_water(*s);
  for (const area::ObjectNode& n : s->water.nodes) s->water_objects.push_back(static_cast<std::int32_t>(n.object_id));
  // field_water_offsets looks ids up with a binary search, which needs this list sorted.
  std::sort(s->water_objects.begin(), s->water_objects.end());
  s->water_objects.erase(std::unique(s->water_objects.begin(), s->water_objects.end()), s->water_objects.end());
  s->material = file.object_index(kWaterMaterial);
  // The placement at the water's own position served only to pose the nodes above; the first step
  // sets a new one.
  s->placement = ps2f::Mat4{};
  return s;
}

// A draw-only operation just poses the water again at the held placement: nothing advances and no
// draw is pushed.
void field_water_update(FieldWater& s, std::uint8_t operation, FrameContext& frame, const AmbientContext& view) {
  if (operation != UpdateMessage::kStep && operation != UpdateMessage::kDrawOnly) return;
  if (operation == UpdateMessage::kStep) {
    // 1. The offsets of the phases before this step.
    s.offset_u = static_cast<std::int16_t>(ps2f::to_i32(ps2f::mul(s.phase_u, kWaterTexels)));
    s.offset_v = static_cast<std::uint16_t>(ps2f::to_i32(ps2f::mul(s.phase_v, kWaterTexels)));
    // 2-3. The tile stays under the viewer.
    const ps2f::Vec4 d = wrap_into_box(s.centre, view.viewer, view.box);
    // The wrapped lane is relative to the viewer, so the viewer is added back. With a box from
    // -1000 to 1000, a centre at 0 and a viewer at 1500, -1500 wraps to 500 and the centre moves
    // to 2000, one whole box width.
    s.centre = {ps2f::add(d.x, view.viewer.x), ps2f::add(d.y, view.viewer.y), s.centre.z, ps2f::kOne};
    s.placement = ps2f::Mat4::identity();
    s.placement[3] = {s.centre.x, s.centre.y, s.centre.z, ps2f::kOne};
    // 4. The clip.
    if (s.clip >= s.models->anims.size()) {
      fatal(fmt::format("a field water's clip {} is past the file's {} clips", s.clip, s.models->anims.size()));
    }
    const anim::AdvanceResult r = s.models->anims[s.clip].advance(s.time, s.speed);
    if (r.moved) s.previous = s.time;
    s.time = r.time;
    s.water.pose.time = s.water.pose.shown = s.time;
    // 5. Its three draws.
    for (const std::uint64_t index : {0, 2, 1}) push_draw(frame, 15, 6, 0, index);
    // 6. The phases wrap together once v passes 1.0.
    s.phase_u = ps2f::add(s.phase_u, kWaterStep);
    s.phase_v = ps2f::add(s.phase_v, kWaterStep);
    if (ps2f::lt(ps2f::kOne, s.phase_v)) s.phase_u = s.phase_v = 0;
  }
  pose_water(s);
}

void field_water_offsets(const FieldWater& s, std::unordered_map<std::uint32_t, std::uint16_t>& out) {
  for (const auto& [object, base] : s.models->objects.materials) {
    const std::uint32_t u =
        s.material && object == *s.material ? static_cast<std::uint32_t>((s.offset_u - base.a) >> 4) & 0xFFu : 0;
    std::uint32_t entry = u;
    if (std::binary_search(s.water_objects.begin(), s.water_objects.end(), object)) {
      // The difference can be negative and wraps in the high byte: 0 against a base of 16 gives
      // -1, stored as 0xFF. Bits above the 16-bit entry are dropped by the cast below.
      const std::int32_t v = (static_cast<std::int32_t>(s.offset_v) - static_cast<std::uint16_t>(base.b)) >> 4;
      entry |= static_cast<std::uint32_t>(v) << 8;
    }
    if ((entry & 0xFFFFu) != 0) out.insert_or_assign(static_cast<std::uint32_t>(object), static_cast<std::uint16_t>(entry));
  }
  // Written last, so a node table value replaces a scroll entry with the same key.
  for (const auto& [key, value] : s.water.pose.node_table(*s.models)) out.insert_or_assign(key, value);
}

std::optional<DrawEntry> field_water_item(const DrawCommand& c, const FieldWater& s) {
  if (c.code != 6 || c.index > 2) return std::nullopt;
  WaterItem item;
  // Index 1, which the step pushes last, goes to layer 30; 0 and 2 share layer 0.
  item.layer = c.index == 1 ? 30 : 0;
  item.file = s.models;
  item.pose = s.water.pose;
  item.matrix = s.placement;
  field_water_offsets(s, item.offsets);
  return item;
}

}  // namespace tovel::systems
