/*
 * Moves a view between states when it is struck or when hit flags arrive, keeping the hit set in
 * step: struck, down and gone remove its entry, and rising adds it for kind 0 only.
 */
#include "tovel/world/hit_view.h"

#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::world {
namespace {

void leave_hit_set(HitView& view, chara::HitSet& hits) { hits.remove_body(view.entry); }

}  // namespace

void hit_view_struck(HitView& view, chara::HitSet& hits) {
  if (view.active && ps2f::order_key(view.value) != 0) {
    // Reads the old state, so this must come before the state is overwritten.
    if (view.kind == 4) view.previous = 0xFFFF;
    else view.previous = view.state == 2 || view.state == 4 ? HitView::kStruck : 0xFFFF;
    view.state = HitView::kStruck;
    view.value_a = view.value_b = 0;
    view.hit_byte = 0;
    leave_hit_set(view, hits);
  }
  // Reached even when the view is inactive or its value is zero.
  if (!view.turn || view.turn->flag == 0) view.last = 0;
}

// Later flags win: rise with down adds a kind 0 entry, then removes it and ends in state 14.
void hit_view_apply(HitView& view, std::uint32_t flags, chara::HitSet& hits) {
  if ((flags & hit_flag::kTurn) != 0 && view.turn) {
    *view.turn = {1, chara::world_radians_to_angle(view.heading), 64, 0};
  }
  if ((flags & hit_flag::kRise) != 0) {
    view.state = 2;
    if (view.kind == 0) hits.add_body(view.entry);
  }
  if ((flags & hit_flag::kDown) != 0) {
    view.state = 14;
    leave_hit_set(view, hits);
  }
  if ((flags & hit_flag::kGone) != 0) {
    view.state = 13;
    leave_hit_set(view, hits);
  }
}

}  // namespace tovel::world
