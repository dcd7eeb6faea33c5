#pragma once
// The key items (menu 6), counted per id in the save image and shown in two to four tabs:
// using one, calling a creature with the flute, the idols that fade the town away; and
// the discard menu (7), which takes a chosen count of an item out of the bag.
#include <array>
#include <cstdint>
#include <optional>

#include "tovel/fieldui/items.h"

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuStep;
struct MenuHandlers;

inline constexpr std::size_t kKeyItemIds = 291;
using KeyItemList = std::array<InventoryEntry, kKeyItemIds>;

// The held key items of a page in ascending id order (category 15, count the counter),
// then empty entries. A counter above 127 reads negative and is not held.
KeyItemList build_key_list(const SaveData& save, std::int32_t page);
// 2 tabs until the party row flag is set, then 4, or 3 with the strong start.
std::int16_t key_item_pages(const SaveData& save);

std::optional<MenuStep> key_items_update(FieldUiState& state, FieldUiFrame& frame);
void key_items_draw(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> discard_update(FieldUiState& state, FieldUiFrame& frame);
void discard_draw(FieldUiState& state, FieldUiFrame& frame);
void install_key_item_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
