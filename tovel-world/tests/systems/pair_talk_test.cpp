// The dungeon's pair test and the talk match merge.
#include "tovel/world/systems/services.h"

#include <gtest/gtest.h>

namespace tovel::systems {
namespace {

TEST(PairAndTalk, PairTestComparesBothHalves) {
  std::array<std::array<std::uint64_t, 2>, 32> pairs{};
  // Slot 7 alone differs from 99, 99, so finding 3, 4 needs a scan past the first slots, and no
  // miss below can be blamed on zeroed slots.
  pairs.fill({99, 99});
  pairs[7] = {3, 4};
  EXPECT_TRUE(pair_listed(3, 4, pairs));
  EXPECT_FALSE(pair_listed(3, 5, pairs));
  // The order of the halves counts: 4, 3 must not find the stored 3, 4.
  EXPECT_FALSE(pair_listed(4, 3, pairs));
  EXPECT_FALSE(pair_listed(5, 4, pairs));
  EXPECT_TRUE(pair_listed(99, 99, pairs));
}

TEST(PairAndTalk, TalkMatchesMergeOnTheirTagsKey) {
  // Only bytes 0 and 8 are set. Byte 0 is inside the first eight that tag 1 compares and byte 8 is
  // just past them, so 5, 1 and 5, 7 still merge.
  auto match = [](std::int16_t tag, std::uint16_t half, std::int32_t word, std::uint8_t first, std::uint8_t ninth) {
    TalkMatch m{tag, half, word, {}};
    m.bytes[0] = first;
    m.bytes[8] = ninth;
    return m;
  };
  struct Case {
    const char* name;
    TalkMatch a, b;
    bool merged;
  } kCases[] = {
      {"two tag-2 values always give the first", match(2, 1, 1, 1, 1), match(2, 9, 9, 9, 9), true},
      {"a tag-1 and a tag-4 value give none", match(1, 1, 1, 1, 1), match(4, 1, 1, 1, 1), false},
      {"tag 1 compares the first eight bytes", match(1, 1, 1, 5, 1), match(1, 2, 2, 5, 7), true},
      {"tag 1 apart in its first bytes", match(1, 1, 1, 5, 1), match(1, 1, 1, 6, 1), false},
      {"tag 4 compares the half", match(4, 3, 1, 0, 0), match(4, 3, 2, 1, 1), true},
      {"tag 4 apart in its half", match(4, 3, 1, 0, 0), match(4, 4, 1, 0, 0), false},
      {"another tag compares the word", match(7, 1, 12, 0, 0), match(7, 2, 12, 1, 0), true},
      {"another tag apart in its word", match(7, 1, 12, 0, 0), match(7, 1, 13, 0, 0), false},
      {"none and none give none", TalkMatch{}, TalkMatch{}, false},
  };
  for (const Case& c : kCases) {
    const TalkMatch out = merge_talk_matches(c.a, c.b);
    // A merge returns the first value whole, never a blend; a refused one returns a default
    // TalkMatch.
    EXPECT_EQ(out, c.merged ? c.a : TalkMatch{}) << c.name;
  }
}

}  // namespace
}  // namespace tovel::systems
