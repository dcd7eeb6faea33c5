#pragma once
// Two shared steps of the field menus: the drain (menu 66 and its step), which draws the
// creature's essence out under a flicker of screen noise and shows what came of it, and
// the scene step (menu 74 and its wait), which fades to a scene the area plays and back.
#include <cstdint>
#include <optional>

#include "tovel/fieldui/events.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;

std::optional<MenuStep> drain_menu_update(FieldUiState& state, FieldUiFrame& frame);
// The drain's step (kind 12): byte 0 of w the sub-step, byte 1 the pass (1 the second,
// which waits a frame), byte 2 a selector.
std::optional<MenuStep> drain_step(FieldUiState& state, FieldUiFrame& frame, std::uint64_t w);
std::optional<MenuStep> scene_menu_update(FieldUiState& state, FieldUiFrame& frame);
// The scene's wait (kind 15): b1 the sub-step, b2 the pass as the drain's.
std::optional<MenuStep> scene_wait_step(FieldUiState& state, std::uint8_t b1, std::uint8_t b2, FieldUiFrame& frame);

// The handlers of menus 66 and 74 and the continuations of step kinds 12 and 15.
void install_shared_steps(MenuHandlers& handlers);

}  // namespace tovel::fieldui
