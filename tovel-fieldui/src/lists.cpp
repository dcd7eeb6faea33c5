#include "tovel/fieldui/lists.h"

#include <algorithm>

#include "tovel/data/sjis.h"

namespace tovel::fieldui {

namespace {
Bytes encoded(const std::optional<std::string_view>& text) { return text ? sjis::encode(*text) : Bytes{}; }
}  // namespace

MenuList menu_list_from_row(const FieldMenuElement& row) {
  MenuList list;
  list.name = encoded(row.name);
  list.title = encoded(row.title);
  if (row.data) {
    // The row's count is both its entries and the rows a plain list shows; without it
    // a top list opened from the table would show and move over nothing.
    list.items = row.data->items;
    list.rows_shown = static_cast<std::int16_t>(std::min<std::size_t>(row.data->items.size(), 0x7FFF));
    list.display = row.data->disp;
    list.width = row.data->width;
  }
  return list;
}

namespace {

// What both carry-overs take: the texts, the children, the parent and the cursor words.
void take_list_state(MenuList& to, const MenuList& from) {
  to.name = from.name;
  to.title = from.title;
  to.items = from.items;
  to.parent = from.parent;
  to.cursor_row = from.cursor_row;
  to.cursor_column = from.cursor_column;
  to.first_row = from.first_row;
  to.value_x = from.value_x;
  to.value_y = from.value_y;
}

}  // namespace

void restore_menu_lists(std::vector<MenuList>& lists, const std::vector<MenuList>& snapshot) {
  const std::size_t n = std::min(lists.size(), snapshot.size());
  for (std::size_t i = 0; i < n; ++i) {
    take_list_state(lists[i], snapshot[i]);
    lists[i].rows_shown = snapshot[i].rows_shown;
  }
}

void merge_menu_lists(std::vector<MenuList>& fresh, const std::vector<MenuList>& old) {
  const std::size_t n = std::min(fresh.size(), old.size());
  for (std::size_t i = 0; i < n; ++i) {
    MenuList& to = fresh[i];
    const MenuList& from = old[i];
    take_list_state(to, from);
    to.extra_a = from.extra_a;
    to.extra_b = from.extra_b;
    to.item_count = from.item_count;
  }
}

}  // namespace tovel::fieldui
