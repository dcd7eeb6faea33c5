// One frame of a field: which objects are near the focus and how faded, the draw list
// with its order keys, the near hit meshes the world's collision queries use, what the
// build left to draw and the ambient systems.
#include <algorithm>
#include <optional>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/area.h"
#include "tovel/world/chara/layers_target.h"
#include "tovel/world/field/draw.h"
#include "tovel/world/field/state.h"
#include "tovel/world/map/geometry.h"
#include "tovel/world/systems/draw.h"
#include "tovel/world/systems/emit.h"
#include "tovel/world/systems/field_types.h"
#include "tovel/world/systems/scrolls.h"

namespace tovel::field {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t kPlainFar = 0x46160000u;   // 9600.0
constexpr std::uint32_t kPlainNear = 0x46066000u;  // 8600.0
constexpr std::uint32_t kPlainRamp = 0x447A0000u;  // 1000.0
constexpr std::uint32_t kCellFar = 0x45E10000u;    // 7200.0
constexpr std::uint32_t kCellNear = 0x45D16000u;   // 6700.0
constexpr std::uint32_t kCellRamp = 0x43FA0000u;   // 500.0

constexpr map::Box kBox{0, 0, kFieldSide, kFieldSide};

// A focus inside the field needs one wrap at most; a focus far outside it (a broken save,
// a runaway position) still lands on a cell of the field rather than past the index.
std::int32_t wrap_cell(std::int32_t c) {
  const auto n = static_cast<std::int32_t>(kCells);
  return ((c % n) + n) % n;
}

// The object's hit meshes at its wrapped position, unturned, and near.
void place_hits(FieldState& field, const FieldObject& o) {
  const Mat4 at = Mat4::from_translation(o.wrapped);
  for (std::size_t h : o.hits) {
    field.active[h] = 1;
    field.hits[h].placement = at;
    field.hits[h].inverse = Mat4::inverse_rigid(at);
  }
}

// The clip moved on by its speed; an end once reached stays noted.
void advance(const FieldState& field, FieldObject& o) {
  if (!o.anim) return;
  const anim::AdvanceResult r = field.scene->anims[o.anim->clip].advance(o.anim->time, o.anim->speed);
  o.anim->time = r.time;
  if (r.ended) o.anim->ended = true;
}

// The plain list's step: out of sight beyond 9600, fading from 8600.
void plain_step(FieldState& field, FieldObject& o, const Vec4& view) {
  const auto [wrapped, d] = nearest_image(field.volume, o.position, view);
  o.distance = d;
  const std::optional<std::uint32_t> fade = plain_fade(d);
  if (!fade) {
    o.visible = false;
    if (!o.anim)
      for (std::size_t h : o.hits) field.active[h] = 0;
    return;
  }
  o.wrapped = wrapped;
  advance(field, o);
  o.fade = *fade;
  o.visible = true;
  place_hits(field, o);
}

}  // namespace

const std::array<systems::LayerSetting, 2> kFieldLayerSettings = {
    systems::LayerSetting{1800, 3000.0f},
    systems::LayerSetting{1543, 6000.0f},
};

world::EffectRequest effect_request(const systems::EffectDraw& draw) {
  world::EffectRequest r;
  r.file = draw.group;
  r.object = draw.name;
  r.position = draw.position;
  r.scale = draw.scale_x;
  r.count = draw.length;
  return r;
}

std::array<std::uint32_t, kVisibleCells> visible_cells(std::uint32_t x, std::uint32_t y) {
  const std::int32_t cx = ps2f::to_i32(ps2f::div(x, kSiteSize));
  const std::int32_t cy = ps2f::to_i32(ps2f::div(y, kSiteSize));
  std::array<std::uint32_t, kVisibleCells> out{};
  std::size_t n = 0;
  for (std::int32_t c = cx - 6; c <= cx + 5; ++c)
    for (std::int32_t r = cy - 6; r <= cy + 5; ++r)
      out[n++] = static_cast<std::uint32_t>(wrap_cell(c)) * kCells + static_cast<std::uint32_t>(wrap_cell(r));
  return out;
}

std::optional<std::uint32_t> plain_fade(std::uint32_t distance) {
  if (ps2f::lt(kPlainFar, distance)) return std::nullopt;
  if (ps2f::lt(distance, kPlainNear)) return ps2f::kOne;
  return ps2f::div(ps2f::sub(kPlainFar, distance), kPlainRamp);
}

std::uint32_t cell_fade(std::uint32_t distance) {
  if (ps2f::lt(distance, kCellNear) || !ps2f::lt(0, distance)) return ps2f::kOne;
  return ps2f::div(ps2f::sub(kCellFar, distance), kCellRamp);
}

std::pair<Vec4, std::uint32_t> nearest_image(std::uint8_t volume, const Vec4& position, const Vec4& view) {
  const Vec4 delta = map::wrap_into_box(position, view, kBox);
  const Vec4 wrapped = map::wrap_place_offset(delta, view, kBox);
  const std::uint32_t squares = ps2f::add(ps2f::mul(delta.x, delta.x), ps2f::mul(delta.y, delta.y));
  return {Vec4{wrapped.x, wrapped.y, position.z, ps2f::kOne}, libm::sqrtf_sel_native(volume, squares)};
}

