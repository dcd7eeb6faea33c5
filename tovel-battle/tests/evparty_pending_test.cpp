/*
 * Checks run_pending, which holds the foes named by a request. HeldFoes builds one scene whose
 * foes differ in side, id, chain and state, and keeps everything the call works on, so a test
 * changes a field or two and runs frames. The request is passed by reference and carries its
 * progress: an unarmed one is only armed in its first frame, and an armed one sets event_mark on
 * the matching foes. Held foes of id 130 that have a state can also be turned to the player.
 */
#include "tovel/battle/evparty/pending.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "support/battle_kit.h"
#include "support/float_bits.h"
#include "tovel/battle/enemy_motion.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::evparty {
namespace {

using testkit::f32;

// The player in slot 0 at (0, -500); foes, each at (100 s, 0):
//   1 side 5 id 40 in the first chain    2 side 6 id 40 in the first chain
//   3 side 5 id 40 outside the chains    4 side 5 id 41 in the first chain
//   5 side 5 id 130 in the first chain   6 side 5 id 130 in the first chain, no state
//   7 side 7 id 40 (a boss; no chain)
struct HeldFoes {
  Tables tables = testkit::tables();
  Scene scene;
  EntryChains chains;
  std::vector<EnemyState> states;
  std::optional<Slot> player = Slot{0};
  RunCx cx;
  testkit::ScriptedRand rand{{}};
  Notes notes;

  HeldFoes() {
    testkit::SceneBuilder b;
    b.member(testkit::sample_param(1));
    b.last().head().flags = 0x01;
    // Each flag word is the bit of its side number: 1 << 5 = 0x20 is side 5, 0x40 side 6 and 0x80
    // side 7. Foes are built in this order, so they take slots 1 to 7.
    constexpr std::array<std::pair<std::uint32_t, std::int16_t>, 7> kFoes{
        {{0x20, 40}, {0x40, 40}, {0x20, 40}, {0x20, 41}, {0x20, 130}, {0x20, 130}, {0x80, 40}}};
    for (const auto& [side, id] : kFoes) {
      b.foe(testkit::sample_foe(side));
      b.last().head().char_id = id;
    }
    scene = b.build();
    for (Slot s = 0; s < scene.slot_count(); ++s) scene.at(s).pos = {f32(100.0f * static_cast<float>(s)), 0, 0, ps2f::kOne};
    // Must follow the loop, which has just put slot 0 at the origin with the others spaced out
    // from it.
    scene.at(0).pos = {0, f32(-500.0f), 0, ps2f::kOne};
    chains.cover(7);
    for (const Slot s : {1, 2, 4, 5, 6}) chains.link(EntryChains::kFoes, s);
    states.resize(scene.slot_count());
    // Stops at 5 so that slot 6 keeps an empty state. The values differ from the 0 tilt and scale
    // of one that a turn writes, so a turn cannot go unnoticed.
    for (Slot s = 1; s <= 5; ++s) {
      states[s].tag = 0;
      states[s].tilt = {f32(0.5f), f32(0.25f)};
      states[s].heading = f32(1.0f);
      states[s].scale = f32(2.0f);
    }
  }

  void frame(std::optional<FoeRequest>& pending) {
    run_pending(pending, tables, scene, chains, states, player, cx, rand, notes);
  }
  std::vector<Slot> marked() const {
    std::vector<Slot> out;
    for (Slot s = 0; s < scene.slot_count(); ++s)
      if (scene.at(s).event_mark != 0) out.push_back(s);
    return out;
  }
};

TEST(EvpartyPending, ARequestIsArmedOnItsFirstFrameAndHoldsItsFoesFromTheSecond) {
  struct Case {
    const char* name;
    FoeRequest request;
    // A request of side 7 looks here and not in the chains: the first word must not be 0 and the
    // second must equal the requested id, so {1, 40} holds slot 7 and {1, 41} nothing.
    std::optional<BossWords> boss;
    std::vector<Slot> held;
  } kCases[] = {
      {"side 5: the first chain's foes of that side and id", {5, 40, 0}, std::nullopt, {1}},
      {"side 6", {6, 40, 0}, std::nullopt, {2}},
      {"an id no foe of the chain has", {5, 99, 0}, std::nullopt, {}},
      {"the boss named by the running encounter", {7, 40, 0}, BossWords{1, 40}, {7}},
      {"an encounter whose second word is 0", {7, 40, 0}, BossWords{0, 40}, {}},
      {"an encounter naming another boss", {7, 40, 0}, BossWords{1, 41}, {}},
      {"no encounter", {7, 40, 0}, std::nullopt, {}},
      {"a kind that names no foes", {4, 40, 0}, std::nullopt, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeldFoes f;
    f.cx.boss = c.boss;
    std::optional<FoeRequest> pending = c.request;
    f.frame(pending);
    EXPECT_EQ(pending->armed, 1);
    EXPECT_TRUE(f.marked().empty()) << "nothing is held in the frame the request was set";
    f.frame(pending);
    EXPECT_EQ(f.marked(), c.held);
    EXPECT_TRUE(f.notes.empty()) << "a mark says nothing to world combat";
    // The request is not used up by holding its foes; it stays pending and armed after the frame.
    EXPECT_EQ(pending->armed, 1);
  }
}

TEST(EvpartyPending, NothingPendingChangesNothing) {
  HeldFoes f;
  // Set so that the missing request is the only reason for foe 5 not to turn. Two frames are run
  // because a request acts only in its second.
  f.cx.face_player = true;
  std::optional<FoeRequest> none;
  for (int n = 0; n < 2; ++n) f.frame(none);
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(f.marked().empty());
  EXPECT_EQ(f.states[5].heading, f32(1.0f));
  EXPECT_TRUE(f.notes.empty());
}

TEST(EvpartyPending, HeldFoesOf130TurnUprightTowardThePlayerOnlyWhenWorldCombatAsks) {
  struct Case {
    const char* name;
    bool flag;
    std::optional<Slot> player;
    bool turned;
  } kCases[] = {
      {"the flag set", true, Slot{0}, true},
      {"the flag clear", false, Slot{0}, false},
      {"no player", true, std::nullopt, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeldFoes f;
    f.cx.face_player = c.flag;
    f.player = c.player;
    // Handed over already armed, so a single frame marks the foes.
    std::optional<FoeRequest> pending = FoeRequest{5, 130, 1};
    f.frame(pending);
    EXPECT_EQ(f.marked(), (std::vector<Slot>{5, 6}));
    const EnemyState& s = f.states[5];
    if (c.turned) {
      EXPECT_EQ(s.tilt, (std::array<std::uint32_t, 2>{0, 0}));
      EXPECT_EQ(s.heading, heading(f.scene.at(5).pos, f.scene.at(0).pos));
      EXPECT_EQ(s.scale, ps2f::kOne);
    } else {
      EXPECT_EQ(s.heading, f32(1.0f));
      EXPECT_EQ(s.scale, f32(2.0f));
    }
    EXPECT_EQ(f.states[6].tag, EnemyState::kEmpty) << "a foe without a state is marked and not turned";
    EXPECT_EQ(f.states[6].heading, 0u);
    EXPECT_EQ(f.states[1].heading, f32(1.0f)) << "other foes keep their facing";
  }
}

}  // namespace
}  // namespace tovel::battle::evparty
