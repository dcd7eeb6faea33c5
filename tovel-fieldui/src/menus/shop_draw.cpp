// The shops' and the storage's draws: the buy list with prices, the sell and deposit
// lists through the item list's draw, the withdraw list, the money panel, the bag and
// storage counters and the count window beside the cursor row.
#include <algorithm>
#include <span>

#include "tovel/data/savedata.h"
#include "tovel/fieldui/items.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/menus/shop.h"
#include "tovel/fieldui/menus/skill.h"
#include "tovel/fieldui/window.h"
#include "field_menu.h"
#include "shop_draws.h"
#include "shop_flow.h"

namespace tovel::fieldui {

namespace shop_draws {

constexpr std::size_t kDrawWindowLayer = 0, kDrawNameLayer = 6, kDrawIconLayer = 4, kDrawCountLayer = 16, kDrawTitleLayer = 18;
constexpr std::size_t kDrawActive = 7, kDrawInactive = 0, kDrawMarkedAway = 8, kDrawShort = 23, kDrawCovered = 22;
// Byte offsets into the save, with four bytes to each entry; registration reads the same two runs
// at the same offsets.
constexpr std::size_t kDrawBagBase = 48, kDrawStorageBase = 2928, kDrawBagSlots = 40;
constexpr std::int32_t kDrawRows = 8, kDrawNameCells = 16;
constexpr std::uint32_t kDrawEquipmentShop = 0x100, kDrawMagicShop = 0x800;
// The labels' fields: money, in the bag, to deposit, to withdraw, in storage.
constexpr std::size_t kDrawMoneyLabel = 0, kDrawBagLabel = 1, kDrawDepositLabel = 2, kDrawWithdrawLabel = 3, kDrawStoredLabel = 4;

void set_cells(SprPen& pen, std::int32_t cell_w, std::int32_t cell_h, std::int32_t page) {
  pen.width = float(cell_w), pen.height = float(cell_h);
  pen.cell_w = cell_w, pen.cell_h = cell_h, pen.page = page;
}

// A colour entry past the font's table is left alone: a blank test font has none.
void tint(SprList& list, const FieldUiState& state, std::size_t entry) {
  if (entry < state.font.colours.size()) list.set_sprite(state.font.colours, entry);
}

// One list serves all count texts, so the colour and alpha set here hold until the next call. A
// caller that changes colour must call again before its text_at.
SprList& text_pen(FieldUiState& state, std::size_t entry, std::int16_t alpha) {
  SprList& counts = state.ctrl.layers.plain[kDrawCountLayer];
  set_cells(counts.pen, 12, 16, 1);
  tint(counts, state, entry);
  counts.pen.alpha = alpha;
  return counts;
}

void text_at(SprList& pen, float x, float y, std::span<const std::uint8_t> text) {
  pen.pen.x = x, pen.pen.y = y;
  pen.push_text(text);
}

// Field n of the 16-column labels, without its trailing blanks.
std::span<const std::uint8_t> label_field(const FieldUiState& state, std::size_t n) {
  return menu_text_field(state.personal.menu_texts.shop.labels, n);
}

// `width` digits of the value and "GP", written into the frame's number buffer.
const Bytes& gp_text(FieldUiState& state, std::int32_t width, std::uint64_t value) {
  // The scratch buffer is shared with number_text and used_of. The text behind the reference lasts
  // until the next call of any of the three, so it must be pushed before another is built.
  Bytes& out = state.ctrl.shop_draw_cache.scratch;
  out.clear();
  append_digits_text(out, width, value, false);
  const Bytes& gp = state.personal.fixed_units[1];
  out.insert(out.end(), gp.begin(), gp.end());
  return out;
}

// `width` digits of the value alone, in the same buffer.
const Bytes& number_text(FieldUiState& state, std::int32_t width, std::uint64_t value) {
  Bytes& out = state.ctrl.shop_draw_cache.scratch;
  out.clear();
  append_digits_text(out, width, value, false);
  return out;
}

// A caption bar: its frame (ends 1 and 2 around n middles 3), then its shade cells
// (10, 22 and 18) set off by (a + 1, b + 1).
void draw_caption_bar(SprList& list, std::int32_t a, std::int32_t b, std::int32_t n) {
  set_standard_grid(list.pen);
  // The corner is saved since the sprites are pushed without setting a position between them, each
  // following the last. The shade goes back to it and the final line restores it, so the caller's
  // pen position is unchanged.
  const float x = list.pen.x, y = list.pen.y;
  list.push_sprite(1);
  for (std::int32_t i = 0; i < n; ++i) list.push_sprite(3);
  list.push_sprite(2);
  list.pen.x = x + float(a + 1), list.pen.y = y + float(b + 1);
  list.push_sprite(10);
  for (std::int32_t i = 0; i < n; ++i) list.push_sprite(22);
  list.push_sprite(18);
  list.pen.x = x, list.pen.y = y;
}

std::int32_t used_slots(const SaveData& save, std::size_t base, std::size_t slots) {
  const auto run = save.bytes_at(base, 4 * slots);
  std::int32_t n = 0;
  for (std::size_t j = 0; j < slots; ++j) {
    const std::uint8_t* e = run.data() + 4 * j;
    // Bytes 1 and 2 must have their high bit clear and byte 3 must be above zero: the entry 5, 0,
    // 3, 2 counts, while 5, 0, 0x83, 2 and 5, 0, 3, 0 do not. The comparison's true or false is
    // added as 1 or 0.
    n += (e[1] & 0x80) == 0 && (e[2] & 0x80) == 0 && e[3] > 0;
  }
  return n;
}

const Bytes& used_of(FieldUiState& state, std::int32_t used, std::int32_t of, const Bytes& separator) {
  Bytes& text = state.ctrl.shop_draw_cache.scratch;
  text.clear();
  append_digits_text(text, 2, std::uint64_t(used), false);
  text.insert(text.end(), separator.begin(), separator.end());
  append_digits_text(text, 2, std::uint64_t(of), false);
  return text;
}

// The window beside the cursor row: (x0, y0) from the list's width and the cursor's row.
std::pair<float, float> count_window_origin(const MenuList& list) {
  // The row is counted from the top of the view. With width 18, cursor_row 6 and first_row 2 the
  // window opens at x 339, y 176, level with the fifth visible row.
  const std::int32_t r = list.cursor_row - list.first_row;
  return {float(87 + 14 * list.width), float(96 + 20 * r)};
}

// The top caption takes 16 units, then comes the body. Each further line gets a narrower bar 32
// units below the last: for three lines at y0 + 48 and y0 + 80. The callers place their text by
// the same steps, so both must change together.
void count_window_frame(FieldUiState& state, float x0, float y0, std::int32_t lines) {
  SprList& window = state.ctrl.layers.plain[kDrawWindowLayer];
  tint(window, state, kDrawActive);
  window.pen.alpha = state.ctrl.levels.window;
  window.pen.x = x0, window.pen.y = y0;
  draw_caption_bar(window, 7, 2, 1);
  window.pen.x = x0, window.pen.y = y0 + 16;
  draw_window(window, 10, 2 * lines - 2);
  for (std::int32_t i = 1; i < lines; ++i) {
    window.pen.x = x0, window.pen.y = y0 + float(16 + 32 * i);
    draw_caption_bar(window, 7, 2, 0);
  }
}

// The alpha is the caller's, unlike the two larger windows, which take levels.window. The number
// is clamped to 0 to 99 to fit its two digits.
void single_count_window(FieldUiState& state, std::int32_t count, std::int16_t alpha) {
  const MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  const auto [x0, y0] = count_window_origin(list);
  SprList& window = state.ctrl.layers.plain[kDrawWindowLayer];
  tint(window, state, kDrawActive);
  window.pen.alpha = alpha;
  window.pen.x = x0, window.pen.y = y0;
  draw_caption_bar(window, 5, 2, 1);
  window.pen.x = x0, window.pen.y = y0 + 16;
  draw_window(window, 8, 0);
  text_at(text_pen(state, kDrawActive, alpha), x0 + 14, y0 + 16, label_field(state, 5));
  text_at(text_pen(state, kDrawCovered, alpha), x0 + 106, y0 + 16,
          digits_text(2, std::uint64_t(std::clamp(count, 0, 99)), false));
}

// The buy and sell window: the total and the count, then the bag's count.
void trade_window(FieldUiState& state, std::uint32_t total, std::size_t total_colour, std::int32_t in_bag) {
  const MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  const auto [x0, y0] = count_window_origin(list);
  count_window_frame(state, x0, y0, 2);
  const std::int16_t alpha = state.ctrl.levels.window;
  text_at(text_pen(state, total_colour, alpha), x0 + 8, y0 + 16, gp_text(state, 7, total));
  // The count is raised to 0 before the unsigned conversion, which would turn a negative one into
  // a huge number.
  text_at(text_pen(state, total_colour, alpha), x0 + 134, y0 + 16,
          number_text(state, 2, std::uint64_t(std::max<std::int16_t>(state.ctrl.sub_counter, 0))));
  text_at(text_pen(state, kDrawActive, alpha), x0 + 28, y0 + 56, label_field(state, kDrawBagLabel));
  text_at(text_pen(state, kDrawActive, alpha), x0 + 134, y0 + 56, number_text(state, 2, std::uint64_t(std::max(in_bag, 0))));
}

}  // namespace shop_draws

void money_panel_draw(FieldUiState& state, const SaveData& save) {
  using namespace shop_draws;
  SprList& window = state.ctrl.layers.plain[kDrawWindowLayer];
  tint(window, state, kDrawActive);
  window.pen.alpha = state.ctrl.levels.window;
  window.pen.x = 39, window.pen.y = 282;
  draw_caption_bar(window, 3, 7, 1);
  SprList& pen = text_pen(state, kDrawActive, state.ctrl.levels.window);
  text_at(pen, 51, 298, label_field(state, kDrawMoneyLabel));
  // Capped like the results of money_after, so a save that holds more still shows kMoneyCap.
  text_at(pen, 107, 298, gp_text(state, 7, std::min(shop_money(save), kMoneyCap)));
}

void capacity_counters_draw(FieldUiState& state, const SaveData& save, const Bytes& separator) {
  using namespace shop_draws;
  SprList& pen = text_pen(state, kDrawActive, state.ctrl.levels.window);
  // The totals 40 and 99 are written out here and must follow kDrawBagSlots and kStorageEntries if
  // those change.
  text_at(pen, 87, 56, used_of(state, used_slots(save, kDrawBagBase, kDrawBagSlots), 40, separator));
  text_at(pen, 159, 56, used_of(state, used_slots(save, kDrawStorageBase, kStorageEntries), 99, separator));
}

void count_window_draw(FieldUiState& state, const std::array<std::pair<std::size_t, std::int32_t>, 3>& lines) {
  using namespace shop_draws;
  const MenuList& list = menu_list(state.ctrl.lists, state.ctrl.current);
  const auto [x0, y0] = count_window_origin(list);
  count_window_frame(state, x0, y0, 3);
  const std::int16_t alpha = state.ctrl.levels.window;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float line_y = i == 0 ? y0 + 16 : y0 + float(56 + 32 * (i - 1));
    const std::size_t entry = i == 0 ? kDrawCovered : kDrawActive;
    text_at(text_pen(state, entry, alpha), x0 + 12, line_y, label_field(state, lines[i].first));
    text_at(text_pen(state, entry, alpha), x0 + 136, line_y,
            number_text(state, 2, std::uint64_t(std::clamp(lines[i].second, 0, 99))));
  }
}

