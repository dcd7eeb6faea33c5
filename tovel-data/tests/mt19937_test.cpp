// The game's generator against the standard library's Mersenne Twister, and its own
// seeding, warming and broken-state rules.
#include "tovel/data/mt19937.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace tovel {
namespace {

// The words of the default seeding, computed apart from the generator.
std::vector<std::uint32_t> default_words() {
  std::vector<std::uint32_t> w(624);
  std::uint32_t s = 4352;
  for (auto& x : w) {
    x = s & 0xFFFF0000u;
    s = 69069u * s + 1u;
    x |= s >> 16;
    s = 69069u * s + 1u;
  }
  return w;
}

TEST(Mt19937, MatchesTheStandardTwisterFromTheSameWords) {
  std::stringstream state;
  for (std::uint32_t w : default_words()) state << w << ' ';
  state << 624;  // used up: the first draw twists
  std::mt19937 peer;
  state >> peer;
  ASSERT_TRUE(state) << "the standard generator did not take the state";

  Mt19937 g;
  for (int i = 0; i < 10000; ++i) {
    const std::uint32_t want = peer();
    const std::uint32_t got = g.genrand();
    ASSERT_EQ(got, want) << "draw " << i;
  }
}

TEST(Mt19937, StartsUnseededAndSeedsOnTheFirstDraw) {
  Mt19937 g;
  EXPECT_EQ(g.index(), 625);
  EXPECT_EQ(g.words(), std::vector<std::uint32_t>(624, 0));
  std::uint16_t counter = 0;
  Mt19937 w = Mt19937::warmed(0, counter);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(w.index(), 624);
  EXPECT_EQ(w.words(), default_words());
  EXPECT_EQ(g.genrand(), w.genrand());
  EXPECT_EQ(g, w);
}

TEST(Mt19937, WarmingDrawsAndStepsTheCounter) {
  struct Case {
    const char* name;
    std::uint32_t n;
    std::uint16_t counter, want;
  } cases[] = {
      {"no draw leaves the counter", 0, 0x1234, 0x1234},
      // (0 ^ 0x1100) - 25939 = 0xABAD in 16 bits, rotated left by 2 = 0xAEB6.
      {"one draw from 0", 1, 0, 0xAEB6},
      // 0xAEB6 ^ 0x1100 = 0xBFB6, - 25939 = 0x5A63, rotated = 0x698D.
      {"two draws from 0", 2, 0, 0x698D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint16_t counter = c.counter;
    Mt19937 warm = Mt19937::warmed(c.n, counter);
    EXPECT_EQ(counter, c.want);
    Mt19937 fresh;
    for (std::uint32_t i = 0; i < c.n; ++i) (void)fresh.genrand();
    // Without a draw the two differ only in how the seeding is pending.
    EXPECT_EQ(warm.genrand(), fresh.genrand());
    EXPECT_EQ(warm, fresh);
  }
  std::uint16_t three = 0;
  Mt19937 w3 = Mt19937::warmed(3, three);
  std::uint16_t stepped = 0;
  for (int i = 0; i < 3; ++i) (void)Mt19937::warmed(1, stepped);
  EXPECT_EQ(three, stepped);
  EXPECT_EQ(w3.index(), 3);
}

TEST(Mt19937, TheSixHundredTwentyFifthDrawTwistsAgain) {
  Mt19937 g;
  for (int i = 0; i < 624; ++i) (void)g.genrand();
  EXPECT_EQ(g.index(), 624);
  const auto before = g.words();
  (void)g.genrand();
  EXPECT_EQ(g.index(), 1);
  EXPECT_NE(g.words(), before);
}

TEST(Mt19937, WorksThroughTheRandInterface) {
  Mt19937 a, b;
  Rand& r = a;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.next_u32(), b.genrand());
}

TEST(Mt19937DeathTest, ANegativeIndexStops) {
  Mt19937 g;
  g.set_state(std::vector<std::uint32_t>(624, 7), -1);
  EXPECT_DEATH((void)g.genrand(), "a generator index of -1");
  EXPECT_DEATH(g.set_state({1, 2, 3}, 0), "a generator state of 3 words");
}

}  // namespace
}  // namespace tovel
