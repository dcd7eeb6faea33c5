/*
 * Starts a frame from the host's input and maps area and town numbers to small table values.
 */
#include "tovel/fieldui/frame.h"

#include <algorithm>

#include "tovel/data/area.h"

namespace tovel::fieldui {

std::int32_t area_kind(std::int32_t type, std::int32_t value) { return tovel::area_kind(type, value); }

std::int32_t town_index(std::int32_t town_number) {
  // Numbers outside 0 to 7 take the nearest end, so 9 gives 2.
  static constexpr std::int32_t kIndex[8] = {0, 1, 2, 3, 4, 0, 1, 2};
  return kIndex[std::clamp(town_number, 0, 7)];
}

FieldUiFrame FieldUiFrame::build(const HostInput& input) {
  FieldUiFrame frame;
  frame.world = input;
  return frame;
}

}  // namespace tovel::fieldui
