#pragma once
// The orders menus for one party member, reached from the chat menu's member column: the
// member's orders (71), a skill for an order (72, drawn by the skill list's draw) and the
// order's target (73). An order goes to the host as kind 47 with a chat line in the
// member's name; then every menu closes.
#include <cstdint>
#include <optional>

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct MenuStep;
struct CharaView;

// The ordered member: the n-th filled slot of party slots 1 and 2, with its position
// (0 from slot 1, 1 from slot 2).
struct OrderedMember {
  const CharaView* card = nullptr;
  std::int32_t position = 0;
};
std::optional<OrderedMember> order_member_card(const FieldUiFrame& frame, std::int32_t n);
// Why the member may not change its equipment: 1 to 9, 0 when it may.
std::int32_t equipment_refusal(const CharaView* card);

std::optional<MenuStep> orders_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> order_skill_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> order_target_update(FieldUiState& state, FieldUiFrame& frame);
// The chat help entry (max(entry, 0); empty past the table) told in the own box.
void show_chat_help(FieldUiState& state, const FieldUiFrame& frame, std::int32_t entry);
void orders_help(FieldUiState& state, const FieldUiFrame& frame);
void order_target_help(FieldUiState& state, const FieldUiFrame& frame);

void install_chat_member_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
