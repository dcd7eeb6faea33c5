/*
 * Pins down the pieces an area's encounters are built from: a bounded draw, two lookups, and the
 * placement of points and script entries. The lookups and draws are checked alone first. Script
 * entries are then run as whole lists against a fresh EntryArea, whose states count what was put
 * down. Random cases compare the generator as well as the answer, because later draws go on from
 * the state and count an earlier one leaves.
 */
#include "tovel/world/combat/encounters.h"

#include <vector>

#include <gtest/gtest.h>

#include "entry_kit.h"

namespace tovel::combat {
namespace {

using battle::testkit::EntryArea;
using battle::testkit::point;

// The seed whose next value would be 0xFFFFFFFE under the ordinary addend.
constexpr std::uint32_t kEdgeSeed = 0x2A467565u;

// The edge seed brings out a second addend: where 1021 would give 0xFFFFFFFE, the step lands two
// higher, on 0. One seed further adds another 109, and the ordinary addend wraps round to 107. A
// range of 0 must leave state and count alone, or an empty choice would shift the draws after it.
TEST(RngBelow, DrawsWithTheDungeonGeneratorAndAnswersZeroForNoRange) {
  struct Case {
    const char* name;
    Rng start;
    std::uint32_t n;
    std::uint32_t answer;
    Rng after;
  } kCases[] = {
      {"an ordinary draw", {13, 0}, 100, (13u * 109 + 1021) % 100, {13u * 109 + 1021, 1}},
      {"the other addend", {kEdgeSeed, 4}, 7, 0, {0, 5}},
      {"the ordinary addend wrapping past zero", {kEdgeSeed + 1, 0}, 1000, 107, {107, 1}},
      {"no range draws nothing", {13, 2}, 0, 0, {13, 2}},
  };
  // The case is copied because rng_below advances the generator it is given, and that same
  // generator is then compared with the expected one. The first row steps 13 to 13 * 109 + 1021 =
  // 2438, which below 100 answers 38.
  for (Case c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rng_below(c.start, c.n), c.answer);
    EXPECT_EQ(c.start, c.after);
  }
}

// Inside 8 to 10 the variant is the byte less 7; 7 and 11 hold the two edges at 0.
TEST(ModeVariant, ThePartyCallBytesEightToTenGiveOneToThree) {
  const std::pair<std::uint8_t, std::int32_t> kCases[] = {{0, 0}, {7, 0}, {8, 1}, {9, 2}, {10, 3}, {11, 0}, {255, 0}};
  for (auto [byte, variant] : kCases) EXPECT_EQ(mode_variant(byte), variant) << int(byte);
}

TEST(CharaMarker, SearchesFifteenThenFallsBackToTheSixteenth) {
  std::vector<battle::Marker> markers(17);
  for (std::size_t i = 0; i < markers.size(); ++i) {
    markers[i] = {point(float(i) * 100, 5), std::int32_t(i) + 20, std::uint32_t(i), 0, 0};
  }
  // This makes marker 3 an offset from the player: its own (300, 5) added to (1000, 2000) gives
  // (1300, 2005), at the player's height of 30.
  markers[3].relative_x = markers[3].relative_y = 9999;
  const ps2f::Vec4 player = point(1000, 2000, 30);
  struct Case {
    const char* name;
    std::size_t count;
    std::int16_t id;
    battle::MarkerPlace place;
  } kCases[] = {
      {"no marker asked", 17, -1, {point(0, 0), 0}},
      {"found among the first", 17, 21, {point(100, 5), 1}},
      {"a relative marker", 17, 23, {point(1300, 2005, 30), 3}},
      {"no match takes the sixteenth", 17, 99, {point(1500, 5), 15}},
      {"the sixteenth's own id", 17, 35, {point(1500, 5), 15}},
      {"the seventeenth is never looked at", 17, 36, {point(1500, 5), 15}},
      {"fifteen markers and no match", 15, 99, {ps2f::Vec4{0, 0, 0, 0}, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Ids run from 20, so 35 names the sixteenth marker and 36 the seventeenth. Both answer with
    // index 15, the second through the fallback. Cutting the span to fifteen takes the fallback
    // away, and the answer is then all zero.
    EXPECT_EQ(chara_marker(std::span(markers).first(c.count), c.id, player), c.place);
  }
}

TEST(EncounterPoints, EveryPointDrawsAndKindTwoTakesTheLowBits) {
  EntryArea a;
  a.cx.area_kind = 2;
  a.cx.ids = {0, 0, 31};
  a.cx.further = {4, 5};
  const std::array<std::int32_t, 4> types{40, 41, 42, 43};
  struct Case {
    std::uint8_t kind;
    std::uint32_t seed;
    std::int32_t type;
  } kCases[] = {
      {2, 13, 40 + std::int32_t((13u * 109 + 1021) & 3)},
      {2, 14, 40 + std::int32_t((14u * 109 + 1021) & 3)},
      {4, 13, 40},
      {5, 13, 41},
      {6, 13, 42},
      {7, 13, 43},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.kind));
    Rng rng{c.seed, 0};
    const auto p = point_placement({c.kind, point(600, 1200, 7)}, types, rng, a.cx);
    // Kinds 4 to 7 pick type kind - 4 without needing a random value, yet still use up a draw, so
    // a point's kind never shifts the points after it. For kind 2, seed 13 steps to 2438, whose
    // low two bits are 2, giving type 42.
    EXPECT_EQ(rng.count, 1u);
    EXPECT_EQ(p.kind, c.type);
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(p.position, point(600, 1200, 7));
    EXPECT_EQ(p.key, (std::array<std::int32_t, 4>{2, 31, 4, 5}));
    EXPECT_EQ((std::array{p.save_bit, p.group_mode, p.group_kind, p.group_size}),
              (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(p.cell, (std::array<std::int32_t, 2>{-1, -1}));
    EXPECT_EQ((std::pair{p.group_word, p.ground}), (std::pair{2, 0}));
  }
}

world::FileEntry script_item(std::int16_t w0, std::int16_t w1, std::int16_t w2, std::int16_t w3) {
  // The second word is unsigned in the record, and braces refuse the narrowing without a cast.
  return {w0, static_cast<std::uint16_t>(w1), w2, w3};
}

TEST(ScriptEntries, FoesCountsCirclesCharactersAndTheLastBoss) {
  struct Case {
    const char* name;
    std::vector<world::FileEntry> items, circles;
    std::size_t foes;
    std::size_t charas;
    std::optional<std::int32_t> boss;
  } kCases[] = {
      {"kind 5 of count 0 spawns one", {script_item(5, 12, -1, 0)}, {}, 1, 0, {}},
      {"kind 5 of count 3 spawns three", {script_item(5, 12, -1, 3)}, {}, 3, 0, {}},
      {"kind 6 of count -1 spawns none", {script_item(6, 12, -1, -1)}, {}, 0, 0, {}},
      {"two bosses, the second wins", {script_item(7, 4, -1, 0), script_item(7, 9, -1, 0)}, {}, 0, 0, 9},
      {"kinds 3 and 4 are characters", {script_item(3, 2, 0, 0), script_item(4, 3, -1, 0), script_item(8, 1, 0, 0)}, {}, 0, 2, {}},
      {"circles of w0 0 and 1 stand, 2 and -1 do not",
       {},
       {script_item(0, 12, -1, 1), script_item(1, 20, -1, 1), script_item(2, 12, -1, 1), script_item(-1, 12, -1, 1)},
       2,
       0,
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryArea a;
    a.chains = battle::EntryChains::make(a.cx);
    std::vector<battle::Marker> markers(2);
    markers[0] = {point(100, 200), 0, 0x3F000000u, 0, 0};
    std::vector<std::pair<world::FileEntry, battle::MarkerPlace>> charas;
    // The callback receives characters instead of having them put on the chains, which is why they
    // are counted apart from the states. The first character names marker 0 in its third word and
    // so gets that marker's place and heading word.
    const auto boss = place_script_entries(
        a.chains, a.cx, a.hooks, c.items, c.circles, markers, point(0, 0),
        [&](const world::FileEntry& e, const battle::MarkerPlace& at) { charas.emplace_back(e, at); });
    EXPECT_EQ(a.states.size(), c.foes);
    EXPECT_EQ(charas.size(), c.charas);
    EXPECT_EQ(boss, c.boss);
    if (!charas.empty()) {
      EXPECT_EQ(charas[0].second, (battle::MarkerPlace{point(100, 200), 0x3F000000u}));
    }
  }
}

}  // namespace
}  // namespace tovel::combat
