// The Word List and history screens, the marks beside the Root Towns, and the level the
// warp question shows for an area.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/fieldui/window.h"
#include "gate_draw.h"

namespace tovel::fieldui {

namespace {

using namespace gate_flow;
using namespace gate_draw;

// Rebuilds its rows from the save image each frame and draws the visible part through the shared
// text slots, with a mark where a bit in the save is set. The marks form one block of 160 bits per
// server: marked reads the bit of one area, and any_mark asks whether a server has one at all.
// gate_list_draw hands the whole screen to gate_words_draw once the warp question is up, and that
// screen calls back gate_area_level for the number it shows.
constexpr std::size_t kMarkBase = 20552;
constexpr std::int32_t kMarks = 160;
constexpr std::int32_t kNoLevel = 255;

bool marked(const SaveData& save, std::int32_t server, std::int32_t code) {
  // Codes outside 0 to 159 have no bit; reading on would reach the next server's block.
  if (code < 0 || code >= kMarks) return false;
  // Server 2 and code 70 read the word at 20552 + 40 + 8 = 20600, then bit 70 % 32 = 6.
  const std::size_t at = kMarkBase + 20 * std::size_t(std::clamp(server, 0, 4)) + 4 * std::size_t(code / 32);
  return (save.u32_at(at) >> (code % 32) & 1u) != 0;
}

bool any_mark(const SaveData& save, std::int32_t server) {
  for (std::size_t i = 0; i < 5; ++i)
    if (save.u32_at(kMarkBase + 20 * std::size_t(std::clamp(server, 0, 4)) + 4 * i) != 0) return true;
  return false;
}

void append_bytes(Bytes& out, std::span<const std::uint8_t> text) { out.insert(out.end(), text.begin(), text.end()); }

// " ", the symbol, " ", the area's three names joined by blanks when its row has them,
// then sixteen blanks.
Bytes word_list_row(const FieldUiState& state, const Bytes& symbol, std::int32_t code) {
  const PersonalData& p = state.personal;
  const Bytes& blank = p.fixed_words[1];
  Bytes row = blank;
  append_bytes(row, symbol);
  append_bytes(row, blank);
  const auto& specials = p.area_words.specials;
  const auto s = std::ranges::find(specials, code, &SpecialAreaRow::code);
  // The first name decides for all three; an area without it shows only the symbol between its
  // blanks.
  if (s != specials.end() && !s->names[0].empty()) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (i > 0) append_bytes(row, blank);
      append_bytes(row, s->names[i]);
    }
  }
  append_bytes(row, p.fixed_words[3]);
  return row;
}

// The symbol, then a blank and each word's name (the blank only for an unknown id).
Bytes history_row(const FieldUiState& state, const Bytes& symbol, std::int32_t address) {
  Bytes row = symbol;
  for (const std::int32_t id : gate_split_address(address)) {
    append_bytes(row, state.personal.fixed_words[1]);
    append_bytes(row, word_name(state, id));
  }
  return row;
}

}  // namespace

