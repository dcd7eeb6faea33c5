#pragma once
// The words the item, get-item and leave menus keep between frames: the item code a chest
// flow carries and its second code, the queued rewards, the list's shown flag, the rows a
// storage menu marks, the item the detail view opens, the member the status page chose,
// the list shape a question saved and the fade layer a leave started.
#include <array>
#include <cstdint>

namespace tovel::fieldui {

struct ItemMenuWords {
  std::int32_t item_code = -1, second_code = -1;
  std::array<std::int32_t, 17> rewards{};
  std::int32_t reward_count = 0;
  std::uint8_t list_shown = 0;
  std::uint32_t marked_rows = 0;
  std::uint32_t selected_item = 0;
  std::int32_t chosen_member = 0;
  std::int16_t saved_width = 0, saved_rows = 0, saved_cursor = 0;
  std::int32_t leave_fade = -1;
  bool operator==(const ItemMenuWords&) const = default;
};

}  // namespace tovel::fieldui
