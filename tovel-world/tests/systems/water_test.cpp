#include <gtest/gtest.h>

#include "float_bits.h"
#include "tovel/world/systems/water.h"

namespace tovel::systems {
namespace {

using test::bits;

TEST(PosedTime, KeepsTheTimeWordWithinZeroAndOne) {
  constexpr std::uint32_t kJustPast = 0x3F800001u;  // the float after 1.0
  constexpr std::uint32_t kTiny = 0x33800000u;      // 2^-24
  struct Case {
    const char* name;
    std::uint32_t kind, time, step, next;
  } cases[] = {
      {"kind 0 reaching 1.0 exactly keeps it", 0, bits(0.75f), bits(0.25f), bits(1.0f)},
      {"kind 0 just past 1.0 drops to 0", 0, bits(1.0f), kTiny * 2, 0},
      {"kind 0 in the middle", 0, bits(0.25f), bits(0.25f), bits(0.5f)},
      {"kind 1 drops at 1.0 already", 1, bits(0.75f), bits(0.25f), 0},
      {"kind 1 just below 1.0 keeps it", 1, bits(0.5f), bits(0.25f), bits(0.75f)},
      {"kind 3 reaching 0 exactly keeps it", 3, bits(0.25f), bits(0.25f), 0},
      {"kind 3 just below 0 holds at 1.0", 3, bits(0.25f), bits(0.5f), bits(1.0f)},
      {"kind 3 from 0 by a hair", 3, 0, kTiny, bits(1.0f)},
      {"kind 4 reaching 0 exactly keeps it", 4, bits(0.5f), bits(0.5f), 0},
      {"kind 4 just below 0 wraps", 4, bits(0.25f), bits(0.5f), bits(0.75f)},
      {"kind 2 at 1.0 exactly keeps it", 2, bits(0.5f), bits(0.5f), bits(1.0f)},
      {"kind 2 past 1.0 wraps", 2, bits(0.75f), bits(0.5f), bits(0.25f)},
      {"kind 2 just past 1.0 wraps to nearly 0", 2, kJustPast, 0, 0x34000000u},
      {"kind 9 counts as kind 2", 9, bits(0.75f), bits(0.5f), bits(0.25f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(posed_time_step(c.kind, c.time, c.step), c.next);
  }
}

}  // namespace
}  // namespace tovel::systems
