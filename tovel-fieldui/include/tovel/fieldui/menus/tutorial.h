#pragma once
// The lessons (menus 75, 76, 77, 80, 81, 82 and 83): guided copies of ordinary field
// menus that show their help messages and take only the row the lesson asks for; any
// other row is refused with sound 20.
#include <cstdint>
#include <optional>

#include "tovel/fieldui/events.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;
struct MenuHandlers;

std::optional<MenuStep> tutorial_menu_update(FieldUiState& state, FieldUiFrame& frame);    // 75
std::optional<MenuStep> tutorial_list_update(FieldUiState& state, FieldUiFrame& frame);    // 76
std::optional<MenuStep> tutorial_party_update(FieldUiState& state, FieldUiFrame& frame);   // 77
std::optional<MenuStep> tutorial_menu2_update(FieldUiState& state, FieldUiFrame& frame);   // 80
std::optional<MenuStep> tutorial_skill_update(FieldUiState& state, FieldUiFrame& frame);   // 81
std::optional<MenuStep> tutorial_member_update(FieldUiState& state, FieldUiFrame& frame);  // 82
std::optional<MenuStep> tutorial_chat_update(FieldUiState& state, FieldUiFrame& frame);    // 83
// The chat lesson's continuation: the pause released, `count` frames drawn, then the
// party's reply.
std::optional<MenuStep> tutorial_chat_resume(FieldUiState& state, bool flag, std::uint8_t count,
                                             FieldUiFrame& frame);

// Byte 33798 and 33800: the buttons the lessons wait for.
inline constexpr std::size_t kLessonButton = 33798, kChatLessonButton = 33800;

void install_tutorial_menus(MenuHandlers& handlers);

}  // namespace tovel::fieldui
