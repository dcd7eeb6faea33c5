#pragma once
// Saving from the field (menu 53): the player picks a memory-card slot, then one of its
// twelve save files; the save system does the card work and answers with status codes,
// and this menu shows each status's message, asks its yes/no questions and passes the
// answers back. The menu never writes the save image itself.
#include <cstdint>
#include <optional>

#include "tovel/fieldui/events.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;

inline constexpr std::uint16_t kRecordMenu = 53;

std::optional<MenuStep> record_update(FieldUiState& state, FieldUiFrame& frame);
void record_draw(FieldUiState& state, FieldUiFrame& frame);
// The step the driver runs once the menu's last step has handed back its talk record:
// back to the menu it was opened from.
std::optional<MenuStep> record_return(FieldUiState& state, FieldUiFrame& frame, const MenuStep& step);
// The save system's status as the player sees it: its waits, sounds, messages and the
// yes/no list. Run after the phase work in phases 1 to 99 and by the return step.
void record_status_step(FieldUiState& state, const FieldUiFrame& frame);

// A slot's play time as "hhh:mm:ss" from its frame count at 60 a second; the full clock
// text from 215999940 frames on.
Bytes record_play_time(std::uint32_t frames);

void install_record_menu(MenuHandlers& handlers);

}  // namespace tovel::fieldui
