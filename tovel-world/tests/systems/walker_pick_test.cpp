/*
 * Checks pick_walkers with scripted random draws, and next_free_walker_slot on its own. A town has
 * sixteen places; the shown and the kept-back are taken off, and each place left is filled with
 * one draw. The draw is reduced to a slot in a pool where slots 0 to 49 are characters 30 to 79
 * and the candidates follow, and a taken slot passes the pick on to the next free one. The list
 * that comes back is padded with -1, which picked strips and checks.
 */
#include "tovel/world/systems/walker_pick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "town_npc_fixture.h"

namespace tovel::systems {
namespace {

using world::testing::ScriptedRand;

// The list's first n slots; the rest must be empty.
std::vector<std::int16_t> picked(const WalkerList& list) {
  // A gap is reported: {30, -1, 31} returns only 30 and fails on the slot that holds 31.
  std::vector<std::int16_t> out;
  std::size_t k = 0;
  for (; k < list.size() && list[k] >= 0; ++k) out.push_back(list[k]);
  for (; k < list.size(); ++k) EXPECT_EQ(list[k], -1) << "slot " << k << " after the picks";
  return out;
}

std::uint32_t draw_of(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// Thirteen shown leave 16 - 13 = 3 picks. The draw 0x80000000 has size 2147483648, which is 48
// modulo 50 and gives 78. In the wrapping row the second 51 finds 201 taken, goes back to 0 and
// passes 0, 1 and 2 to reach slot 3, character 33.
TEST(WalkerPick, PicksFromTheGenericCharactersThenTheCandidates) {
  const WalkerCandidates two{{{200, 1}, {201, 1}}, 0};
  const WalkerCandidates none_let_in{{{200, 0}, {201, 0}}, 0};
  struct Case {
    const char* name;
    std::int64_t shown;
    WalkerCandidates candidates;
    std::vector<std::uint32_t> draws;
    std::vector<std::int16_t> want;
  } kCases[] = {
      {"sixteen shown leave no walker", 16, two, {0}, {}},
      {"the shown and the kept-back fill the town", 10, {two.list, 6}, {0}, {}},
      {"more than sixteen shown pick none either", 40, two, {0}, {}},
      {"a negative count still picks at most sixteen", -30, {}, {0},
       {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45}},
      {"draw n gives character n + 30", 13, {}, {5, 7, 49}, {35, 37, 79}},
      {"a negative draw counts by its size", 13, {}, {draw_of(-7), 0x80000000u, draw_of(-50)}, {37, 78, 30}},
      // The first three keep to the generic fifty, however the slot after the last
      // taken one lies: a taken 49 wraps to 0, not on to the first candidate.
      {"the first three are generic even past a taken last slot", 13, two, {49, 49, 49}, {79, 30, 31}},
      {"the first three draws are taken modulo fifty", 13, two, {51, 100, 52}, {31, 30, 32}},
      {"the fourth may reach a candidate", 12, two, {1, 2, 3, 50}, {31, 32, 33, 200}},
      {"past the last candidate the search wraps to the first free generic slot", 11, two, {0, 1, 2, 51, 51},
       {30, 31, 32, 201, 33}},
      {"a taken candidate passes its draw on to the next free slot", 11, two, {0, 1, 2, 50, 50},
       {30, 31, 32, 200, 201}},
      {"a candidate the save does not let in is never picked", 11, none_let_in, {0, 1, 2, 50, 51},
       {30, 31, 32, 33, 34}},
      {"the first volume's pool is the fifty alone", 12, {}, {0, 1, 2, 53}, {30, 31, 32, 33}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedRand random(c.draws);
    const WalkerList list = pick_walkers(c.shown, c.candidates, random);
    EXPECT_EQ(picked(list), c.want);
    // Rows without a pick still script a draw, so this also shows that it stays unused.
    EXPECT_EQ(random.drawn(), c.want.size()) << "one draw a pick";
  }
}

TEST(WalkerPick, TheFreeSlotSearchStaysInItsRangeAndEndsWhenItIsFull) {
  // A nonzero byte marks a taken slot. From 1 the search passes 1 and 2 and stops at 3; from 4 it
  // passes 4 and 5 and wraps to 0.
  const std::vector<std::uint8_t> taken{0, 1, 1, 0, 1, 1};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> taken;
    std::size_t n, range;
    std::optional<std::size_t> want;
  } kCases[] = {
      {"a free slot is its own", taken, 3, 6, 3},
      {"a taken slot moves on to the next free one", taken, 1, 6, 3},
      {"past the end it wraps to 0", taken, 4, 6, 0},
      {"the range ends the search before the slots do", {1, 1, 0, 0}, 1, 2, std::nullopt},
      {"a full range answers none", {1, 1, 1}, 2, 3, std::nullopt},
      {"a range past the slots keeps to the slots", {1, 0}, 0, 9, 1},
      {"an empty range answers none", {0, 0}, 0, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(next_free_walker_slot(c.taken, c.n, c.range), c.want);
  }
}

TEST(WalkerPick, EveryPickIsADifferentCharacter) {
  // Sixteen draws of 7 start each search at slot 7, so the picks run from 37 to 52 without
  // wrapping.
  ScriptedRand random({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
  const WalkerList list = pick_walkers(0, {{{200, 1}, {201, 1}, {202, 0}}, 0}, random);
  std::vector<std::int16_t> ids = picked(list);
  ASSERT_EQ(ids.size(), kWalkerSlots);
  // adjacent_find compares neighbours only, so equal ids must be brought together first.
  std::ranges::sort(ids);
  EXPECT_EQ(std::ranges::adjacent_find(ids), ids.end());
  EXPECT_EQ(ids.front(), 37) << "the same draw walks on through the free slots";
}

}  // namespace
}  // namespace tovel::systems
