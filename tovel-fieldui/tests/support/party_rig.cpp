/*
 * Drives party menus frame by frame while playing the host that keeps the party record. The
 * constructor lays out the lists, names and save words a menu reads; tests then fill slots and set
 * the member masks before stepping. Each frame runs the update driver, stores its events and
 * applies joins and leaves to the input, so the menu meets the changed party on the following
 * frame. The waiting helpers are loops over that same frame step.
 */
#include "party_rig.h"

#include <string>

namespace tovel::fieldui::testing {

void chat_texts(FieldUiState& state) {
  PersonalData& p = state.personal;
  auto b = [](std::string s) { return Bytes(s.begin(), s.end()); };
  p.order_tabs = {b("Orders"), b("Tactics"), b("Members")};
  p.order_names.clear();
  for (int i = 0; i < 8; ++i) p.order_names.push_back(b("o" + std::to_string(i)));
  for (int i = 0; i < 4; ++i) p.order_names.push_back(b("t" + std::to_string(i)));
  for (int i = 12; i < 16; ++i) p.order_names.push_back(b("x" + std::to_string(i)));
  for (int i = 16; i < 18; ++i) p.order_names.push_back(b("w" + std::to_string(i)));
  p.order_actions.clear();
  for (int i = 0; i < 11; ++i) p.order_actions.push_back(b("p" + std::to_string(i) + " "));
  p.order_actions[5] = b("Everyone, ");
  p.order_actions[6] = b("!");
  p.order_help.clear();
  for (int i = 0; i < 19; ++i) p.order_help.push_back({b("h" + std::to_string(i)), {}, {}});
  p.order_refusals = {{b("cw0a"), b("cw0b")}, {b("alone"), b("really")}, {b("cw2a"), b("cw2b")}};
  p.order_commands_field.clear();
  for (int i = 0; i < 8; ++i) p.order_commands_field.push_back(100 + i);
  // Tactics continue the row count after the eight orders, so row 9 is named "t1" and carries
  // command 201.
  for (int i = 0; i < 4; ++i) p.order_commands_field.push_back(200 + i);
  p.order_commands_town = {300, 301};
}

CharaView member_card(std::int32_t id) {
  CharaView v;
  // Exactly two decimal digits, so id 7 gives "m07"; an id has to lie in 0 to 99 for both
  // characters to be digits.
  v.name = {'m', std::uint8_t('0' + id / 10), std::uint8_t('0' + id % 10)};
  v.reference = 0x1000000 + id;
  v.member = std::int16_t(id);
  v.shown = 1;
  return v;
}

PartyRig::PartyRig(MenuId id) : rig(id) {
  MenuController& m = rig.ctrl();
  m.lists[9].items = {68, 69, 70};
  m.lists[9].parent = -1;
  m.lists[9].rows_shown = m.lists[9].item_count = 3;
  // Member m's name is "m<m>" in two digits; the player's comes from the save.
  auto& names = rig.state->personal.character_names;
  names.clear();
  for (std::int32_t i = 0; i < 18; ++i) names.push_back(member_card(i).name);
  for (const MenuId child : {68, 69, 70}) m.lists[child].parent = 9;
  m.lists[3].parent = -1;
  m.lists[71].parent = 3;
  m.step = 0;
  m.hold = 1;
  SaveData& save = rig.save();
  save.set_u32(8736, 0);
  save.set_u32(8740, 0);
}

void PartyRig::slot(std::size_t s, std::int32_t m) {
  // The row number and the card change together, so the two views of a slot agree; a negative m
  // clears the card.
  rig.input.party_rows[s] = m;
  if (m < 0) rig.input.party[s].reset();
  else rig.input.party[s] = member_card(m);
}

void PartyRig::callable(std::initializer_list<std::int32_t> members) {
  std::uint32_t bits = 0;
  // One bit per member number, so {0, 3} stores 9. The word is replaced, not added to, and m must
  // be below 32.
  for (const std::int32_t m : members) bits |= 1u << m;
  rig.save().set_u32(8736, bits);
}

void PartyRig::answering(std::initializer_list<std::int32_t> members) {
  std::uint32_t bits = 0;
  for (const std::int32_t m : members) bits |= 1u << m;
  rig.save().set_u32(8740, bits);
}

void PartyRig::frame(std::uint32_t pressed, std::uint32_t repeat) {
  FieldUiFrame& f = rig.next(pressed, repeat);
  update_driver(*rig.state, f);
  events.insert(events.end(), rig.state->events.begin(), rig.state->events.end());
  ++frames;
  for (const FieldUiEvent& e : rig.state->events) {
    if (e.kind == 51) {
      // Slot 0 is never filled here. With rows {0, -1, -1}, a join of member 5 lands in slot 1;
      // with both slots taken, the join changes nothing.
      for (std::size_t s = 1; s < 3; ++s)
        if (rig.input.party_rows[s] == -1) {
          slot(s, e.a);
          break;
        }
    } else if (e.kind == 64 && (e.a == 1 || e.a == 2)) {
      slot(std::size_t(e.a), -1);
    }
  }
}

bool PartyRig::until(const std::function<bool()>& done, std::uint32_t pressed, std::int32_t budget) {
  for (std::int32_t i = 0; i < budget; ++i) {
    if (done()) return true;
    frame(pressed);
  }
  // Looks once more after the last frame, so a condition met by that frame still counts.
  return done();
}

bool PartyRig::answer(std::int32_t budget) {
  const std::int16_t step = c().step;
  const MenuId current = c().current;
  for (std::int32_t i = 0; i < budget; ++i) {
    // Frames without a press lie between the confirms, so each confirm arrives as a separate
    // press.
    frame(i % 2 == 0 ? rig.confirm() : 0);
    // Any of three changes ends the wait: a new step, a new current menu, or a request for a menu
    // other than the starting one.
    if (c().step != step || c().current != current || c().requested != current) return true;
  }
  return false;
}

std::vector<FieldUiEvent> PartyRig::of_kind(std::uint64_t kind) const {
  std::vector<FieldUiEvent> out;
  for (const FieldUiEvent& e : events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::string PartyRig::box_line(std::size_t n) const {
  const auto& line = rig.state->ctrl.box.lines[n];
  return line ? std::string(line->begin(), line->end()) : std::string();
}

}  // namespace tovel::fieldui::testing
