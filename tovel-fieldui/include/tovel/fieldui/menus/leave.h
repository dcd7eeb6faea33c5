#pragma once
// Leaving the field: the gate-out (10) and log-out (11) questions fade the screen to black
// on the first answer and hand the area host a leave code; menu 86 leaves without a
// question once the field is not busy, and 87 waits for cancel. When the host hands the
// code back, `leave_finish` pushes what the running world acts on.
#include <cstdint>
#include <optional>
#include <span>

#include "tovel/fieldui/events.h"

namespace tovel::fieldui {

struct FieldUiState;
struct FieldUiFrame;

// The leave code's low byte and the ways of leaving.
inline constexpr std::uint8_t kLeaveCode = 4;
enum class LeaveWay : std::uint8_t { Gate = 0, Logout = 1, QuietFirst = 2, QuietSecond = 3 };

void open_leave_question(FieldUiState& state, const FieldUiFrame& frame, std::span<const std::uint8_t> question);
std::optional<MenuStep> leave_question_step(FieldUiState& state, FieldUiFrame& frame);
// The host's hand-back of a leave code with its way byte.
std::optional<MenuStep> leave_finish(FieldUiState& state, FieldUiFrame& frame, const MenuStep& returned,
                                     std::uint8_t way);

std::optional<MenuStep> gate_out_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> logout_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> quiet_leave_update(FieldUiState& state, FieldUiFrame& frame);
std::optional<MenuStep> wait_cancel_update(FieldUiState& state, FieldUiFrame& frame);

}  // namespace tovel::fieldui
