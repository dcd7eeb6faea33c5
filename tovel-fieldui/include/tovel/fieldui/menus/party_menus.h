#pragma once
// The party menus: the top list (9) and its three children, calling a member into the
// party (68, drawn by the party window), sending one away (69) and dismissing the whole
// party (70). They change the party only through the host (kind 51 a member joins, kind
// 64 a slot's member leaves) and keep the frame's copy of the party up to date at once.
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/fieldui/menus/party_texts.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;
struct MenuStep;
struct CharaView;

std::optional<MenuStep> party_menu_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> party_invite_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> party_remove_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> party_dismiss_update(FieldUiState& state, FieldUiFrame& frame);

// Warning `entry` held in the own box: two lines with `lines` 2, else three.
void show_party_warning(FieldUiState& state, const FieldUiFrame& frame, std::int32_t entry, std::int32_t lines);
// Member m's record of party line table `row` (m clamped into 0 to 17) asked in the own
// box under the name, with kind 10 (-30, 3m + variant) for its voice.
void say_member_line(FieldUiState& state, const FieldUiFrame& frame, std::int32_t row, std::int32_t member,
                     std::span<const std::uint8_t> name, std::int32_t variant);
// Row n of the filled member slots 1 and 2 in slot order: the slot and its card.
struct PartyMemberRow {
  std::int32_t slot = 0;
  const CharaView* card = nullptr;
};
std::optional<PartyMemberRow> party_member_row(const FieldUiFrame& frame, std::int32_t n);
// Whether member m (0 to 17) can be called now: its bit at 8736 set and in no slot.
bool callable_member(const FieldUiFrame& frame, std::int32_t m);

void install_party_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