void gate_list_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  // 1.
  if (c.gate.stage == 4) return gate_words_draw(state, frame);
  const SaveData* save = fm::frame_save(frame);
  if (!save) return;
  const bool words = c.current == kWordListMenu;
  const std::int32_t server = gate_server(frame);
  const Bytes& symbol = entry(state.personal.server_symbols, server);
  std::vector<Bytes> rows;
  std::vector<std::int32_t> codes;
  // codes runs parallel to rows and is filled for the word list only, so the mark test further
  // down has to check `words` before it indexes codes.
  if (words) {
    for (const std::int16_t code : gate_word_list(*save, server)) {
      rows.push_back(word_list_row(state, symbol, code));
      codes.push_back(code);
    }
  } else {
    for (const std::int32_t address : gate_history(*save, server)) rows.push_back(history_row(state, symbol, address));
  }
  const MenuList& list = current_list(state);
  const auto colours = state.font.colours;
  // 2.
  SprList& window = c.layers.plain[fm::kFrameLayer];
  window.set_sprite(colours, 7);
  window.pen.alpha = c.levels.window;
  window.pen.x = 39, window.pen.y = 96;
  const Bytes& tag = state.personal.fixed_words[2];
  if (std::int32_t(rows.size()) > list.rows_shown)
    draw_window_scrolled(window, list.width, list.rows_shown, list.first_row, std::int32_t(rows.size()), tag);
  else
    draw_window(window, list.width, list.rows_shown, tag);
  // 3.
  const float text_x = words ? 67 : 53;
  // The word list's text starts 14 further right than the history's, which leaves room for a mark
  // 14 wide at x = 53.
  const std::int32_t first = std::max<std::int16_t>(list.first_row, 0);
  // The bound of kListRows matches the eight text slots, as each visible row takes the slot of its
  // own number.
  for (std::int32_t k = 0; k < list.rows_shown && k < kListRows && first + k < std::int32_t(rows.size()); ++k) {
    const std::size_t at = std::size_t(first + k);
    const float y = float(112 + 20 * k);
    if (first + k == list.cursor_row)
      c.glow.draw(window, colours, list.width, list.cursor_row, c.levels.window,
                  CursorGlow::kTrail | CursorGlow::kBars, 39, y, frame.cursor_mode);
    // The row may be moved out because each one is drawn once; rows.size() in the loop test does
    // not change by it.
    text_slot(state, std::size_t(k), std::move(rows[at]), 7, c.levels.text, text_x, y);
    if (words && marked(*save, server, codes[at])) {
      // The window and the glow went through this same list, so colour, alpha and grid are set
      // again before the mark.
      window.set_sprite(colours, 7);
      window.pen.alpha = c.levels.window;
      set_standard_grid(window.pen);
      window.pen.width = 14, window.pen.height = 16;
      window.pen.x = 53, window.pen.y = y;
      window.push_sprite(kMarkCell);
    }
  }
}

void gate_town_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const SaveData* save = fm::frame_save(frame);
  // The marks stand beside the town list only, not beside the question's answers.
  if (!save || current_list(state).display != 8) return;
  SprList& window = c.layers.plain[fm::kFrameLayer];
  const std::vector<std::int32_t> towns = gate_towns(*save, frame.world.town_index);
  // k is the row on screen, with no scroll offset, while towns[k] is the server whose block is
  // tested: the third town's mark stands at y = 112 + 40 = 152.
  for (std::size_t k = 0; k < towns.size(); ++k) {
    if (!any_mark(*save, towns[k])) continue;
    window.set_sprite(state.font.colours, 7);
    window.pen.alpha = c.levels.window;
    set_standard_grid(window.pen);
    window.pen.width = 14, window.pen.height = 16;
    window.pen.x = 53, window.pen.y = float(112 + 20 * std::int32_t(k));
    window.push_sprite(kMarkCell);
  }
}

std::int32_t gate_area_level(const FieldUiState& state, const FieldUiFrame& frame, const GateArea& area) {
  const PersonalData& p = state.personal;
  // Rank and adjustment come from the tables: the sum is kept inside 32 bits.
  const std::int64_t formula = std::int64_t(area.rank) * 25 - 15 + std::int64_t(area.adjustment);
  std::int64_t base = formula;
  std::int32_t kind = 0;
  if (area.code != 0) {
    const auto row = std::ranges::find(p.area_levels, area.code, &AreaLevelRow::area);
    if (row != p.area_levels.end() && row->level != kNoLevel) base = row->level;
    // Only story areas are raised to 0: rank 0 without adjustment gives 0 here, while an ordinary
    // area passes -15 on.
    base = std::max<std::int64_t>(base, 0);
    // gate_area_icon returns 0 to 5, so 6 keeps story areas apart from the ordinary kinds.
    kind = 6;
  } else {
    kind = gate_area_icon(area.kind, area.sub_kind);
  }
  // Without the tables there is nothing to look the level up in, and the question shows 0.
  if (!p.menus.tables) return 0;
  const auto start = std::int32_t(std::clamp<std::int64_t>(base, INT32_MIN, INT32_MAX));
  return area_foe_level(*p.menus.tables, p.enemy_lists, gate_server(frame), kind, start);
}

}  // namespace tovel::fieldui
