/*
 * Brings a gate menu into a chosen state without playing through it, then runs a draw handler and
 * collects what it produced. The setters write the save image, the controller's gate record and
 * the current menu's list directly, so they come before draw. Random numbers can be scripted, and
 * draw clears the layers first, so their records belong to that one call.
 */
#include "gate_draw_rig.h"

#include <fmt/format.h>

#include "record_dump.h"
#include "scripted_rand.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/gate.h"

namespace tovel::fieldui::testing {

GateDrawRig::GateDrawRig(MenuId id, std::initializer_list<GateStoryArea> areas) : g(id, areas) {
  c().levels.text = 128;
}

// Positions 0 to 2 become stages 1 to 3. The list's position and first row are set before the
// fill, and the cursor after it, so the fill can't overwrite the cursor asked for.
void GateDrawRig::choosing(std::int32_t position, std::int16_t first, std::int16_t cursor) {
  MenuList& list = c().lists[std::size_t(c().current)];
  c().gate.stage = std::int16_t(position + 1);
  list.value_x = std::int16_t(position);
  list.rows_shown = 8;
  list.first_row = first;
  gate_word_list_fill(*g.rig.state, g.rig.next(), position, false);
  list.cursor_row = cursor;
}

// Stage 4 follows the three word positions. The words and the stage are in place before the area
// update runs on them.
void GateDrawRig::question(const std::array<std::int32_t, 3>& words) {
  MenuList& list = c().lists[std::size_t(c().current)];
  c().gate.words = words;
  c().gate.stage = 4;
  list.rows_shown = 2;
  list.cursor_row = 0;
  gate_area_update(*g.rig.state, g.rig.next(), words);
}

void GateDrawRig::word_list(const std::vector<std::int16_t>& codes, const std::vector<std::int32_t>& marked) {
  SaveData& s = g.save();
  for (std::size_t i = 0; i < codes.size(); ++i) s.set_u16(21112 + 2 * i, std::uint16_t(codes[i]));
  for (const std::int32_t code : marked) {
    // One bit for each code in 32-bit words: code 37 sets bit 5 of the word at 20556. Bits already
    // set are kept.
    const std::size_t at = 20552 + 4 * std::size_t(code / 32);
    s.set_u32(at, s.u32_at(at) | 1u << (code % 32));
  }
  MenuList& list = c().lists[std::size_t(c().current)];
  c().gate.stage = 1;
  list.width = 23;
  list.rows_shown = std::int16_t(std::min<std::size_t>(codes.size(), 8));
  list.item_count = std::int16_t(codes.size());
}

void GateDrawRig::history(const std::vector<std::int32_t>& addresses, std::int16_t first) {
  SaveData& s = g.save();
  // The save gets at most 20 addresses, four bytes each.
  for (std::size_t i = 0; i < addresses.size() && i < 20; ++i) s.set_u32(20652 + 4 * i, std::uint32_t(addresses[i]));
  MenuList& list = c().lists[std::size_t(c().current)];
  c().gate.stage = 1;
  list.width = 23;
  list.rows_shown = std::int16_t(std::min<std::size_t>(addresses.size(), 8));
  list.item_count = std::int16_t(addresses.size());
  list.first_row = first;
}

void GateDrawRig::towns(std::uint16_t mask, std::int32_t current, std::int32_t marked_server) {
  g.save().set_u16(8756, mask);
  // Servers are 20 bytes apart, so server 1 marks bit 5 of the word at 20580, replacing that whole
  // word. Servers 0 to 4 stay below the history, which starts at 20652.
  g.save().set_u32(20552 + 20 * std::size_t(marked_server) + 8, 1u << 5);
  g.rig.input.town_index = current;
  MenuList& list = c().lists[std::size_t(c().current)];
  list.display = 8;
  c().gate.stage = 1;
}

// Enemy i has level i, so a level drawn tells which row it came from. The tables are new and
// replace the state's pointer, leaving shared ones unchanged.
void GateDrawRig::level_tables() {
  PersonalData& p = g.rig.state->personal;
  auto tables = std::make_shared<battle::Tables>();
  tables->volume = 1;
  tables->enemies.resize(210);
  for (std::size_t i = 0; i < tables->enemies.size(); ++i) tables->enemies[i].row.head.level = std::int16_t(i);
  p.menus.tables = tables;
  p.enemy_lists.assign(5, {});
  for (std::size_t r = 0; r < p.enemy_lists.size(); ++r)
    for (std::size_t k = 0; k < 7; ++k) {
      battle_rules::EnemyListGroup& group = p.enemy_lists[r][k];
      for (std::uint32_t w = 0; w < 200; ++w) group.words.push_back(w);
      // Addresses are distinct and nonzero: r = 1, k = 2 gives 10 * 0x100000.
      group.address = std::int32_t(0x100000 * (7 * r + k + 1));
    }
}

std::size_t GateDrawRig::scripted(std::deque<std::uint32_t> script) {
  values = std::move(script);
  *draws = 0;
  // The generator keeps pointers to the rig's script and draw count, so the rig must outlive its
  // use.
  c().random = std::make_unique<ScriptedRand>(&values, draws.get());
  return 0;
}

std::vector<FieldUiEvent> GateDrawRig::draw(void (*handler)(FieldUiState&, FieldUiFrame&)) {
  FieldUiFrame& f = g.rig.next();
  MenuLayers& l = c().layers;
  for (SprList& list : l.plain) list.records.clear();
  for (SprList& list : l.faces) list.records.clear();
  for (Bytes& text : l.face_texts) text.clear();
  handler(*g.rig.state, f);
  std::vector<FieldUiEvent> out;
  // Events of kind 30 are returned and also appended to told, which gathers them over several
  // draws.
  for (const FieldUiEvent& e : g.rig.state->events)
    if (e.kind == 30) out.push_back(e);
  told.insert(told.end(), out.begin(), out.end());
  return out;
}

std::string fmt_layer(const char* name, std::size_t n, const SprRecord& r) {
  return fmt::format("{} {} {}", name, n, record_line(r));
}

}  // namespace tovel::fieldui::testing
