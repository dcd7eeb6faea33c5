// The item lists' draw: the member's bag of the page under the list window's title, with
// the held counts of the bag and the storage, a category icon, a name strip and a count
// (or, in the shop's sell list, half the price) on each row.
#include <algorithm>

#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/menu_texts.h"
#include "tovel/fieldui/menus/item.h"
#include "tovel/fieldui/state.h"
#include "tovel/fieldui/window.h"

namespace tovel::fieldui {

namespace {

constexpr MenuId kItemMenu = 5, kDiscardList = 30, kMemberItems = 31, kSellMenu = 51, kDeposit = 54, kWithdraw = 55;
// The layers of the list's pieces: the window and its title, the name strips (a text
// layer), the icons and the counts.
constexpr std::size_t kItemWindowLayer = 0, kItemTitleLayer = 18, kItemNameLayer = 6, kItemIconLayer = 4, kItemCountLayer = 16;
constexpr std::size_t kChosen = 7, kNotChosen = 0, kMarkedAway = 8;
constexpr std::size_t kStorageSlots = 99, kStorageBase = 2928;
constexpr std::int32_t kItemRows = 8, kItemNameCells = 16;

// The slots that hold something: an id that is not negative, a category below 128 and a
// count above 0 as a signed byte. The run is read once, checked as a whole.
std::int32_t held_slots(const SaveData& save, std::size_t base, std::size_t slots) {
  const auto run = save.bytes_at(base, 4 * slots);
  std::int32_t n = 0;
  for (std::size_t j = 0; j < slots; ++j) {
    const std::uint8_t* e = run.data() + 4 * j;
    const bool held = (e[1] & 0x80) == 0 && e[2] < 128 && std::int8_t(e[3]) > 0;
    n += held ? 1 : 0;
  }
  return n;
}

// The member whose bag the list shows and whether that member stands in the first slot.
std::pair<std::int32_t, bool> shown_member(const FieldUiState& state, const FieldUiFrame& frame) {
  const auto& rows = frame.world.party_rows;
  if (state.ctrl.current == kMemberItems) {
    std::int32_t n = state.ctrl.item_words.chosen_member;
    for (std::size_t slot = 0; slot < 3; ++slot) {
      if (!frame.world.party[slot] || rows[slot] < 0) continue;
      if (n-- == 0) return {std::clamp(rows[slot], 0, 17), slot == 0};
    }
  }
  return {std::clamp(rows[0], 0, 17), true};
}

void set_pen(SprPen& pen, std::int32_t cell_w, std::int32_t cell_h, std::int32_t page) {
  pen.width = float(cell_w), pen.height = float(cell_h);
  pen.cell_w = cell_w, pen.cell_h = cell_h, pen.page = page;
}

void push_count(SprList& pen, float x, float y, std::int32_t held_now, std::int32_t of, const Bytes& slash) {
  pen.pen.x = x, pen.pen.y = y;
  Bytes text = digits_text(2, std::uint64_t(std::max(held_now, 0)), false);
  text.insert(text.end(), slash.begin(), slash.end());
  const Bytes total = digits_text(2, std::uint64_t(of), false);
  text.insert(text.end(), total.begin(), total.end());
  pen.push_text(text);
}

std::size_t row_colour(const FieldUiState& state, const FieldUiFrame& frame, const InventoryEntry& e,
                       std::int32_t index, std::int32_t first, std::size_t menu_colour) {
  const MenuController& c = state.ctrl;
  switch (c.current) {
    case kItemMenu: return item_usable_now(state, frame, e) ? kChosen : kNotChosen;
    case kDeposit:
    case kWithdraw: {
      const std::int32_t bit = index - first;
      const bool marked = bit >= 0 && bit < 32 && ((c.item_words.marked_rows >> bit) & 1u) != 0;
      const bool focus = c.levels.menu_shown == 1;
      if (marked) return focus ? kNotChosen : kMarkedAway;
      return focus ? kChosen : kNotChosen;
    }
    default: return menu_colour;
  }
}

}  // namespace

void item_menu_draw(FieldUiState& state, FieldUiFrame& frame) {
  MenuController& c = state.ctrl;
  if (frame.context == nullptr || !frame.context->save) return;
  // The get-item flow's list hides while its questions take the window's place.
  if (c.current == kDiscardList && c.item_words.list_shown == 0) return;
  const SaveData& save = *frame.context->save;
  const MenuList& list = menu_list(c.lists, c.current);
  const std::span<const ColourRow> colours = state.font.colours;
  // 1.
  const auto [member, first_slot] = shown_member(state, frame);
  const InventoryEntries entries =
      inventory_list(state.personal.text_set.item_pages, save, member, list.cursor_column);
  const std::size_t menu_colour = c.levels.menu_shown == 1 ? kChosen : kNotChosen;
  // 2.
  SprList& counts = c.layers.plain[kItemCountLayer];
  set_pen(counts.pen, 12, 16, 1);
  counts.set_sprite(colours, kChosen);
  counts.pen.alpha = c.levels.window;
  push_count(counts, 87, 56, held_slots(save, inventory_offset(member), kInventorySlots), 40, state.personal.slash);
  if (c.current != kMemberItems || first_slot)
    push_count(counts, 159, 56, held_slots(save, kStorageBase, kStorageSlots), 99, state.personal.slash);
  // 3, 4. The window with the page's title.
  SprList& window = c.layers.plain[kItemWindowLayer];
  window.set_sprite(colours, kChosen);
  window.pen.x = 39, window.pen.y = 96;
  draw_window(window, list.width, list.rows_shown);
  SprList& title = c.layers.plain[kItemTitleLayer];
  set_pen(title.pen, 14, 16, 1);
  title.set_sprite(colours, menu_colour);
  title.pen.alpha = c.levels.window;
  title.pen.x = 53, title.pen.y = 80;
  const std::size_t page = std::size_t(std::max<std::int16_t>(list.cursor_column, 0));
  title.push_text(page < state.personal.item_tabs.size() ? state.personal.item_tabs[page] : Bytes{});
  // 5.
  if (c.levels.text < 1) return;
  // 6.
  SprList& names = c.layers.plain[kItemNameLayer];
  SprList& icons = c.layers.plain[kItemIconLayer];
  set_pen(names.pen, 128, 16, 1);
  set_pen(icons.pen, 14, 16, 16);
  // The names are joined in a buffer kept between frames, which takes the text slot's
  // place when rows were drawn (the slot's old text becomes the next frame's buffer).
  static thread_local Bytes text;
  text.clear();
  std::int32_t r = 0;
  for (std::int32_t i = std::max<std::int16_t>(list.first_row, 0); i < std::int32_t(kInventorySlots) && r < kItemRows; ++i) {
    const InventoryEntry& e = entries[std::size_t(i)];
    if (e.id < 0 || e.kind >= 0x80) continue;
    const ItemRecord* record = item_record_at(state.personal, e.kind, e.id);
    append_menu_text(text, record ? std::span<const std::uint8_t>(record->name) : std::span<const std::uint8_t>{},
                     kItemNameCells);
    const std::size_t colour = row_colour(state, frame, e, i, list.first_row, menu_colour);
    for (SprList* l : {&names, &icons, &counts}) {
      l->set_sprite(colours, colour);
      l->pen.alpha = c.levels.text;
    }
    const float y = float(20 * r + 112);
    icons.pen.x = 51, icons.pen.y = float(20 * r + 110);
    icons.push_sprite(std::uint8_t(e.kind <= 15 ? state.personal.text_set.item_icons[e.kind] : 0));
    names.pen.x = 67, names.pen.y = y;
    names.push_sprite(std::uint8_t(r));
    if (c.current == kSellMenu) {
      counts.pen.x = 187, counts.pen.y = y;
      Bytes price = digits_text(7, std::uint64_t(std::max(record ? record->price / 2 : 0, 0)), false);
      const Bytes& gp = state.personal.fixed_units[1];
      price.insert(price.end(), gp.begin(), gp.end());
      counts.push_text(price);
    } else {
      counts.pen.x = 235, counts.pen.y = y;
      counts.push_text(digits_text(2, e.count, false));
    }
    ++r;
  }
  // 7.
  if (r > 0) c.layers.texts[kItemNameLayer].swap(text);
}

}  // namespace tovel::fieldui