// levels.menu_shown steers the draw: at 1 the list is lit, at 2 it dims beside the count window.
// Counters, list and money panel are drawn in both cases, and the window comes last.
void shop_buy_draw(FieldUiState& state, FieldUiFrame& frame) {
  using namespace shop_draws;
  MenuController& c = state.ctrl;
  const SaveData* save = field_menu::frame_save(frame);
  if (save == nullptr) return;
  const MenuList& list = menu_list(c.lists, c.current);
  const bool counting = c.levels.menu_shown == 2;
  const std::size_t list_colour = c.levels.menu_shown == 1 ? kDrawActive : kDrawInactive;
  capacity_counters_draw(state, *save, state.personal.slash);
  // The title by the parent's kind of shop.
  const std::uint32_t flags = list.parent < 0 ? 0 : menu_list(c.lists, MenuId(list.parent)).shop_flags;
  // The flags are tested in the order shop_stock uses, equipment first, so title and goods agree
  // even when both are set.
  const std::size_t tag = (flags & kDrawEquipmentShop) ? 4 : (flags & kDrawMagicShop) ? 1 : 0;
  SprList& title = c.layers.plain[kDrawTitleLayer];
  set_cells(title.pen, 14, 16, 1);
  tint(title, state, list_colour);
  title.pen.alpha = c.levels.window;
  text_at(title, 71, 84,
          tag < state.personal.item_tabs.size() ? std::span<const std::uint8_t>(state.personal.item_tabs[tag])
                                                : std::span<const std::uint8_t>{});
  // The list box, its scroll bar and the cursor row.
  SprList& window = c.layers.plain[kDrawWindowLayer];
  tint(window, state, list_colour);
  window.pen.alpha = c.levels.window;
  window.pen.x = 39, window.pen.y = 96;
  const bool scrolled = list.item_count > list.rows_shown;
  if (scrolled)
    draw_window_scrolled(window, list.width, list.rows_shown, list.first_row, list.item_count);
  else
    draw_window(window, list.width, list.rows_shown);
  // A colour table without entry 7 gets no glow. The bar is one cell narrower when a scroll bar is
  // shown, and column and row merge into one cursor number: column 1, row 3 is 259.
  if (state.font.colours.size() > kDrawActive)
    c.glow.draw(window, state.font.colours, list.width - (scrolled ? 1 : 0),
                256 * list.cursor_column + list.cursor_row,
                c.levels.window, CursorGlow::kBars | CursorGlow::kPointer, 39,
                float(112 + 20 * (list.cursor_row - list.first_row)), counting ? 2 : 3);
  // The rows: icon, name and price.
  const std::vector<std::uint32_t>& stock = shop_stock(state, frame);
  SprList& names = c.layers.plain[kDrawNameLayer];
  SprList& icons = c.layers.plain[kDrawIconLayer];
  set_cells(names.pen, 128, 16, 1);
  set_cells(icons.pen, 14, 16, 16);
  const std::size_t row_colour = counting ? kDrawInactive : kDrawActive;
  // The rows' names and prices are built only when the rows shown change: the count
  // window steps every frame over the same rows, which push the kept texts.
  ShopDrawCache& kept = c.shop_draw_cache;
  // Ten items scrolled to row 4 leave min(8, 6) = 6 rows; a first row past the end gives 0 rather
  // than a negative count.
  const std::int32_t shown = std::max(0, std::min<std::int32_t>(list.rows_shown, list.item_count - list.first_row));
  const auto code_at = [&](std::int32_t i) {
    const std::size_t at = std::size_t(std::max(list.first_row + i, 0));
    return at < stock.size() ? stock[at] : 0xFFFFFFFFu;
  };
  // The size is compared first, which keeps the index below in range. The codes are the whole key:
  // anything else the texts come to depend on has to join it.
  bool same = kept.codes.size() == std::size_t(shown);
  for (std::int32_t i = 0; same && i < shown; ++i) same = kept.codes[std::size_t(i)] == code_at(i);
  if (!same) {
    kept.codes.clear();
    kept.names.clear();
    // Resized, not cleared, so the remaining price buffers keep their storage. They still hold old
    // digits, and each is cleared before it is filled.
    kept.prices.resize(std::size_t(shown));
    for (std::int32_t i = 0; i < shown; ++i) {
      const std::uint32_t code = code_at(i);
      kept.codes.push_back(code);
      Bytes& price = kept.prices[std::size_t(i)];
      price.clear();
      if (std::int32_t(code) < 0) {
        // A blank name takes the row's sixteen cells, so that sprite i still finds the name of row
        // i.
        append_menu_text(kept.names, {}, kDrawNameCells);
        continue;
      }
      append_menu_text(kept.names, shop_flow::name_of(state.personal, code), kDrawNameCells);
      append_digits_text(price, 7, std::uint64_t(std::max(shop_flow::price_of(state.personal, code), 0)), false);
      const Bytes& gp = state.personal.fixed_units[1];
      price.insert(price.end(), gp.begin(), gp.end());
    }
  }
  for (std::int32_t i = 0; i < shown; ++i) {
    const std::uint32_t code = kept.codes[std::size_t(i)];
    // Skipping leaves the row's space empty; later rows keep their height because y follows i.
    if (std::int32_t(code) < 0) continue;
    const float y = float(110 + 20 * i);
    for (SprList* l : {&names, &icons}) {
      tint(*l, state, row_colour);
      l->pen.alpha = c.levels.text;
    }
    const std::uint32_t kind = (code >> 16) & 0xFF;
    icons.pen.x = 51, icons.pen.y = y;
    icons.push_sprite(std::uint8_t(kind <= 15 ? state.personal.text_set.item_icons[kind] : 0));
    names.pen.x = 67, names.pen.y = y + 2;
    names.push_sprite(std::uint8_t(i));
    text_at(text_pen(state, row_colour, c.levels.text), 187, y + 2, kept.prices[std::size_t(i)]);
  }
  // Copied, not moved: the cache has to keep the names for the next frame.
  c.layers.texts[kDrawNameLayer] = kept.names;
  money_panel_draw(state, *save);
  if (!counting) return;
  const std::int32_t at = std::max<std::int32_t>(list.cursor_row, 0);
  const std::uint32_t code = at < list.item_count && std::size_t(at) < stock.size() ? stock[std::size_t(at)] : 0xFFFFFFFFu;
  const std::uint32_t total = purchase_total(shop_flow::price_of(state.personal, code), c.sub_counter);
  // A count of 0 makes the total 0, which any purse covers, so it needs its own test to show in
  // the short colour.
  const bool short_of = c.sub_counter == 0 || shop_money(*save) < total;
  // The second argument picks the side counted: 1 goes with the bag's label here, 0 with the
  // storage label in the deposit window.
  const std::int32_t held = held_count(*save, 1, std::int32_t((code >> 16) & 0xFF), std::int16_t(code & 0xFFFF));
  trade_window(state, total, short_of ? kDrawShort : kDrawCovered, held);
}

