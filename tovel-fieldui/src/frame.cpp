#include "tovel/fieldui/frame.h"

#include <algorithm>

namespace tovel::fieldui {

std::int32_t area_kind(std::int32_t type, std::int32_t value) {
  switch (type) {
    case 4: return value < 6 ? 3 : 4;
    case 5:
    case 6: return 1;
    case 7: return 0;
    case 8: return value < 6 ? 5 : 4;
    case 9: return value < 4 ? 3 : value < 6 ? 1 : 4;
    case 10: return value < 4 ? 3 : value < 6 ? 5 : 4;
    default: return 2;
  }
}

std::int32_t town_index(std::int32_t town_number) {
  static constexpr std::int32_t kIndex[8] = {0, 1, 2, 3, 4, 0, 1, 2};
  return kIndex[std::clamp(town_number, 0, 7)];
}

FieldUiFrame FieldUiFrame::build(const HostInput& input) {
  FieldUiFrame frame;
  frame.world = input;
  return frame;
}

}  // namespace tovel::fieldui
