#pragma once
// The field menus' numbered lists: one record per menu id, cloned from the volume's
// menu rows when the field UI of an area is built, keeping each list's texts, its child
// lists, its parent and its cursor across openings and across areas.
#include <cstdint>
#include <vector>

#include "tovel/data/fieldui.h"

namespace tovel::fieldui {

using Bytes = std::vector<std::uint8_t>;

// A menu id; 0xFFFF is no menu.
using MenuId = std::uint16_t;
inline constexpr MenuId kNoMenu = 0xFFFF;
// The target menu the item and skill menus hand a chosen use to.
inline constexpr MenuId kTargetMenu = 65;

struct MenuList {
  Bytes name;   // Shift-JIS: this list's entry in its parent's list
  Bytes title;  // Shift-JIS
  std::vector<std::int16_t> items;  // entry i opens menu items[i]
  std::int16_t parent = -1;         // -1 closes the field menu on cancel
  std::int16_t cursor_row = 0;
  std::int16_t cursor_column = 0;
  std::int16_t rows_shown = 0;
  std::int16_t first_row = 0;
  std::int16_t item_count = 0;
  std::int16_t value_x = 0, value_y = 0;  // the two values a pair of arrows adjusts
  std::int16_t extra_a = 0, extra_b = 0;  // carried from the row
  std::int16_t display = 0;               // the window's shape
  std::int16_t width = 0;                 // in cells
  // A service menu's partner flags, which the buy menu it opens reads from its parent:
  // bit 0x100 the equipment stock, 0x800 the magic stock.
  std::uint32_t shop_flags = 0;

  bool operator==(const MenuList&) const = default;
};

// A template from a menu row: its texts in Shift-JIS (an absent one empty), its items as
// ids, parent -1 and the cursor words 0.
MenuList menu_list_from_row(const FieldMenuElement& row);

// What the game session carries from one area's field UI to the next.
struct MenuListSnapshot {
  std::vector<MenuList> lists;
  std::vector<std::uint32_t> words;
  bool operator==(const MenuListSnapshot&) const = default;
};

// Each record up to the shorter of the two takes over the snapshot's texts, entries,
// parent, cursor and row words; it keeps its own item count and the words after it.
void restore_menu_lists(std::vector<MenuList>& lists, const std::vector<MenuList>& snapshot);
// The rebuild's merge: each list up to the shorter table takes the old one's texts,
// children, parent, cursor, column, the two words after it, the two values, first row and
// item count; its layout words and rows shown stay its own.
void merge_menu_lists(std::vector<MenuList>& fresh, const std::vector<MenuList>& old);

}  // namespace tovel::fieldui
