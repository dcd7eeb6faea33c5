/*
 * Prepares field UI state in which the gate menus can run, then drives it through the update
 * driver and keeps what each frame announces. The constructor lays down word tables and texts,
 * links the menu lists and blanks the gate's part of the save. After that, frame() is the single
 * step forward: until(), reach() and confirm_to() all advance through it. Events pile up over the
 * whole run, so the query functions answer for every frame since construction, not just the last
 * one.
 */
#include "gate_rig.h"

#include <string>

#include "tovel/data/savedata.h"

namespace tovel::fieldui::testing {

namespace {

Bytes b(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The hundreds of the id pick the letter and the rest is the number: 203 gives "c3". Ids must lie
// in 0 to 299.
Bytes word_name(std::int32_t id) {
  const char letter = "abc"[id / 100];
  return b(letter + std::to_string(id % 100));
}

}  // namespace

void gate_words(FieldUiState& state, std::initializer_list<GateStoryArea> areas) {
  AreaWords& w = state.personal.area_words;
  w.keywords.clear();
  for (std::int32_t p = 0; p < 3; ++p)
    for (std::int32_t n = 1; n <= 9; ++n) {
      AreaKeywordRow row;
      row.id = 100 * p + n;
      row.name = word_name(row.id);
      row.position = p;
      row.rank = n;
      row.attributes.fill(kUnsetAttribute);
      w.keywords.push_back(row);
    }
  w.specials.clear();
  // An area's row carries its words as spelled names, not ids, so both tables must get their names
  // from word_name() to match.
  for (const GateStoryArea& a : areas) {
    SpecialAreaRow row;
    row.present = 0;
    row.names = {word_name(a.words[0]), word_name(a.words[1]), word_name(a.words[2])};
    row.code = a.code;
    row.key = a.server;
    w.specials.push_back(row);
  }
  PersonalData& p = state.personal;
  p.gate_help.clear();
  for (int i = 0; i < 5; ++i) p.gate_help.push_back({b("h" + std::to_string(i)), {}, {}});
  p.gate_info.clear();
  for (int i = 0; i < 3; ++i) p.gate_info.push_back({b("i" + std::to_string(i)), b("j"), {}});
  p.gate_town_names.clear();
  p.town_gate_help.clear();
  p.server_symbols.clear();
  for (int i = 0; i < 6; ++i) {
    p.gate_town_names.push_back(b("t" + std::to_string(i)));
    p.town_gate_help.push_back({b("town" + std::to_string(i)), {}, {}});
    p.server_symbols.push_back(b("S" + std::to_string(i)));
  }
  p.warp_label = b("Warp to ");
  p.town_gate_warning = b("no town");
  p.list_warning = b("empty");
  p.word_list_notes.clear();
  for (int i = 0; i < 128; ++i) p.word_list_notes.push_back({b("note" + std::to_string(i)), {}, {}});
}

GateRig::GateRig(MenuId id, std::initializer_list<GateStoryArea> areas) : rig(id) {
  gate_words(*rig.state, areas);
  MenuController& m = rig.ctrl();
  m.lists[28].items = {57, 58, 59, 60, 61};
  m.lists[28].parent = -1;
  m.lists[28].rows_shown = m.lists[28].item_count = 5;
  // Rows 57, 59, 60 and 61 are listed under 78 as well, but their parent stays 28; only 79 has 78
  // as its parent.
  for (const MenuId child : {57, 58, 59, 60, 61}) m.lists[child].parent = 28;
  m.lists[78].items = {57, 79, 59, 60, 61};
  m.lists[78].rows_shown = m.lists[78].item_count = 5;
  m.lists[79].parent = 78;
  m.step = 0;
  SaveData& s = save();
  // Nothing known, no lists, no open town.
  for (std::size_t i = 0; i < 15; ++i) s.set_u32(21052 + 4 * i, 0);
  for (std::size_t i = 0; i < 5 * 64; ++i) s.set_u16(21112 + 2 * i, 0xFFFF);
  // Five servers of 20 slots fill 400 bytes, ending at 21052 where the known-word bits begin. All
  // ones reads back as -1 in history_slots().
  for (std::size_t i = 0; i < 5 * 20; ++i) s.set_u32(20652 + 4 * i, 0xFFFFFFFF);
  s.set_u16(8756, 0);
  s.set_u16(26722, 0);
}

void GateRig::know(std::initializer_list<std::int32_t> ids) {
  for (const std::int32_t id : ids) {
    // One bit per id: 105 is bit 9 of word 3, at offset 21064. The OR keeps words learned earlier.
    const std::size_t at = 21052 + 4 * std::size_t(id / 32);
    save().set_u32(at, save().u32_at(at) | 1u << (id % 32));
  }
}

void GateRig::frame(std::uint32_t pressed, std::uint32_t repeat) {
  FieldUiFrame& f = rig.next(pressed, repeat);
  update_driver(*rig.state, f);
  // Copied now because the next rig.next() clears the state's events.
  events.insert(events.end(), rig.state->events.begin(), rig.state->events.end());
  by_frame.push_back(rig.state->events);
  ++frames;
}

// The condition is tested before each frame, so one that already holds costs no frame, and once
// more after the last. The pad bits count as pressed in every frame, not just the first.
bool GateRig::until(const std::function<bool()>& done, std::uint32_t pressed, std::int32_t budget) {
  for (std::int32_t i = 0; i < budget; ++i) {
    if (done()) return true;
    frame(pressed);
  }
  return done();
}

bool GateRig::reach(MenuId id, std::int16_t step, std::int32_t budget) {
  // Menu and step can already match while a change is still waiting, hence the two further
  // conditions.
  return until([&] { return c().current == id && c().step == step && !c().pending && c().window_state != 3; }, 0,
               budget);
}

bool GateRig::confirm_to(MenuId id, std::int16_t step, std::int32_t budget) {
  // This frame comes on top of the budget.
  frame(rig.confirm());
  return reach(id, step, budget);
}

std::vector<FieldUiEvent> GateRig::of_kind(std::uint64_t kind) const {
  std::vector<FieldUiEvent> out;
  for (const FieldUiEvent& e : events)
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::vector<std::int32_t> GateRig::frames_of(std::uint64_t kind) const {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < by_frame.size(); ++i)
    for (const FieldUiEvent& e : by_frame[i])
      if (e.kind == kind) {
        // Index 0 is frame 1. The break lists a frame once even if it carried several such events.
        out.push_back(std::int32_t(i) + 1);
        break;
      }
  return out;
}

std::vector<std::int32_t> history_slots(const SaveData& save, std::int32_t server) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < 20; ++i) out.push_back(save.i32_at(20652 + 80 * std::size_t(server) + 4 * i));
  return out;
}

}  // namespace tovel::fieldui::testing
