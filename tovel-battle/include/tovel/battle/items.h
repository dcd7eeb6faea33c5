#pragma once
// The party's possessions in the save image: each character's 40-entry item list, the
// 99-entry item box and the player's key-item counters. Counting, adding in the lists'
// fixed order, removing, prices, the members' restocking between areas and a few
// classifications of item kind codes. Every byte goes through the save image's checked
// accessors; a character outside 0 to 30 reads 0 (-1 for a free entry) and writes
// nothing.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "tovel/battle/tables.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/item_list.h"
#include "tovel/data/savedata.h"

namespace tovel::battle::items {

using tovel::items::Added;
using tovel::items::KindOrder;
inline constexpr std::size_t kOrderPairs = 15;
using CategoryOrder = std::array<KindOrder, kOrderPairs>;

// The tables these operations read, from the volume's battle and field-UI groups.
struct ItemTables {
  std::uint8_t volume = 0;
  // The field UI's category order; missing pairs are zero.
  CategoryOrder order{};
  // The price of each row, by category 0 to 15.
  std::array<std::vector<std::uint32_t>, 16> prices;
  // Sixteen wanted gifts per character from character 1 on.
  std::vector<fieldui::GiftWants> gift_wants;
  std::vector<std::int16_t> f_limit;
  // Each character's ten default items.
  std::vector<std::vector<ItemEntry>> restock;

  static ItemTables load(std::uint8_t volume);
  static ItemTables from(const Tables& tables, const FieldUi& fieldui);
};

// The first `kOrderPairs` pairs of a category-order table, zero where it is short.
CategoryOrder category_order(std::span<const fieldui::CategoryRows> rows);
// The same, or the table's own error when it is damaged: fewer than `kOrderPairs` pairs,
// or a pair whose limit keeps no id of its kind. The field UI and a new game refuse such a
// table rather than sort every bag by it.
std::expected<CategoryOrder, std::string> checked_category_order(std::span<const fieldui::CategoryRows> rows);

std::int32_t count(const SaveData& save, std::int32_t character, std::int16_t category, std::int16_t id);
std::int32_t free_slot(const SaveData& save, std::int32_t character);
// `list_full` when the item found no place: a full list without it, a key item past the
// counters, or a character with no list.
Added add(SaveData& save, std::span<const KindOrder> order, std::int32_t character, std::int16_t category,
          std::int16_t id, std::int16_t amount);
void remove(SaveData& save, std::int32_t character, std::int16_t category, std::int16_t id, std::int16_t amount);

std::int32_t stock_count(const SaveData& save, std::int16_t category, std::int16_t id);
std::int32_t stock_free_slot(const SaveData& save);
Added stock_add(SaveData& save, std::span<const KindOrder> order, std::int16_t category, std::int16_t id,
                std::int16_t amount);
void stock_remove(SaveData& save, std::int16_t category, std::int16_t id, std::int16_t amount);

// Writes the low 16 bits as the id, bits 16 to 23 as the category and 24 to 31 as the
// count.
void put_entry(SaveData& save, std::size_t offset, std::uint32_t packed);

// The group of a kind code: 145 to 153 are 36 to 44; from the second volume on 120,
// 121 and 180 to 183 have their own; any other code less 30.
std::int32_t kind_group(std::uint8_t volume, std::int32_t code);
bool is_equipment_kind(std::uint8_t volume, std::int32_t code);
bool is_gear_kind(std::uint8_t volume, std::int32_t code);

// The row's price; 0 for a negative id, an id past the table or a category above 15.
std::uint32_t item_price(const ItemTables& tables, std::int32_t category, std::int32_t id);
// 1 (or -255 for a position whose category byte is negative) when the character wants
// the item as a gift, 0 otherwise; both answers read as true in their low byte.
std::int32_t item_grid_match(const ItemTables& tables, std::int32_t character, std::int32_t category,
                             std::int32_t id);
// The fountains' limit of a server: entry server + 10, 5 more for category 2; 0 outside
// the table.
std::int32_t f_limit_for(const ItemTables& tables, std::int32_t server, std::int32_t category);

// Between areas the members keep at most 20 kinds of item, selling the cheapest surplus
// for half its price, and buy their default items back up to their wanted counts.
void restock_members(SaveData& save, const ItemTables& tables);

}  // namespace tovel::battle::items
