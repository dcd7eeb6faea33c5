#pragma once
// The menus of a Moggle the player faces (ids 44, 45 and 46): its talk, its actions,
// its stats and the food check before feeding. The Moggle is the list's subject; what
// the world is asked to do goes out as kinds 21 and 58 and is mirrored into the frame's
// creature record so the rest of the frame sees it.
#include <cstdint>
#include <optional>

#include "tovel/fieldui/events.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;

std::optional<MenuStep> creature_menu_update(FieldUiState& state, FieldUiFrame& frame);  // ids 44 and 45
std::optional<MenuStep> creature_stats_update(FieldUiState& state, FieldUiFrame& frame); // id 46
void creature_stats_draw(FieldUiState& state, FieldUiFrame& frame);
// The talk's answer handed back by a talk record of tag 7.
std::optional<MenuStep> creature_answer(FieldUiState& state, std::uint8_t answer, FieldUiFrame& frame);
// Kind 21 with (id, action), mirrored into the frame's creature record.
void creature_action(FieldUiFrame& frame, std::int32_t id, std::int16_t action);
// The feed request (kind 58 with 6, 1, 1, 1 and the id), mirrored as the feed and call flags.
void creature_feed_request(FieldUiFrame& frame, std::int32_t id);
// Whether any of key items 26 to 41 is held.
bool has_moggle_food(const FieldUiFrame& frame);

void install_creature_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
