// The close record and the pad answer the talk, merchant, shop and storage menus share.
#include "town_menu.h"

#include <array>

#include "tovel/fieldui/state.h"

namespace tovel::fieldui::town_menu {

// Both numbers are written lowest byte first, the signed one through its unsigned form, so -1 goes
// out as four FF bytes and comes back as -1. The completion flag is taken from the payload that
// close_menu returns.
MenuStep close_talk(FieldUiState& state, FieldUiFrame& frame, std::uint32_t code, std::int32_t number) {
  std::array<std::uint8_t, MenuStep::kCloseBytes> bytes{};
  const auto n = static_cast<std::uint32_t>(number);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[kCodeAt + i] = static_cast<std::uint8_t>(code >> (8 * i));
    bytes[kNumberAt + i] = static_cast<std::uint8_t>(n >> (8 * i));
  }
  bytes[kActionAt] = kCloseBox;
  MenuStep s = close_menu(state, frame, bytes);
  s.complete = s.payload[1];
  return s;
}

namespace {

// The close record begins at payload byte 2, so the number at 10 is read from payload bytes 12 to
// 15. The order must mirror close_talk.
std::uint32_t read_u32(const MenuStep& step, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t(step.payload[2 + at + i]) << (8 * i);
  return v;
}

}  // namespace

std::uint32_t close_code(const MenuStep& step) { return read_u32(step, kCodeAt); }
std::int32_t close_number(const MenuStep& step) { return static_cast<std::int32_t>(read_u32(step, kNumberAt)); }

Answer pad_answer(const FieldUiFrame& frame) {
  // A frame without a pad counts as nothing pressed.
  const std::uint32_t pressed = frame.pad ? frame.pad->pressed : 0;
  if ((pressed & frame_cancel_mask(frame)) != 0) {
    push_se(frame, 19);
    return Answer::Cancel;
  }
  if ((pressed & frame_confirm_mask(frame)) != 0) {
    push_se(frame, 18);
    return Answer::Confirm;
  }
  return Answer::None;
}

}  // namespace tovel::fieldui::town_menu
