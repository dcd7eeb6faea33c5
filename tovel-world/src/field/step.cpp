// One frame of a field: the focus taken over, what the build left to draw handed on and
// the ambient systems run; and the near hit meshes the world's collision queries use.
#include <algorithm>

#include "tovel/data/ps2f.h"
#include "tovel/world/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/systems/draw.h"
#include "tovel/world/systems/field_types.h"

namespace tovel::field {
namespace {

using ps2f::Mat4;

// The object's hit meshes at its wrapped position, unturned, and near.
void place_hits(FieldState& field, const FieldObject& o) {
  const Mat4 at = Mat4::from_translation(o.wrapped);
  for (std::size_t h : o.hits) {
    field.active[h] = 1;
    field.hits[h].placement = at;
    field.hits[h].inverse = Mat4::inverse_rigid(at);
  }
}

}  // namespace

void rebuild_active(FieldState& field) {
  field.active_meshes.clear();
  for (std::size_t h = 0; h < field.hits.size(); ++h)
    if (field.active[h] != 0) field.active_meshes.push_back(field.hits[h]);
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
  // 3. What the build left to draw.
  frame.effect_notes.insert(frame.effect_notes.end(), field.pending.begin(), field.pending.end());
  field.pending.clear();
  // 4. The ambient systems: the full schedule on step frames, the drawing one otherwise.
  systems::FrameView view;
  view.camera = &frame.camera;
  view.view = &frame.screen;
  systems::FrameContext context{&owner,
                                &view,
                                &field.commands,
                                &frame.effect_notes,
                                static_cast<std::uint32_t>(frame.system_values[0]),
                                static_cast<std::uint32_t>(frame.system_values[1]),
                                field.common.rng ? &*field.common.rng : nullptr};
  systems::run_area_frame(field.systems, {field.info->full, field.info->draw_only, true}, frame.step, context,
                          field.scratch);
}

}  // namespace tovel::field
