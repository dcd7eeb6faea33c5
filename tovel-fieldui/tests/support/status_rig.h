#pragma once
// The status pages under the whole update driver: a party of one to three members (slot i
// holds member 4i), and one display pass of a menu's draw over the rig's frame.
#include <cstdint>

#include "item_rig.h"
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::testing {

inline CharaView member_card(std::int16_t member) {
  CharaView v;
  v.member = member;
  v.name = {'M'};
  v.hp = v.max_hp = 50;
  return v;
}

struct StatusRig : ItemRig {
  explicit StatusRig(std::size_t filled, MenuId id = 8) : ItemRig(id) {
    for (std::size_t i = 0; i < 3; ++i) {
      input.party[i] = i < filled ? std::optional(member_card(std::int16_t(4 * i))) : std::nullopt;
      input.party_rows[i] = i < filled ? std::int32_t(4 * i) : -1;
    }
    state->ctrl.step = 0;
  }
  MenuList& menu() { return list(8); }
  // The draw alone over this frame's context, into the controller's layers.
  template <typename Draw>
  void draw(Draw&& fn) {
    FieldUiFrame f = FieldUiFrame::build(input);
    state->fill_context(f, pad, context, 0);
    fn(*state, f);
  }
};

}  // namespace tovel::fieldui::testing
