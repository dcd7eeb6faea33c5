#include "tovel/world/support.h"

#include <gtest/gtest.h>

#include "support/combat_fakes.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

TEST(Support, EntryAtAnswersCopiesInsideTheList) {
  const std::vector<FileEntry> entries = {{.kind = 1}, {.kind = 2}};
  const EntryAt<FileEntry> at{entries};
  EXPECT_EQ(at(-1), std::nullopt);
  EXPECT_EQ(at(1)->kind, 2);
  EXPECT_EQ(at(2), std::nullopt);
}

TEST(Support, ObjectPositionNeedsFlag16ForIds29And158And8Otherwise) {
  const std::vector<ListedObject> objects = {
      {8, 29, {1, 0, 0, 0}}, {16, 29, {2, 0, 0, 0}}, {16, 30, {3, 0, 0, 0}}, {8, 30, {4, 0, 0, 0}},
      {16, 158, {5, 0, 0, 0}}};
  const ObjectPositionOf of{[&](std::int32_t) { return std::span<const ListedObject>(objects); }};
  struct Case {
    std::int32_t id;
    std::optional<ps2f::Vec4> at;
  } kCases[] = {{29, ps2f::Vec4{2, 0, 0, 0}}, {30, ps2f::Vec4{4, 0, 0, 0}}, {158, ps2f::Vec4{5, 0, 0, 0}},
                {31, std::nullopt}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(of(3, c.id), c.at);
  }
  EXPECT_EQ(ObjectPositionOf{}(3, 29), std::nullopt);
}

TEST(Support, NextRandomIsTheWorldsGenerator) {
  std::uint64_t state = 0;
  const NextRandom next{&state};
  EXPECT_EQ(next(), 0u);
  EXPECT_EQ(state, 1u);
  Lcg64 world{0};
  std::uint64_t again = 0;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(world.next(), lcg64_next(again));
  EXPECT_EQ(world.state, again);
}

TEST(Support, WorldValueAndMemberRecordAskTheWorld) {
  WorldState world;
  world.combat.entry_chains.chains[0].head = 0;
  world.combat.enemy_states.resize(1);
  world.combat.enemy_states[0].tag = 0;
  world.combat.enemy_states[0].placement.cell = {3, 4};
  world.combat.members[2] = {5};
  EXPECT_FALSE(WorldValueOf{&world}({3, 4}));
  EXPECT_TRUE(WorldValueOf{&world}({4, 3}));
  EXPECT_EQ(MemberRecordOf{&world}(2)->flag, 5);
  EXPECT_EQ(MemberRecordOf{&world}(1), std::nullopt);
}

TEST(Support, ReferencePositions) {
  WorldState world;
  auto& scene = world.combat.scene;
  scene.slots.resize(2);
  scene.slots.push_back(battle::Chara::new_foe({.head = {.flags = 0x40, .char_id = 44}}));
  scene.slots[0].pos = {1, 0, 0, 0};
  scene.slots[1].pos = {2, 0, 0, 0};
  scene.slots[2].pos = {3, 0, 0, 0};
  scene.foes = {2};
  world.combat.pairs = {{0, 0}, {12, 1}};
  world.combat.party.members = {0, 1, std::nullopt};
  world.party.cast_entries.entries[1] = {12, 0, 0};
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int16_t id;
    std::optional<std::uint32_t> x;
  } kCases[] = {
      {"a registered character", 2, 12, 2}, {"an unregistered id", 2, 13, std::nullopt},
      {"the party's second place", 2, -1, 2}, {"an absent third place", 2, -2, std::nullopt},
      {"a foe by id", 5, 44, 3}, {"a foe of another id", 6, 45, std::nullopt}, {"kind 7", 7, 0, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto p = reference_position(c.kind, c.id, world, {});
    EXPECT_EQ(p.has_value(), c.x.has_value());
    if (p && c.x) {
      EXPECT_EQ(p->x, *c.x);
    }
  }
}

TEST(Support, NotifyPartyPostsToTheOtherMembersOfAFullParty) {
  WorldState world;
  auto ops = std::make_shared<testing::RecordingCombatOps>();
  world.combat.ops = ops;
  world.combat.pairs = {{0, 0}, {5, 1}, {6, 2}};
  world.combat.party = {{0, 1, 2}, {0, 5, 6}, 3};
  EXPECT_TRUE(notify_party(world, 5, 0));
  EXPECT_FALSE(notify_party(world, 9, 0));
  world.combat.party.count = 2;
  EXPECT_FALSE(notify_party(world, 5, 0));
}