void shop_sell_draw(FieldUiState& state, FieldUiFrame& frame) {
  using namespace shop_draws;
  item_menu_draw(state, frame);
  const SaveData* save = field_menu::frame_save(frame);
  if (save == nullptr) return;
  money_panel_draw(state, *save);
  MenuController& c = state.ctrl;
  if (c.levels.menu_shown != 2) return;
  const MenuList& list = menu_list(c.lists, c.current);
  InventoryEntry e;
  // A cursor past slot 39 leaves the default entry, and the window is still drawn, from that
  // entry's values.
  if (list.cursor_row <= 39)
    e = inventory_list(state.personal.text_set.item_pages, *save, 0,
                       list.cursor_column)[std::size_t(std::max<std::int16_t>(list.cursor_row, 0))];
  const std::uint32_t code = std::uint32_t(e.kind) << 16 | std::uint16_t(e.id);
  // The total is the same sale_credit the question shows; the bag number is this stack's count,
  // not the sum of all stacks.
  trade_window(state, sale_credit(shop_flow::price_of(state.personal, code), c.sub_counter), kDrawCovered, e.count);
}

void storage_deposit_draw(FieldUiState& state, FieldUiFrame& frame) {
  using namespace shop_draws;
  item_menu_draw(state, frame);
  const SaveData* save = field_menu::frame_save(frame);
  MenuController& c = state.ctrl;
  if (save == nullptr || c.levels.menu_shown != 2) return;
  const MenuList& list = menu_list(c.lists, c.current);
  InventoryEntry e;
  if (list.cursor_row <= 39)
    e = inventory_list(state.personal.text_set.item_pages, *save, 0,
                       list.cursor_column)[std::size_t(std::max<std::int16_t>(list.cursor_row, 0))];
  count_window_draw(state, {{{kDrawDepositLabel, c.sub_counter},
                             {kDrawStoredLabel, held_count(*save, 0, e.kind, e.id)},
                             {kDrawBagLabel, e.count}}});
}

