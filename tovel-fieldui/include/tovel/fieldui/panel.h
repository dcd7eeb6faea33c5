#pragma once
// The compact picture of one party member: face, slot mark, name plate, HP and SP bars
// with their frames and labels, and the numbers coloured by how full they are; beside it
// the grid of the member's condition icons. The field display, the Status page and the
// party window draw them; both only fill the controller's pens.
#include <cstdint>

#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {

struct FieldUiState;

// The pens the panel draws with.
inline constexpr std::size_t kPanelTitleLayer = 18, kPanelMarkLayer = 7, kPanelCountLayer = 10,
                             kConditionIconLayer = 3;
// The party window's panel slot (0 to 2 are the party's).
inline constexpr std::int32_t kCandidateSlot = 3;
inline constexpr std::uint32_t kPlainTint = 0x80808080u;

// One panel with its top-left corner at (x, y). tint is the face's RGBA word (0x80808080
// unchanged); offset is added, wrapping, to the bar and face colours.
void member_panel_draw(FieldUiState& state, const FieldUiFrame& frame, float x, float y, std::int32_t alpha,
                       std::int32_t slot, const CharaView& card, std::uint32_t tint, std::uint32_t offset);
// The member's condition icons, five a row from (x, y), further rows above; answers how
// many were drawn (at most 21).
std::int32_t status_icons_draw(FieldUiState& state, const CharaView& card, std::int32_t alpha, float x, float y);

}  // namespace tovel::fieldui
