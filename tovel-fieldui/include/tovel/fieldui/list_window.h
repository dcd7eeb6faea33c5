#pragma once
// The list window: the current menu list drawn as the shape its display value names (a
// framed list under a title bar, a centred list, a list under the focus panel, tabs over
// a list, or nothing), with the highlight on the cursor row and a scroll bar when the
// list has more rows than it shows. Frames go into layer 0, row strips into layer 5.
#include <cstdint>
#include <optional>

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;

// `focus_condition` is the focus view's condition word when a focus view is present; it
// moves the frame under the focus panel down.
void draw_list_window(FieldUiState& state, const FieldUiFrame& frame, std::optional<std::uint32_t> focus_condition);

}  // namespace tovel::fieldui
