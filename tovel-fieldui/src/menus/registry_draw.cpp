// The Item List's page list: the tabbed frame, the page-turn pointers, the page's title
// and its rows from the first visible one, registered entries bright and missing ones dim.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/registry.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "shop_draws.h"

namespace tovel::fieldui {

namespace registry_paint {

constexpr std::size_t kRegWindowLayer = 0, kRegTitleLayer = 18, kRegNameLayer = 6, kRegIconLayer = 4,
                      kRegPointerLayer = 7;
constexpr std::size_t kRegistered = 7, kMissing = 0;
constexpr std::int32_t kRegRows = 8, kRegNameCells = 16;

// Keeps the drawn size and the cell size equal, so the two pairs must change together. Names take
// one 128 by 16 cell for the whole name; icons and the title use cells of 14 by 16.
void reg_cells(SprPen& pen, std::int32_t w, std::int32_t h, std::int32_t page) {
  pen.width = float(w), pen.height = float(h);
  pen.cell_w = w, pen.cell_h = h, pen.page = page;
}

// The item a registry entry names: key items by their stock order, the mixed group's
// first 24 entries from category 10 and the rest from 13.
std::pair<std::int32_t, std::int32_t> named_item(std::int32_t group, std::int32_t index) {
  // The index is the position of the flag, not of the item, and has to mirror how registration
  // numbers its bits. In group -2, index 5 is item 5 of kind 10 and index 30 is item 6 of kind 13.
  // In group -3, index 2 is key item 28.
  switch (group) {
    case -4: return {kKeyItemKind, index};
    case -3: return {kKeyItemKind, index + 26};
    case -2: return index < 24 ? std::pair{10, index} : std::pair{13, index - 24};
    default: return {group, index};
  }
}

}  // namespace registry_paint

void registry_draw(FieldUiState& state, FieldUiFrame& frame) {
  using namespace registry_paint;
  MenuController& c = state.ctrl;
  if (c.step < 50 || c.step > 52 || !frame.context || !frame.context->save) return;
  const SaveData& save = *frame.context->save;
  const MenuList& list = menu_list(c.lists, c.current);
  const std::int16_t page = std::max<std::int16_t>(list.cursor_column, 0);
  SprList& window = c.layers.plain[kRegWindowLayer];
  shop_draws::tint(window, state, kRegistered);
  window.pen.alpha = c.levels.window;
  window.pen.x = 39, window.pen.y = 96;
  draw_window_tabs(window, list.width, list.rows_shown, page, std::max<std::int16_t>(c.registry_words.pages, 1), 8);
  if (list.item_count > list.rows_shown) {
    window.pen.x = 39, window.pen.y = 96;
    draw_scroll_bar(window, list.width, list.rows_shown, list.first_row, list.item_count);
  }
  SprList& pointers = c.layers.plain[kRegPointerLayer];
  pointers.pen.x = 55, pointers.pen.y = 64;
  draw_list_cursor(pointers, 4, std::uint32_t(frame.frame_counter), 0);
  pointers.pen.x = float(51 + 14 * list.width), pointers.pen.y = 64;
  draw_list_cursor(pointers, 6, std::uint32_t(frame.frame_counter), 0);
  // The frame and the pointers stay while the text level is below 1; the title, the rows and the
  // cursor bar wait for it.
  if (c.levels.text < 1) return;
  const auto layout = registry_layout(state.personal.volume);
  const std::int16_t g = c.registry_words.group;
  // A volume without a list gives an empty layout, so this test also ends the draw there before
  // any indexing.
  if (g < 0 || std::size_t(g) >= layout.size() || std::size_t(page) >= layout[std::size_t(g)].size()) return;
  const RegistryCategory* cat = registry_category(layout[std::size_t(g)][std::size_t(page)]);
  if (!cat) return;
  SprList& title = c.layers.plain[kRegTitleLayer];
  reg_cells(title.pen, 14, 16, 1);
  shop_draws::tint(title, state, kRegistered);
  title.pen.alpha = c.levels.text;
  title.pen.x = float(14 * page + 67), title.pen.y = 84;
  const auto& tags = state.personal.registry.tags;
  if (std::size_t(g) < tags.size() && std::size_t(page) < tags[std::size_t(g)].size())
    title.push_text(tags[std::size_t(g)][std::size_t(page)]);
  SprList& names = c.layers.plain[kRegNameLayer];
  SprList& icons = c.layers.plain[kRegIconLayer];
  reg_cells(names.pen, 128, 16, 1);
  reg_cells(icons.pen, 14, 16, 16);
  // The buffer keeps its storage from frame to frame. The swap at the end leaves it holding the
  // layer's earlier text, hence the clear before use.
  static thread_local Bytes text;
  text.clear();
  // The list shows the registrable entries one after the other.
  std::int32_t shown = 0, r = 0;
  for (std::int32_t i = 0; i < cat->walked && r < kRegRows; ++i) {
    // The order of the two tests matters: shown counts registrable entries alone, since the
    // increment is not reached for others. With first_row 3, the first three registrable entries
    // are passed over and the fourth becomes row 0.
    if (!cat->registrable(i) || shown++ < list.first_row) continue;
    const auto [kind, id] = named_item(cat->group, i);
    const ItemRecord* record = item_record_at(state.personal, kind, id);
    // A missing record still appends a blank name of full width, so that sprite r keeps meaning
    // the r-th name in the text.
    append_menu_text(text, record ? std::span<const std::uint8_t>(record->name) : std::span<const std::uint8_t>{},
                     kRegNameCells);
    // The flag is looked up by group and i, as registration sets it, not by the kind and id that
    // give the name.
    const std::size_t colour = save.flag(cat->group, std::uint32_t(i)) ? kRegistered : kMissing;
    for (SprList* l : {&names, &icons}) {
      shop_draws::tint(*l, state, colour);
      l->pen.alpha = c.levels.text;
    }
    const float y = float(112 + 20 * r);
    if (cat->group != -3 && cat->group != -4) {
      icons.pen.x = 51, icons.pen.y = y - 2;
      icons.push_sprite(std::uint8_t(kind <= 15 ? state.personal.text_set.item_icons[std::size_t(kind)] : 0));
    }
    names.pen.x = 67, names.pen.y = y;
    names.push_sprite(std::uint8_t(r));
    ++r;
  }
  if (r > 0) c.layers.texts[kRegNameLayer].swap(text);
  // The cursor may lie outside the rows in view, in which case no bar is drawn. With first_row 5
  // and cursor_row 7, at is 2 and the bar sits at y 152.
  const std::int32_t at = list.cursor_row - list.first_row;
  if (at >= 0 && at < kRegRows)
    c.glow.draw(window, state.font.colours, list.width, list.cursor_row, c.levels.window, CursorGlow::kBars, 39,
                float(112 + 20 * at), frame.cursor_mode);
}

}  // namespace tovel::fieldui