TEST(Support, SamePieceValues) {
  struct Case {
    const char* name;
    PieceValue a, b;
    bool same;
  } kCases[] = {
      {"tag 0", {0, 1, 2, 3}, {0, 4, 5, 6}, true},
      {"different tags", {4, 1, 0, 9}, {5, 1, 0, 9}, false},
      {"tag 4: byte and value", {4, 1, 7, 9}, {4, 1, 8, 9}, true},
      {"tag 4: another value", {4, 1, 0, 9}, {4, 1, 0, 8}, false},
      {"tag 5: the value alone", {5, 1, 0, 9}, {5, 2, 0, 9}, true},
      {"tag 10: both bytes", {10, 1, 2, 0}, {10, 1, 3, 0}, false},
      {"tag 3: the first byte", {3, 1, 2, 0}, {3, 1, 3, 7}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(same_piece_event(c.a, c.b), c.same);
  }
}

// The pieces' generator, stepped by hand.
std::uint32_t step(std::uint32_t& x) {
  x = Rng::step(x);
  return x;
}

TEST(SernIvel, NineteenPiecesOverAHundredEvents) {
  SernIvelPieces system;
  system.frame_count = 12;
  for (std::size_t i = 0; i < SernIvelPieces::kPieces; ++i) {
    system.pieces[i].countdown = static_cast<std::int32_t>(i % 3);
    system.pieces[i].frame_countdown = 1 + static_cast<std::int32_t>(i % 2);
    system.pieces[i].frame = static_cast<std::int16_t>(i % 12);
    system.pieces[i].position = {static_cast<std::uint32_t>(i), 0, 0, 0};
  }
  Rng rng{7, 0};
  std::vector<PieceDraw> draws;

  // The first event, worked by hand: countdowns of 1 and 2 show their frame; a countdown
  // of 0 draws a random frame; a frame countdown that runs out draws the next timings.
  sern_ivel_pieces(system, rng, 0, true, draws);
  ASSERT_EQ(draws.size(), 19u);
  std::uint32_t x = 7, draws_made = 0;
  for (std::size_t i = 0; i < 19; ++i) {
    SCOPED_TRACE(i);
    std::int16_t frame;
    if (i % 3 != 0) {
      frame = static_cast<std::int16_t>(i % 12);
    } else {
      frame = static_cast<std::int16_t>(step(x) % 12);
      ++draws_made;
      if (i % 2 == 0) {  // a frame countdown of 1 runs out
        step(x);
        step(x);
        draws_made += 2;
      }
    }
    EXPECT_EQ(draws[i], (PieceDraw{frame, static_cast<std::uint32_t>(i), {static_cast<std::uint32_t>(i), 0, 0, 0}}));
  }
  EXPECT_EQ(rng.seed, x);
  EXPECT_EQ(rng.count, draws_made);
  // A piece whose countdown was 1 now draws a random frame; one of 2 shows its next frame.
  EXPECT_EQ(system.pieces[1].countdown, 0);
  EXPECT_EQ(system.pieces[2].countdown, 1);
  EXPECT_EQ(system.pieces[2].frame, 3);

  for (int e = 1; e < 100; ++e) sern_ivel_pieces(system, rng, 0, true, draws);
  EXPECT_EQ(draws.size(), 19u * 100u);
  for (const PieceDraw& d : draws) {
    EXPECT_GE(d.frame, 0);
    EXPECT_LT(d.frame, 12);
  }
  // Other events and a still town draw nothing.
  sern_ivel_pieces(system, rng, 3, true, draws);
  sern_ivel_pieces(system, rng, 0, false, draws);
  EXPECT_EQ(draws.size(), 19u * 100u);
}

TEST(SernIvel, NoFramesDrawsNothingAndDividesByNothing) {
  SernIvelPieces system;
  Rng rng{1, 0};
  std::vector<PieceDraw> draws;
  sern_ivel_pieces(system, rng, 0, true, draws);
  sern_ivel_pieces(system, rng, 0, true, draws);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(rng.count, 0u);
  EXPECT_TRUE(system.warned);
}

}  // namespace
}  // namespace tovel::world