void refresh_visible(FieldState& field, const Vec4& view) {
  field.draws.clear();
  for (std::uint32_t cell : visible_cells(field.focus_x, field.focus_y)) {
    const std::int32_t index = field.cell_objects[cell];
    if (index < 0) continue;
    FieldObject& o = field.objects[static_cast<std::size_t>(index)];
    if (o.kind < 3 || o.kind > 6) continue;
    const auto [wrapped, d] = nearest_image(field.volume, o.position, view);
    o.wrapped = wrapped;
    o.distance = d;
    advance(field, o);
    o.fade = cell_fade(d);
    o.visible = true;
    place_hits(field, o);
    field.draws.push_back({static_cast<std::size_t>(index), kKeyPlain});
  }
  // The plain list three times: its other kinds, then kinds 0 and 1, then kind 6, each
  // with its own order key.
  struct Pass {
    bool (*takes)(std::int32_t kind);
    std::uint16_t key;
  };
  static constexpr Pass kPasses[] = {
      {[](std::int32_t k) { return k != 0 && k != 1 && k != 6; }, kKeyPlain},
      {[](std::int32_t k) { return k == 0 || k == 1; }, kKeyNear},
      {[](std::int32_t k) { return k == 6; }, kKeyFirst},
  };
  for (const Pass& pass : kPasses)
    for (std::size_t index : field.plain) {
      FieldObject& o = field.objects[index];
      if (!pass.takes(o.kind)) continue;
      plain_step(field, o, view);
      if (o.visible) field.draws.push_back({index, pass.key});
    }
  rebuild_active(field);
}

void rebuild_active(FieldState& field) {
  field.active_meshes.clear();
  for (std::size_t h = 0; h < field.hits.size(); ++h)
    if (field.active[h] != 0) field.active_meshes.push_back(field.hits[h]);
  // On most step frames the same meshes stand where they stood: the set keeps its own.
  (void)field.hit_set.follow_meshes(field.active_meshes);
}

void place_first_entrance(FieldState& field) {
  const auto first = std::ranges::find(field.objects, 0, &FieldObject::kind);
  if (first == field.objects.end()) return;
  first->wrapped = first->position;
  place_hits(field, *first);
  rebuild_active(field);
}

void update_field(FieldState& field, world::Area& owner, world::AreaFrame& frame) {
  // 1. The focus.
  field.focus_x = field.common.focus_x;
  field.focus_y = field.common.focus_y;
  // 2. The collector's layer settings, then the draw list, rebuilt on step frames; other
  //    frames draw the last one again.
  field.emit.set_layer_settings(0, kFieldLayerSettings);
  if (frame.step) refresh_visible(field, frame.view_position);
  plan_draws(field, frame.view_position);
  if (frame.layers != nullptr) draw_plan(field, *frame.layers);
  // 3. What the build left to draw.
  frame.effect_notes.insert(frame.effect_notes.end(), field.pending.begin(), field.pending.end());
  field.pending.clear();
  // 4. The ambient systems: the full schedule on step frames, the drawing one otherwise.
  systems::FrameView view;
  view.camera = &frame.camera;
  view.view = &frame.screen;
  view.position = frame.view_position;
  view.ground = &field.heights;
  systems::FrameContext context{&owner,
                                &view,
                                &field.commands,
                                &frame.effect_notes,
                                static_cast<std::uint32_t>(frame.system_values[0]),
                                static_cast<std::uint32_t>(frame.system_values[1]),
                                field.common.rng ? &*field.common.rng : nullptr};
  systems::run_area_frame(field.systems, {field.info->full, field.info->draw_only, true}, frame.step, context,
                          field.scratch);
  // The scrolls' offsets against the field's model file, which the items below slide by.
  systems::refresh_scroll_offsets(field.systems, field.scene, field.scroll_offsets);
  context.scroll_offsets = &field.scroll_offsets;
  // 5. The emit pass: the commands the systems published (on a draw-only frame those of
  //    the last running one) drawn as items; the effects they ask for go to the world's
  //    effect host with the frame's requests.
  emit_into_frame(field.systems, field.commands, context, field.emit, frame);
}

void emit_into_frame(const systems::Systems& systems, const std::vector<systems::DrawCommand>& commands,
                     const systems::FrameContext& context, systems::EmitCollector& emit, world::AreaFrame& frame) {
  std::optional<chara::LayersTarget> target;
  if (frame.layers != nullptr) target.emplace(*frame.layers);
  emit.target = target ? &*target : nullptr;
  emit.view = frame.screen;
  emit.effects.clear();
  systems.emit(commands, context, emit);
  emit.target = nullptr;
  for (const systems::EffectDraw& e : emit.effects) frame.effect_requests.push_back(effect_request(e));
}

}  // namespace tovel::field
