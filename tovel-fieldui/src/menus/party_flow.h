#pragma once
// What the party, chat and orders menus share: the way back to the parent, the close of
// every menu with the step the driver completes, and the helps' three lines.
#include <array>
#include <cstdint>

#include "tovel/fieldui/events.h"
#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {
struct FieldUiState;
}

namespace tovel::fieldui::party_flow {

// The step kinds a close hands the driver: 0 after a party change, 4 after an order,
// whose completion refreshes the chat or orders help.
inline constexpr std::uint8_t kPartyClose = 0, kOrderClose = 4;

// The parent list becomes the requested menu; the window closes and the phase restarts.
void back_to_parent(FieldUiState& state);
// Every menu closes to the field (kind 6 when a menu held it, the display pass); the
// step of that kind completes on the next frame, releasing the hold when there was one.
MenuStep close_all(FieldUiState& state, FieldUiFrame& frame, std::uint8_t kind);
// A help of three lines told in the own box and waiting (flags 256, no title).
void tell_help(FieldUiState& state, const FieldUiFrame& frame, const std::array<Bytes, 3>& lines);
// Entry n of a help table, three empty lines past its end or below 0.
const std::array<Bytes, 3>& help_entry(const std::vector<std::array<Bytes, 3>>& table, std::int32_t n);

}  // namespace tovel::fieldui::party_flow
