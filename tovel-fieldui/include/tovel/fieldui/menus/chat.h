#pragma once
// The chat menu (3): party orders through party chat. In a field or dungeon a column of
// orders for every member, a column of group tactics and the choice of one member; in a
// town two orders and the member choice. An order goes to each member as kind 18 with the
// player's line in a balloon; a cancel reports the orders the member menu changed
// (kind 20). Alone, the menu only says so. The tutorial's chat lesson (83) draws with it.
#include <cstdint>
#include <optional>

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct MenuStep;

std::optional<MenuStep> chat_update(FieldUiState& state, FieldUiFrame& frame);
void chat_draw(FieldUiState& state, FieldUiFrame& frame);
// The help entry of the cursor in the own box, while the phase is below 50.
void chat_help(FieldUiState& state, const FieldUiFrame& frame);
// The group tactic last chosen, kept in the save image.
std::int32_t group_tactic(const FieldUiFrame& frame);

void install_chat_menu(MenuHandlers& handlers);

}  // namespace tovel::fieldui
