#pragma once
// The get-item menus: what a chest, a trapped chest, an idol, a help chest or a queue of
// rewards gives goes into the player's bag with its message, the room check, the save's
// counters and the journal; a full bag asks whether to throw a stack away or give the new
// item up. Menu 29 is the shared step, 30 the list a stack is thrown from, 32, 33, 38, 67,
// 84 and 85 the ways in.
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/fieldui/events.h"
#include "tovel/fieldui/frame.h"

namespace tovel {
class SaveData;
}

namespace tovel::fieldui {

struct FieldUiState;
struct PersonalData;

// The field is held for the flow: the second window opens, the field pauses.
void getitem_open(FieldUiState& state, const FieldUiFrame& frame);
// Takes the list window's record (its item code) and clears the frame's list window.
std::optional<CharaView> take_list_window(FieldUiState& state, FieldUiFrame& frame);
// A negative code is drawn from box table `table` by the area's server, element and level.
std::int32_t resolve_box_item(FieldUiState& state, const FieldUiFrame& frame, std::int32_t code, std::int32_t table);
// Line `line` of the get-item texts, "#G", the item's name (none for a code that names no
// item) and the tail.
Bytes compose_getitem_text(const PersonalData& personal, std::int32_t line, std::int32_t code,
                           std::span<const std::uint8_t> tail);
// One of the item to the player and its journal record; a code of -1 gives nothing.
void give_item_and_record(FieldUiState& state, const FieldUiFrame& frame, std::int32_t code);
std::optional<MenuStep> getitem_finish(FieldUiState& state, FieldUiFrame& frame, bool normal);
void getitem_swap(FieldUiState& state, const FieldUiFrame& frame);
// What the update driver runs for menu 30's result: give the new item up, or throw the
// stack under the cursor away for it.
std::optional<MenuStep> getitem_reply(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step);

std::optional<MenuStep> getitem_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> discard_menu_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> chest_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> trap_chest_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> idol_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> reward_queue_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> help_chest_update(FieldUiState& state, FieldUiFrame& frame);

// The chests-opened and idols-visited counters.
inline constexpr std::size_t kChestCounter = 29760, kIdolCounter = 29806;
// Raises a play counter: min(old as i16, 9999) + 1.
void raise_counter(SaveData& save, std::size_t at);

}  // namespace tovel::fieldui
