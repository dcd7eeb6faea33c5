#pragma once
// The top field menus (ids 0, 1, 2 and 12): the list the player opens in the field, its
// greyed entries, the refusal in the areas that allow no leaving, the "cannot" message
// while the player is unfit, and the help line under it.
#include <optional>

#include "tovel/fieldui/events.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;

std::optional<MenuStep> top_menu_update(FieldUiState& state, FieldUiFrame& frame);
// The help line of the cursor's row in the own box, in the phases that show the list.
void top_menu_help(FieldUiState& state, const FieldUiFrame& frame);
// Row 5 is the entry the event program opens: it is marked as asked for.
void top_menu_entry5(FieldUiState& state);

// The handlers of the ids this module owns and the follow-ups of step kinds 1 and 2.
void install_top_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
