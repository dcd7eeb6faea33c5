#pragma once
// What the present menu keeps between frames beside the item words: how the last gift
// went (0 into the bag, 1 put on, 2 handed to the host) and, on the later volumes, the
// count chosen before the character's reaction.
#include <cstdint>

namespace tovel::fieldui {

struct PresentWords {
  std::int32_t outcome = 0;
  std::int32_t gift_count = 0;
  bool operator==(const PresentWords&) const = default;
};

}  // namespace tovel::fieldui
