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
    list.items = row.data->items;
    list.display = row.data->disp;
    list.width = row.data->width;
  }
  return list;
}

void restore_menu_lists(std::vector<MenuList>& lists, const std::vector<MenuList>& snapshot) {
  const std::size_t n = std::min(lists.size(), snapshot.size());
  for (std::size_t i = 0; i < n; ++i) {
    MenuList& to = lists[i];
    const MenuList& from = snapshot[i];
    to.name = from.name;
    to.title = from.title;
    to.items = from.items;
    to.parent = from.parent;
    to.cursor_row = from.cursor_row;
    to.cursor_column = from.cursor_column;
    to.rows_shown = from.rows_shown;
    to.first_row = from.first_row;
    to.value_x = from.value_x;
    to.value_y = from.value_y;
  }
}

}  // namespace tovel::fieldui