void storage_withdraw_draw(FieldUiState& state, FieldUiFrame& frame) {
  using namespace shop_draws;
  const SaveData* save = field_menu::frame_save(frame);
  if (save == nullptr) return;
  MenuController& c = state.ctrl;
  const MenuList& list = menu_list(c.lists, c.current);
  const bool active = c.levels.menu_shown == 1;
  capacity_counters_draw(state, *save, state.personal.slash);
  skill_list_draw(state, frame);
  SprList& title = c.layers.plain[kDrawTitleLayer];
  set_cells(title.pen, 14, 16, 1);
  tint(title, state, active ? kDrawActive : kDrawInactive);
  title.pen.alpha = c.levels.text;
  const std::size_t page = std::size_t(std::max<std::int16_t>(list.cursor_column, 0));
  text_at(title, 53, 80, page < state.personal.item_tabs.size() ? state.personal.item_tabs[page] : Bytes{});
  // Fetched even while the text is hidden, because the count window below reads it as well.
  const std::vector<std::uint32_t> slots = storage_list(state, frame, list.cursor_column);
  if (c.levels.text >= 1) {
    SprList& names = c.layers.plain[kDrawNameLayer];
    SprList& icons = c.layers.plain[kDrawIconLayer];
    set_cells(names.pen, 128, 16, 1);
    set_cells(icons.pen, 14, 16, 16);
    Bytes text;
    std::int32_t r = 0;
    // at walks the slots and r counts the rows drawn, so an empty slot leaves no gap. If the
    // second slot is empty, the third slot lands on row 1.
    for (std::size_t at = std::size_t(std::max<std::int16_t>(list.first_row, 0)); at < slots.size() && r < kDrawRows; ++at) {
      const std::uint32_t code = slots[at];
      if ((code & 0x800000u) != 0) continue;
      append_menu_text(text, shop_flow::name_of(state.personal, code), kDrawNameCells);
      // The marks are kept by visible row, so bit r belongs to the row being drawn and not to slot
      // at: a value of 4 marks the third row.
      const bool marked = ((c.item_words.marked_rows >> r) & 1u) != 0;
      // A marked row dims while the list is active and takes entry 8 while it is not, so its entry
      // differs from the other rows' in both.
      const std::size_t entry = marked ? (active ? kDrawInactive : kDrawMarkedAway) : (active ? kDrawActive : kDrawInactive);
      for (SprList* l : {&names, &icons}) {
        tint(*l, state, entry);
        l->pen.alpha = c.levels.text;
      }
      const float y = float(110 + 20 * r);
      const std::uint32_t kind = (code >> 16) & 0xFF;
      icons.pen.x = 51, icons.pen.y = y;
      icons.push_sprite(std::uint8_t(kind <= 15 ? state.personal.text_set.item_icons[kind] : 0));
      names.pen.x = 67, names.pen.y = y + 2;
      names.push_sprite(std::uint8_t(r));
      // The top byte of the code is the stored count: 0x05030007 is five of kind 3, id 7.
      text_at(text_pen(state, entry, c.levels.text), 235, y + 2, digits_text(2, code >> 24, false));
      ++r;
    }
    // Moved, since the text is built anew on each draw; the buy list copies because it keeps its
    // own.
    c.layers.texts[kDrawNameLayer] = std::move(text);
  }
  if (c.levels.menu_shown != 2) return;
  const std::uint32_t code = slots[std::size_t(std::clamp<std::int32_t>(list.cursor_row, 0, std::int32_t(slots.size()) - 1))];
  // The 8-bit and 16-bit casts bring back the signs, so an empty slot's kind becomes negative:
  // 0x80 reads as -128.
  const std::int32_t kind = std::int8_t((code >> 16) & 0xFF), id = std::int16_t(code & 0xFFFF);
  // The product shows 0 for a slot whose kind has bit 0x80 set, whatever its top byte holds.
  count_window_draw(state, {{{kDrawWithdrawLabel, c.sub_counter},
                             {kDrawStoredLabel, std::int32_t(code >> 24) * ((code & 0x800000u) == 0)},
                             {kDrawBagLabel, held_count(*save, 1, kind, id)}}});
}

}  // namespace tovel::fieldui
