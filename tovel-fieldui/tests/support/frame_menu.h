#pragma once
// A test menu that uses the whole menu frame: menu 5 lists 20 rows, 8 shown, and moves
// its cursor by the pad through the list step, the grid step and the value pair in turn
// (the confirm button takes the next); it draws a scrolled window with a tag, its scroll
// bar and the glow on the cursor row. Four speakers stand on screen for the balloons.
#include "tovel/fieldui/state.h"

namespace tovel::fieldui::testing {

inline constexpr MenuId kFrameMenu = 5;
inline constexpr float kFrameMenuX = 40, kFrameMenuY = 80;

// Installs the menu in slot 5 and opens it at once, past the driver's first frame.
void install_frame_menu(FieldUiState& state);
// Four speakers on screen in the host's record and a balloon posted for each.
void add_four_balloons(FieldUiState& state, HostInput& input);

}  // namespace tovel::fieldui::testing
