// The keyword screen: the title window with the address being built, the word list or
// the warp question with its area box and level, the status window with the three word
// columns and the markers of the attributes each word sets.
#include <algorithm>

#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/window.h"
#include "gate_draw.h"

namespace tovel::fieldui {

namespace gate_draw {

// Fills the sprite lists and text layers for one frame from the menu state, without reading the
// pad. gate_words_draw runs the parts in a fixed order, and the gate's stage picks the middle one:
// the warp question at 4, the word list otherwise. draw_word_list also writes cursor_word, which
// the title and the markers read later in the same frame, so it has to come before them. The slot,
// pen and frame helpers write shared lists whose pens keep their last settings, so each drawing
// step sets what it needs again. gate_area_icon also serves the level lookup of the list screens.
void text_slot(FieldUiState& state, std::size_t slot, Bytes text, std::size_t colour, std::int16_t alpha, float x,
               float y) {
  MenuLayers& l = state.ctrl.layers;
  l.face_texts[slot] = std::move(text);
  slot_cell(state, slot, 0, colour, alpha, x, y);
}

// Draws from text already in the slot, so one text can be spread over the screen: the label slot
// holds four labels, and its cells 0 to 3 go to four different places.
void slot_cell(FieldUiState& state, std::size_t slot, std::uint8_t cell, std::size_t colour, std::int16_t alpha,
               float x, float y) {
  SprList& list = state.ctrl.layers.faces[slot];
  strip_pen(list.pen);
  list.set_sprite(state.font.colours, colour);
  list.pen.alpha = alpha;
  list.pen.x = x, list.pen.y = y;
  list.push_sprite(cell);
}

void strip_pen(SprPen& pen) {
  pen.width = 128, pen.height = 16;
  pen.cell_w = 128, pen.cell_h = 16, pen.cell_u = 0, pen.cell_v = 0, pen.page = 1;
}

// `right` has to equal 16 + width for the right side to stand under its corner: the title frame
// passes 96 and 112, the column frames 10 and 26. Each horizontal row sets x once and then pushes
// three pieces, so the layout counts on push_sprite moving the pen on by the width drawn.
void highlight_frame(SprList& list, float x, float y, std::int16_t alpha, float width, float height, float right) {
  SprPen& pen = list.pen;
  pen.cell_w = 16, pen.cell_h = 16, pen.cell_u = 0, pen.cell_v = 3456, pen.page = 4;
  pen.alpha = alpha;
  const auto cell = [&](std::uint8_t n, float w, float h) {
    pen.width = w, pen.height = h;
    list.push_sprite(n);
  };
  pen.x = x, pen.y = y;
  cell(0, 16, 16), cell(4, width, 16), cell(1, 16, 16);
  pen.x = x, pen.y = y + 16;
  cell(2, 16, height);
  pen.x = x + right, pen.y = y + 16;
  cell(3, 16, height);
  pen.x = x, pen.y = y + 16 + float(std::int32_t(height));
  cell(6, 16, 16), cell(5, width, 16), cell(7, 16, 16);
}

std::int16_t pulse(std::int16_t window_alpha, std::int32_t frame_counter) {
  // The second remainder brings a negative counter back into 0 to 23. The alpha climbs from 0 at t
  // = 0 through 64 at t = 6 to 128 at t = 12, then falls through 64 at t = 18; a window that is
  // still fading caps it.
  const std::int32_t t = ((frame_counter % 24) + 24) % 24;
  return std::int16_t(std::min<std::int32_t>(window_alpha, (t < 12 ? t * 128 : 3072 - t * 128) / 12));
}

Bytes cells16(std::span<const std::uint8_t> text) {
  Bytes out;
  append_menu_text(out, text, 16);
  return out;
}

const Bytes& word_name(const FieldUiState& state, std::int32_t id) {
  static const Bytes none;
  const AreaKeywordRow* row = gate_flow::keyword_of(state, id);
  return row ? row->name : none;
}

}  // namespace gate_draw

namespace {

using namespace gate_flow;
using namespace gate_draw;

constexpr MenuId kTutorialWords = 79;
// Slots 0 to 2 belong to the three words of the title, so the fixed texts start at 3.
constexpr std::size_t kStatusSlot = 4, kLabelSlot = 5, kServerSlot = 3;
// Eight rows come from the status slot; the ninth is cell 0 of the label slot.
constexpr std::int32_t kStatusRows = 9;

// Whether a word sets status row r; from the second volume on the level row's unset
// value is 0 instead of 255 (and the other words' test refuses both).
bool sets_row(const AreaKeywordRow& w, std::size_t r, bool later_volume, bool strict) {
  const std::int32_t v = w.attributes[r];
  // In a later volume a level value of 255 gives the word its own marker, yet does not count
  // against the other words, whose test is the strict one.
  if (r == 1 && later_volume) return strict ? v != 0 && v != kUnsetAttribute : v != 0;
  return v != kUnsetAttribute;
}

// The three words under consideration: the ones chosen, the cursor word for the position
// being chosen, and none after it.
std::array<const AreaKeywordRow*, 3> considered(const FieldUiState& state) {
  const GateWords& g = state.ctrl.gate;
  std::array<const AreaKeywordRow*, 3> rows{};
  for (std::int32_t i = 0; i < 3; ++i) {
    // At stage 2 this gives the first word from g.words, the second from the cursor and no third.
    // At stage 4 no position is being chosen, so all three come from g.words.
    if (i + 1 < g.stage || g.stage == 4) rows[std::size_t(i)] = keyword_of(state, g.words[std::size_t(i)]);
    else if (i + 1 == g.stage) rows[std::size_t(i)] = keyword_of(state, g.cursor_word);
  }
  return rows;
}

void draw_markers(FieldUiState& state, float y0) {
  MenuController& c = state.ctrl;
  const std::int16_t wa = c.levels.window;
  const bool later = volume_num(state) > 1;
  SprList& marks = c.layers.plain[fm::kTextLayer];
  const auto rows = considered(state);
  const auto colours = state.font.colours;
  for (std::size_t col = 0; col < 3; ++col) {
    const AreaKeywordRow* w = rows[col];
    if (!w) continue;
    for (std::size_t r = 0; r < std::size_t(kStatusRows); ++r) {
      if (!sets_row(*w, r, later, false)) continue;
      std::int32_t d = 0;
      // d counts the other words that set the same row with a higher rank, and it picks the glow's
      // colour. Ranks 10, 30 and 20 give 2, 0 and 1; words of equal rank do not count against each
      // other.
      for (std::size_t o = 0; o < 3; ++o)
        if (o != col && rows[o] && sets_row(*rows[o], r, later, true) && rows[o]->rank > w->rank) ++d;
      // The marker's centre: 357 is the middle of the first column frame (336 plus half of 16 + 10
      // + 16), and 136 the middle of the first 16-high label at 128.
      const float px = float(357 + 44 * std::int32_t(col)), py = y0 + float(136 + 20 * std::int32_t(r));
      SprPen& pen = marks.pen;
      // The column frames were pushed to this same list with another cell size and page, so the
      // marker's grid has to be set here.
      pen.cell_w = 32, pen.cell_h = 24, pen.cell_u = 0, pen.cell_v = 3072, pen.page = 2;
      marks.set_sprite(colours, 7);
      pen.alpha = wa - wa / 8;
      pen.width = 16, pen.height = 12;
      pen.x = px - 8, pen.y = py - 6;
      marks.push_sprite(0);
      // The glow shimmers: its size is drawn afresh every frame.
      const float scale = 1.2f + float(field_rand(c.random) % 600) / 1000.0f;
      // d is at most 2, so three palette entries are used. The size above takes one number per
      // marker from c.random, the generator that also draws the random keywords.
      const std::int32_t entry = state.personal.gate_colours[std::size_t(d)];
      marks.set_sprite(colours, std::size_t(std::clamp<std::int32_t>(entry, 0, std::int32_t(colours.size()) - 1)));
      pen.alpha = wa - wa / 2;
      pen.width = 32 * scale, pen.height = 24 * scale;
      pen.x = px - pen.width / 2, pen.y = py - pen.height / 2;
      marks.push_sprite(1);
    }
  }
}

// The answer box, the area box with its level and the area's icon.
void draw_question(FieldUiState& state, FieldUiFrame& frame, float y0) {
  MenuController& c = state.ctrl;
  const PersonalData& p = state.personal;
  const MenuList& list = current_list(state);
  const auto colours = state.font.colours;
  // 1.
  Bytes rows;
  // Cell numbers below follow from this order: the four pieces are cells 0 to 3 and the area info
  // row starts at cell 4. A change in the number of pieces shifts the later cells.
  for (std::size_t k = 0; k < 4 && k < p.gate_pieces.size(); ++k) append_menu_text(rows, p.gate_pieces[k], 16);
  append_menu_text(rows, p.area_info_row, 16);
  c.layers.texts[fm::kRowLayer] = std::move(rows);
  // 2.
  SprList& window = c.layers.plain[fm::kFrameLayer];
  window.set_sprite(colours, 7);
  window.pen.alpha = c.levels.window;
  window.pen.x = 39, window.pen.y = y0 + 112;
  draw_window(window, 8, 2);
  c.glow.draw(window, colours, 8, list.cursor_row, c.levels.window, CursorGlow::kTrail | CursorGlow::kBars, 39,
              y0 + 128 + float(20 * list.cursor_row), frame.cursor_mode);
  SprList& strips = c.layers.plain[fm::kRowLayer];
  strip_pen(strips.pen);
  const auto strip = [&](std::uint8_t cell, std::size_t colour, float x, float y) {
    strips.set_sprite(colours, colour);
    strips.pen.alpha = c.levels.text;
    strips.pen.x = x, strips.pen.y = y;
    strips.push_sprite(cell);
  };
  // The bound of 32 keeps the shift of top_disabled within its bits; a set bit greys the row with
  // colour 0.
  for (std::int32_t i = 0; i < list.rows_shown && i < 32; ++i)
    strip(std::uint8_t(i), (c.top_disabled >> i & 1u) != 0 ? 0 : 7, 53, y0 + float(128 + 20 * i));
  if (list.rows_shown <= 0) strip(5, 7, 53, y0 + 128);
  // 3.
  window.pen.x = 39, window.pen.y = y0 + 192;
  draw_window(window, 8, 5);
  strip(2, 7, 53, y0 + 208);
  strip(3, 7, 53, y0 + 268);
  strip(4, 7, 109, y0 + 288);
  // 4. The level, walked once per area.
  GateWords& g = c.gate;
  // The level and its event belong to the first frame of a question. Later frames reuse g.level
  // until level_known is cleared.
  if (!g.level_known) {
    g.level = gate_area_level(state, frame, g.area);
    g.level_known = true;
    frame.push({kAreaLevel, g.level});
  }
  SprList& digits = c.layers.plain[kDigitLayer];
  digits.pen.width = 12, digits.pen.height = 16;
  digits.pen.cell_w = 12, digits.pen.cell_h = 16, digits.pen.cell_u = 0, digits.pen.cell_v = 0, digits.pen.page = 16;
  digits.set_sprite(colours, 7);
  digits.pen.alpha = c.levels.window;
  digits.pen.x = 95, digits.pen.y = y0 + 228;
  Bytes level = p.fixed_words[5];
  // Only the two digits shown are clamped: a level of 120 reads 99 here, while the event above
  // carried 120.
  const Bytes two = digits_text(2, std::uint64_t(std::clamp(g.level, 0, 99)), false);
  level.insert(level.end(), two.begin(), two.end());
  digits.push_text(level);
  // 5.
  SprList& icons = c.layers.plain[kIconLayer];
  icons.pen.width = 14, icons.pen.height = 16;
  icons.pen.cell_w = 14, icons.pen.cell_h = 16, icons.pen.cell_u = 0, icons.pen.cell_v = 320 * 16, icons.pen.page = 9;
  icons.set_sprite(colours, 7);
  icons.pen.alpha = c.levels.window;
  icons.pen.x = 92, icons.pen.y = y0 + 286;
  icons.push_sprite(std::uint8_t(gate_area_icon(g.area.kind, g.area.sub_kind)));
}

// The word list of the position being chosen, remembering the word under the cursor.
void draw_word_list(FieldUiState& state, FieldUiFrame& frame, float y0) {
  MenuController& c = state.ctrl;
  const MenuList& list = current_list(state);
  const auto colours = state.font.colours;
  // value_x holds the position, set by show_position, and the list is built afresh each frame.
  // gate_take_word indexes the same list by cursor_row, so the order of known_words must match in
  // both.
  const std::vector<std::int32_t> words = known_words(state, frame, std::clamp<std::int32_t>(list.value_x, 0, 2));
  SprList& window = c.layers.plain[fm::kFrameLayer];
  window.set_sprite(colours, 7);
  window.pen.alpha = c.levels.window;
  window.pen.x = 39, window.pen.y = y0 + 112;
  const Bytes& tag = state.personal.fixed_words[2];
  if (std::int32_t(words.size()) > list.rows_shown)
    draw_window_scrolled(window, 8, kListRows, list.first_row, list.item_count, tag);
  else
    draw_window(window, 8, kListRows, tag);
  Bytes names;
  SprList& strips = c.layers.plain[fm::kRowLayer];
  strip_pen(strips.pen);
  const std::int32_t first = std::max<std::int16_t>(list.first_row, 0);
  // An empty list has no cursor word: the column of the position shows nothing.
  c.gate.cursor_word = -1;
  for (std::int32_t i = 0; i < kListRows && first + i < std::int32_t(words.size()); ++i) {
    // i is the visible row and first + i the place in the whole list. Text cells, grey bits and
    // the y position go by the visible row, while cursor_row goes by the whole list: with first 3
    // and cursor_row 5 the glow sits on i = 2, at y0 + 168.
    const std::int32_t id = words[std::size_t(first + i)];
    append_menu_text(names, word_name(state, id), 16);
    const float y = y0 + float(128 + 20 * i);
    strips.set_sprite(colours, (c.top_disabled >> i & 1u) != 0 ? 0 : 7);
    strips.pen.alpha = c.levels.text;
    strips.pen.x = 53, strips.pen.y = y;
    strips.push_sprite(std::uint8_t(i));
    if (first + i == list.cursor_row) {
      c.glow.draw(window, colours, 8, list.cursor_row, c.levels.window, CursorGlow::kTrail | CursorGlow::kBars, 39, y,
                  frame.cursor_mode);
      c.gate.cursor_word = id;
    }
  }
  c.layers.texts[fm::kRowLayer] = std::move(names);
}

}  // namespace

void gate_words_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const PersonalData& p = state.personal;
  const GateWords& g = c.gate;
  const auto colours = state.font.colours;
  // Every y below is an offset from y0, so the tutorial's screen is the same layout 16 higher.
  const float y0 = c.current == kTutorialWords ? 16 : 32;
  const std::int16_t wa = c.levels.window;
  // 1.
  SprList& window = c.layers.plain[fm::kFrameLayer];
  window.set_sprite(colours, 7);
  window.pen.alpha = wa;
  window.pen.x = 39, window.pen.y = y0;
  draw_window(window, 29, 3);
  // 2., 3.
  if (g.stage == 4) draw_question(state, frame, y0);
  else draw_word_list(state, frame, y0);
  // 4.
  window.set_sprite(colours, 7);
  window.pen.alpha = wa;
  window.pen.x = 206, window.pen.y = y0 + 112;
  draw_window(window, 17, kStatusRows, p.fixed_words[4]);
  Bytes labels;
  // Entries 0 to 7 fill one slot and 8 to 11 the next, each entry one 16-column cell.
  for (std::size_t i = 0; i < 8; ++i) append_menu_text(labels, entry(p.gate_attributes, std::int32_t(i)), 16);
  c.layers.face_texts[kStatusSlot] = std::move(labels);
  for (std::int32_t i = 0; i < 8; ++i)
    slot_cell(state, kStatusSlot, std::uint8_t(i), 7, wa, 220, y0 + float(128 + 20 * i));
  Bytes more;
  for (std::int32_t i = 8; i < 12; ++i) append_menu_text(more, entry(p.gate_attributes, i), 16);
  c.layers.face_texts[kLabelSlot] = std::move(more);
  // Entry 8 is the ninth status row: 128 + 20 * 8 = 288. Cells 1 to 3 of the same slot become the
  // headings over the three words.
  slot_cell(state, kLabelSlot, 0, 7, wa, 220, y0 + 288);
  // 5.
  for (std::int32_t i = 0; i < 3; ++i)
    slot_cell(state, kLabelSlot, std::uint8_t(1 + i), 17, wa, float(104 + 112 * i), y0 + 8);
  // 6.
  SprList& marks = c.layers.plain[fm::kTextLayer];
  marks.set_sprite(colours, 7);
  const std::int16_t pulsing = pulse(wa, frame.frame_counter);
  // The frame starts 12 left of its word: x is 92, 204 or 316 against 104, 216 and 328. Stages 0
  // and 4 have no position to mark.
  if (g.stage >= 1 && g.stage <= 3) highlight_frame(marks, float(112 * g.stage - 20), y0 + 27, pulsing, 96, 16, 112);
  // 7.
  text_slot(state, kServerSlot, cells16(entry(p.server_symbols, gate_server(frame))), 7, wa, 64, y0 + 44);
  // 8.
  for (std::int32_t i = 0; i < std::min<std::int32_t>(g.stage, 3); ++i) {
    // The position being chosen previews the word under the cursor before it is taken; at stage 4
    // the test never holds and the taken words show.
    const std::int32_t id = i + 1 == g.stage ? g.cursor_word : g.words[std::size_t(i)];
    text_slot(state, std::size_t(i), cells16(word_name(state, id)), 7, wa, float(104 + 112 * i), y0 + 46);
  }
  // 9.
  for (std::int32_t i = 0; i < 3; ++i)
    highlight_frame(marks, float(336 + 44 * i), y0 + 116, i + 1 == g.stage ? pulsing : wa, 10, 168, 26);
  // 10.
  draw_markers(state, y0);
}

// The result is both the icon's cell and, for an ordinary area, the kind that gate_area_level
// passes on, so changing a number here changes the level lookup too. For kind 9, sub-kinds 3, 5
// and 6 give 3, 1 and 4.
std::int32_t gate_area_icon(std::int32_t kind, std::int32_t sub_kind) {
  switch (kind) {
    case 4: return sub_kind >= 6 ? 4 : 3;
    case 5:
    case 6: return 1;
    case 7: return 0;
    case 8: return sub_kind >= 6 ? 4 : 5;
    case 9: return sub_kind < 4 ? 3 : sub_kind < 6 ? 1 : 4;
    case 10: return sub_kind < 4 ? 3 : sub_kind < 6 ? 5 : 4;
    default: return 2;
  }
}

}  // namespace tovel::fieldui
