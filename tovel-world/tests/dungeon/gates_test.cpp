// A room's gate flags over a dungeon built from the synthetic group: the kinds that always
// open, the ones the dungeon's generator decides and where the generator starts.
#include "tovel/world/dungeon/gates.h"

#include <gtest/gtest.h>

#include "dungeon_build_fixture.h"
#include "tovel/world/dungeon/build.h"

namespace tovel::dungeon {
namespace {

// What the gate rule gives with no item in the room: kind 0 opens on r % 100 >= 20,
// kinds 1 and 2 always, kinds 3 to 6 on r % 100 > 30.
std::vector<std::uint8_t> expected(Rng rng) {
  std::vector<std::uint8_t> out;
  for (std::uint64_t gate = 0; gate < 8; ++gate) {
    if (gate == 0) {
      out.push_back(rng.next() % 100 >= 20 ? 1 : 0);
    } else if (gate <= 3) {
      out.push_back(1);
    } else {
      out.push_back(rng.next() % 100 > 30 ? 1 : 0);
    }
  }
  return out;
}

TEST(GateFlags, DrawFromTheDungeonsGeneratorForTheChanceKinds) {
  const auto files = testing::archive();
  auto built = build_dungeon(testing::shared_group().table(), *files, testing::random_input(), nullptr);
  ASSERT_TRUE(built) << built.error();
  ASSERT_TRUE(built->rng);
  const std::uint64_t gates[] = {0, 1, 2, 3, 4, 5, 6, 7};

  const Rng before = *built->rng;
  const auto flags = gate_flags(built->rng, {}, false, gates, 0, 0);
  EXPECT_EQ(flags, expected(before));
  // Kind 0 and the four chance kinds draw once each.
  EXPECT_EQ(built->rng->count, before.count + 5);

  // A dungeon without a generator starts it at 13: the first draw is 2438.
  std::optional<Rng> none;
  const std::uint64_t first[] = {0};
  EXPECT_EQ(gate_flags(none, {}, false, first, 0, 0), std::vector<std::uint8_t>{1});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->seed, 2438u);
  EXPECT_EQ(none->count, 1u);
}

TEST(GateFlags, AnItemInTheRoomClosesTheFirstTwoKindsWithoutADraw) {
  const MarkerItem items[] = {{2, 5, 3}};
  const std::uint64_t gates[] = {0, 1, 2};
  struct Case {
    const char* name;
    std::int32_t floor, room;
    bool active;
    std::vector<std::uint8_t> flags;
    std::uint32_t draws;
  } kCases[] = {
      {"the item's room", 2, 5, false, {0, 0, 1}, 0},
      {"an active gimmick", 0, 0, true, {0, 0, 1}, 0},
      {"another room", 2, 6, false, {1, 1, 1}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<Rng> rng = Rng{0, 0};
    // Seed 0 draws 1021 first: 21 opens kind 0.
    EXPECT_EQ(gate_flags(rng, items, c.active, gates, c.floor, c.room), c.flags);
    EXPECT_EQ(rng->count, c.draws);
  }
}

}  // namespace
}  // namespace tovel::dungeon
