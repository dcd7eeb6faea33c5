// The key item list's draw (tabs, rows greyed where they cannot be used here, counts) and
// the discard list's, which is the bag's list with its count window.
#include <algorithm>

#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/keyitem.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"
#include "shop_draws.h"

namespace tovel::fieldui {

namespace key_draws {

constexpr std::size_t kKeyWindowLayer = 0, kKeyTitleLayer = 5, kKeyNameLayer = 6, kKeyCountLayer = 16, kKeyPointerLayer = 7;
constexpr std::size_t kKeyUsable = 7, kKeyGrey = 0;
constexpr std::int32_t kKeyRows = 8, kKeyNameCells = 16;
// The highlight's pace, as the shop's list passes it (the glow takes at most 2).
constexpr std::int32_t kKeyGlowStyle = 3;

void key_cells(SprPen& pen, std::int32_t w, std::int32_t h, std::int32_t page) {
  pen.width = float(w), pen.height = float(h);
  pen.cell_w = w, pen.cell_h = h, pen.page = page;
}

// Whether the row is drawn grey: what confirming it would refuse.
bool refused_here(const FieldUiFrame& frame, const InventoryEntry& e) {
  const HostInput& w = frame.world;
  const std::int32_t kind = e.kind & 0x7F, id = e.id;
  const std::int32_t cls = item_class(kind, id);
  if (cls == 0) return true;
  if (w.area_kind == 0 && kind != 15 && kind != 12) return true;
  if (kind != 15 || cls != 2) return false;
  if (id == 49) return w.area_value == 13 || w.area_value == 67 || w.area_kind != 1 || w.blocking != 0;
  return id >= 273 && id <= 280 && w.area_kind != 0;
}

}  // namespace key_draws

void key_items_draw(FieldUiState& state, FieldUiFrame& frame) {
  using namespace key_draws;
  MenuController& c = state.ctrl;
  if (!frame.context || !frame.context->save) return;
  const SaveData& save = *frame.context->save;
  const MenuList& list = menu_list(c.lists, c.current);
  const std::int16_t page = std::max<std::int16_t>(list.cursor_column, 0);
  // 1. The tabbed frame and its scroll bar.
  SprList& window = c.layers.plain[kKeyWindowLayer];
  shop_draws::tint(window, state, kKeyUsable);
  window.pen.alpha = c.levels.window;
  window.pen.x = 39, window.pen.y = 96;
  draw_window_tabs(window, list.width, list.rows_shown, page, key_item_pages(save), 8);
  if (list.rows_shown < list.item_count) {
    window.pen.x = 39, window.pen.y = 96;
    draw_scroll_bar(window, list.width, list.rows_shown, list.first_row, list.item_count);
  }
  // 2. The page-turn pointers.
  SprList& pointers = c.layers.plain[kKeyPointerLayer];
  pointers.pen.x = 55, pointers.pen.y = 64;
  draw_list_cursor(pointers, 4, std::uint32_t(frame.frame_counter), 0);
  pointers.pen.x = float(14 * list.width + 51), pointers.pen.y = 64;
  draw_list_cursor(pointers, 6, std::uint32_t(frame.frame_counter), 0);
  // 3. The tab's title: one strip of its own text slot above the current tab.
  if (c.levels.text >= 1) {
    SprList& title = c.layers.plain[kKeyTitleLayer];
    key_cells(title.pen, 128, 16, 1);
    shop_draws::tint(title, state, kKeyUsable);
    title.pen.alpha = c.levels.text;
    title.pen.x = float(14 * page + 67), title.pen.y = 84;
    title.push_sprite(0);
    const TextList& tags = state.personal.menus.imp_tags;
    c.layers.texts[kKeyTitleLayer] = std::size_t(page) < tags.size() ? tags[std::size_t(page)] : Bytes{};
  }
  // 4. The cursor row's highlight, narrowed by the scroll bar when it shows.
  const bool scrolled = list.rows_shown < list.item_count;
  if (state.font.colours.size() > kKeyUsable)
    c.glow.draw(window, state.font.colours, list.width - (scrolled ? 1 : 0), 256 * page + list.cursor_row,
                c.levels.window, CursorGlow::kTrail | CursorGlow::kBars, 39,
                float(20 * (list.cursor_row - list.first_row) + 112), kKeyGlowStyle);
  if (c.levels.text < 1) return;
  // 5, 6. The rows from the first visible one.
  const KeyItemList entries = build_key_list(save, page);
  SprList& names = c.layers.plain[kKeyNameLayer];
  SprList& counts = c.layers.plain[kKeyCountLayer];
  key_cells(names.pen, 128, 16, 1);
  key_cells(counts.pen, 12, 16, 1);
  static thread_local Bytes text;
  text.clear();
  std::int32_t r = 0;
  for (std::size_t i = std::size_t(std::max<std::int16_t>(list.first_row, 0)); i < entries.size() && r < kKeyRows; ++i) {
    const InventoryEntry& e = entries[i];
    if (e.id < 0 || e.kind >= 0x80) continue;
    const ItemRecord* record = item_record_at(state.personal, e.kind, e.id);
    append_menu_text(text, record ? std::span<const std::uint8_t>(record->name) : std::span<const std::uint8_t>{},
                     kKeyNameCells);
    const std::size_t colour = refused_here(frame, e) ? kKeyGrey : kKeyUsable;
    for (SprList* l : {&names, &counts}) {
      shop_draws::tint(*l, state, colour);
      l->pen.alpha = c.levels.text;
    }
    const float y = float(20 * r + 112);
    names.pen.x = 67, names.pen.y = y;
    names.push_sprite(std::uint8_t(r));
    counts.pen.x = 235, counts.pen.y = y;
    counts.push_text(digits_text(2, e.count, false));
    ++r;
  }
  // 7.
  if (r > 0) c.layers.texts[kKeyNameLayer].swap(text);
}

void discard_draw(FieldUiState& state, FieldUiFrame& frame) {
  item_menu_draw(state, frame);
  if (state.ctrl.levels.menu_shown == 2)
    shop_draws::single_count_window(state, state.ctrl.sub_counter, state.ctrl.levels.window);
}

}  // namespace tovel::fieldui
