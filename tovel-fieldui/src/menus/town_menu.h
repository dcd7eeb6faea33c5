#pragma once
// What the talk, merchant, shop and storage menus share: the close record that carries a
// talk's end code, the pad's one answer a frame, and the partner's reference.
#include <cstdint>

#include "tovel/fieldui/events.h"
#include "tovel/fieldui/frame.h"

namespace tovel::fieldui {
struct FieldUiState;
}

namespace tovel::fieldui::town_menu {

// The close record's bytes: the end code (u32 at 0), the box-closing action at 6, and
// the code's number (i32 at 10).
inline constexpr std::size_t kCodeAt = 0, kActionAt = 6, kNumberAt = 10;
inline constexpr std::uint8_t kCloseBox = 1;

// Closes the menus to the field (kind 6 when a menu paused it, the display pass) with the
// end code and its number; the step completes when the field was paused.
MenuStep close_talk(FieldUiState& state, FieldUiFrame& frame, std::uint32_t code, std::int32_t number = 0);
// The code and number a close record carries.
std::uint32_t close_code(const MenuStep& step);
std::int32_t close_number(const MenuStep& step);

enum class Answer : std::uint8_t { None, Cancel, Confirm };
// Cancel is tested first and sounds 19; confirm sounds 18; one sound a frame.
Answer pad_answer(const FieldUiFrame& frame);

inline std::int32_t partner_id(const FieldUiFrame& frame) { return frame.subject ? frame.subject->reference : 0; }

}  // namespace tovel::fieldui::town_menu
