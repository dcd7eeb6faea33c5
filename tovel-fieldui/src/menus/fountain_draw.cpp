// The fountain menus' draws: the equipment list (names, stack counts, the highlight) and
// the offer's plate with the fountain's name.
#include <algorithm>

#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/fountain.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "shop_draws.h"

namespace tovel::fieldui {

namespace {

// Fills the controller's sprite and text layers for the fountain's equipment list and for the
// offer's name plate. In both draws a layer's pen gets its size, tint, alpha and position before
// anything is pushed, since the push calls pass none of these. Name text takes a separate path: it
// is gathered in a local buffer and swapped into the text layer whole, while the name sprites
// carry just a row number. Both draws share the name layer and its strip size.
constexpr std::size_t kFountainWindowLayer = 0, kFountainNameLayer = 6, kFountainCountLayer = 16;
constexpr std::size_t kFountainColour = 7;
constexpr std::int32_t kFountainRows = 8, kFountainNameCells = 16;

void fountain_strip(SprPen& pen, std::int32_t w, std::int32_t h) {
  pen.width = float(w), pen.height = float(h);
  pen.cell_w = w, pen.cell_h = h, pen.page = 1;
}

}  // namespace

void fountain_list_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const std::vector<std::uint32_t> pieces = fountain_equipment(frame);
  // 1. The window, scrolled when the rows do not all fit.
  SprList& window = c.layers.plain[kFountainWindowLayer];
  shop_draws::tint(window, state, kFountainColour);
  window.pen.alpha = c.levels.window;
  window.pen.x = 39, window.pen.y = 96;
  if (list.item_count > list.rows_shown)
    draw_window_scrolled(window, list.width, list.rows_shown, list.first_row, list.item_count);
  else
    draw_window(window, list.width, list.rows_shown);
  // 2. The rows from the first visible one: a name strip and the stack's count each.
  SprList& names = c.layers.plain[kFountainNameLayer];
  SprList& counts = c.layers.plain[kFountainCountLayer];
  fountain_strip(names.pen, 128, 16);
  fountain_strip(counts.pen, 12, 16);
  for (SprList* l : {&names, &counts}) {
    shop_draws::tint(*l, state, kFountainColour);
    l->pen.alpha = c.levels.text;
  }
  Bytes text;
  // A negative first row is raised to 0, so the cast to an unsigned index below cannot wrap.
  const std::int32_t first = std::max<std::int32_t>(list.first_row, 0);
  // Stops at the fixed eight rows, the list's visible rows or the end of the pieces, whichever
  // comes first: with 10 pieces and first row 6, r runs from 0 to 3.
  for (std::int32_t r = 0; r < kFountainRows && r < list.rows_shown && std::size_t(first + r) < pieces.size(); ++r) {
    // One word packs the whole stack: 0x05020010 is a count of 5, with 2 and 16 passed to the
    // record lookup.
    const std::uint32_t e = pieces[std::size_t(first + r)];
    const ItemRecord* record = item_record_at(state.personal, std::int32_t(e >> 16 & 0xFF), std::int16_t(e & 0xFFFF));
    // A piece without a record still appends an empty name, so the appends keep step with r, the
    // number its sprite is pushed with.
    append_menu_text(text, record ? std::span<const std::uint8_t>(record->name) : std::span<const std::uint8_t>{},
                     kFountainNameCells);
    const float y = float(112 + 20 * r);
    if (first + r == list.cursor_row)
      c.glow.draw(window, state.font.colours, list.width, first + r, c.levels.window, CursorGlow::kBars, 39, y,
                  frame.cursor_mode);
    counts.pen.x = 161, counts.pen.y = y + 2;
    counts.push_text(digits_text(3, e >> 24, false));
    names.pen.x = 53, names.pen.y = y;
    names.push_sprite(std::uint8_t(r));
  }
  c.layers.texts[kFountainNameLayer].swap(text);
}

void fountain_offer_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  const FountainTexts& t = state.personal.fountain;
  // From first level 4 on, the second set of five names is used: server 2 reads entry 2 below that
  // level and entry 7 from it. An index outside the table gives an empty name.
  const std::int32_t at = frame.world.server + (frame.world.first_level >= 4 ? 5 : 0);
  Bytes text;
  append_menu_text(text, at >= 0 && std::size_t(at) < t.names.size() ? std::span<const std::uint8_t>(t.names[std::size_t(at)])
                                                                     : std::span<const std::uint8_t>{},
                   kFountainNameCells);
  c.layers.texts[kFountainNameLayer].swap(text);
  SprList& names = c.layers.plain[kFountainNameLayer];
  fountain_strip(names.pen, 128, 16);
  shop_draws::tint(names, state, kFountainColour);
  names.pen.alpha = c.levels.text;
  names.pen.x = 60, names.pen.y = 101;
  names.push_sprite(0);
}

}  // namespace tovel::fieldui
