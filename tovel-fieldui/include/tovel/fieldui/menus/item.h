#pragma once
// The item menu (id 5): the player's bag in five pages with the description of the item
// under the cursor; confirming uses an item at once, hands it to the target menu, or
// refuses it with a message; the special item asks first. `item_menu_draw` draws every
// item list of the field menus and adapts a few details to the current id.
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/fieldui/events.h"
#include "tovel/fieldui/items.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct PersonalData;
struct ItemRecord;
struct MenuHandlers;

// The record of (category, id), or none past either end of the table.
const ItemRecord* item_record_at(const PersonalData& personal, std::int32_t category, std::int32_t id);
// An item reference (category << 16 | id; bit 15 or 23 set: no item) opens its name and
// three description texts in the own box; no item opens an empty message that still waits.
void item_description_message(FieldUiState& state, const FieldUiFrame& frame, std::uint32_t reference);

// The member's bag for the current list's page: the row count follows (at least 1), the
// first row moves back so no more than the rows shown lie past the end, the cursor with it
// and then inside the rows.
InventoryEntries refresh_item_list(FieldUiState& state, const FieldUiFrame& frame, std::int32_t member);
// (refused, message): the special item works only in a dungeon-kind area that is not
// blocked and where the game context allows it.
std::pair<bool, std::int32_t> check_special_item(const FieldUiFrame& frame);
// Whether the bag entry can be used here and now, as the item menu greys its rows.
bool item_usable_now(const FieldUiState& state, const FieldUiFrame& frame, const InventoryEntry& entry);

std::optional<MenuStep> item_menu_update(FieldUiState& state, FieldUiFrame& frame);
void item_menu_draw(FieldUiState& state, FieldUiFrame& frame);

// Ids 5 and 30 (their updates and draws) and the get-item and leave menus.
void install_item_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
