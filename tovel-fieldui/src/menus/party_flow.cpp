/*
 * Carries out the shared ways out of a menu, to the parent list or to the field, and serves help
 * texts.
 */
#include "party_flow.h"

#include "tovel/fieldui/state.h"
#include "field_menu.h"

namespace tovel::fieldui::party_flow {

void back_to_parent(FieldUiState& state) {
  MenuController& c = state.ctrl;
  // The parent is looked up through c.current, which stays unchanged here; only the request is
  // set.
  c.requested = static_cast<MenuId>(menu_list(c.lists, c.current).parent);
  c.window_state = 3;
  c.step = 0, c.sub_counter = 0;
  c.sub_lists = {-1, -1};
}

MenuStep close_all(FieldUiState& state, FieldUiFrame& frame, std::uint8_t kind) {
  MenuStep done = MenuStep::make(kind);
  // complete records whether close_to_field reported true.
  done.complete = close_to_field(state, frame) ? 1 : 0;
  return done;
}

void tell_help(FieldUiState& state, const FieldUiFrame& frame, const std::array<Bytes, 3>& lines) {
  using field_menu::opt_text;
  state.ctrl.box.tell_wait(256, std::nullopt, {opt_text(lines[0]), opt_text(lines[1]), opt_text(lines[2])},
                           frame_names(frame));
}

const std::array<Bytes, 3>& help_entry(const std::vector<std::array<Bytes, 3>>& table, std::int32_t n) {
  // Static because a reference is returned; a local would be gone by then.
  static const std::array<Bytes, 3> kEmpty{};
  return n >= 0 && std::size_t(n) < table.size() ? table[std::size_t(n)] : kEmpty;
}

}  // namespace tovel::fieldui::party_flow
