// A field's frame of models: the draw list's objects, then the ground pieces and covers
// of the cells around the focus.
#include "tovel/world/field/draw.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/field/state.h"
#include "tovel/world/systems/draw.h"

namespace tovel::field {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t kPieceFar = 0x46034000u;  // 8400.0
constexpr std::uint32_t kCoverFar = 0x45E10000u;  // 7200.0
// A model with either of its not-drawn bits set stays out of a field's frame (a dungeon's
// pieces leave out only models with both).
constexpr std::uint16_t kHiddenFlags = 0x600;

void plan_object(FieldState& field, const FieldDraw& entry) {
  const FieldObject& o = field.objects[entry.object];
  const desktop::QrsFile& scene = *field.scene;
  const Mat4 at = Mat4::from_rotation_translation(o.wrapped, Vec4{});
  if (!o.anim) {
    for (std::int32_t id : o.ids) {
      const auto [model, info] = scene.object_by_id(id);
      (void)model;
      if (info == nullptr || (info->flags & kHiddenFlags) != 0) continue;
      field.plan.push_back({id, at, entry.key, o.fade, &scene});
    }
    return;
  }
  chara::Pose pose;
  pose.clip = o.anim->clip;
  pose.time = pose.shown = o.anim->time;
  pose.speed = o.anim->speed;
  for (const chara::PosedNode& node : pose.node_matrices(scene, at)) {
    if (scene.object_by_id(node.object).second == nullptr) continue;
    field.plan.push_back({node.object, node.matrix, entry.key, o.fade, &scene});
  }
}

// A piece's nearest image when it lies within `far` of the view.
std::optional<Vec4> near_piece(const FieldState& field, const Vec4& position, const Vec4& view, std::uint32_t far) {
  const auto [wrapped, d] = nearest_image(field.volume, position, view);
  if (ps2f::lt(far, d)) return std::nullopt;
  return wrapped;
}

}  // namespace

void plan_draws(FieldState& field, const Vec4& view) {
  field.plan.clear();
  for (const FieldDraw& entry : field.draws) plan_object(field, entry);
  const std::array<std::uint32_t, kVisibleCells> cells = visible_cells(field.focus_x, field.focus_y);
  if (field.piece_object)
    for (std::uint32_t cell : cells) {
      if (cell >= field.pieces.size() || !field.pieces[cell].present) continue;
      if (const auto at = near_piece(field, field.pieces[cell].position, view, kPieceFar))
        field.plan.push_back({*field.piece_object, Mat4::from_translation(*at), kKeyPlain, ps2f::kOne,
                              field.scene.get(), field.pieces[cell].ground});
    }
  for (const CoverPiece& cover : field.covers) {
    if (cover.kind != 1) continue;
    const auto cell = static_cast<std::uint32_t>(cover.cell[0]) * kCells + static_cast<std::uint32_t>(cover.cell[1]);
    if (std::ranges::find(cells, cell) == cells.end()) continue;
    if (const auto at = near_piece(field, cover.position, view, kCoverFar))
      field.plan.push_back({cover.model, Mat4::from_translation(*at), kKeyPlain, ps2f::kOne, field.scene.get()});
  }
}

void draw_plan(const FieldState& field, desktop::Layers& layers) {
  std::optional<gs::FogCurve> curve;
  std::array<std::uint8_t, 3> fog_colour{};
  if (field.fog.on) {
    const FogRamp ramp = fog_ramp(field.fog);
    curve = systems::linear_fog(ramp.slope, ramp.offset, ramp.far_value, 255.0f);
    fog_colour = systems::rgb24_bytes(ramp.colour);
  }
  // The order's list is the thread's own, kept from frame to frame.
  thread_local std::vector<const ModelDraw*> order;
  order.clear();
  order.reserve(field.plan.size());
  for (const ModelDraw& d : field.plan) order.push_back(&d);
  // By key, equal keys in the plan's order (the entries lie in one list, so their addresses
  // keep it): a stable sort without the buffer a stable sort asks the heap for.
  std::ranges::sort(order, [](const ModelDraw* a, const ModelDraw* b) {
    const auto ka = static_cast<std::int16_t>(a->key), kb = static_cast<std::int16_t>(b->key);
    return ka != kb ? ka < kb : a < b;
  });
  for (const ModelDraw* d : order) {
    const auto [model, info] = d->file->object_by_id(d->model);
    if (info == nullptr) continue;
    systems::ModelInstance instance;
    instance.matrix = d->matrix;
    instance.file = d->file;
    instance.model = static_cast<std::int32_t>(model);
    instance.alpha = std::bit_cast<float>(d->fade);
    instance.fog_curve = curve;
    instance.fog_colour = fog_colour;
    systems::draw_model_nodes(layers, kFieldLayer, layers.view, instance, d->overlay);
  }
}

}  // namespace tovel::field
