// What each system kind writes into its body's frame outputs, and the kinds whose step
// answers one phase alone.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

#include "support/boss_kit.h"
#include "tovel/battle/boss/duskel.h"
#include "tovel/battle/boss/systems.h"
#include "tovel/battle/boss/tessik/leaf.h"
#include "tovel/battle/boss/ulvareth/third.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/battle/boss/zenthra/mobble.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace boss_prepare_test {
namespace {

using testkit::BossFight;
using testkit::kBossSlot;
using testkit::pt;

// Reaches into the first system alone, which is enough because the table gives each body a single
// kind. The systems must be in place before this is called. The reference points into the body and
// ends with its systems.
template <class State>
State& owned(Boss& body) {
  auto* s = dynamic_cast<State*>(body.systems.at(0).second.owned.get());
  if (s == nullptr) ADD_FAILURE() << "the kind's state";
  return *s;
}

// Turns the matrix into the form in which the body's output keeps it, so the two can be compared
// byte for byte.
std::array<std::uint8_t, 64> matrix_bytes(const ps2f::Mat4& m) {
  std::array<std::uint8_t, 64> out{};
  std::memcpy(out.data(), &m, 64);
  return out;
}

// Each row goes through the same order: the body gets one system, arrange sets the part or the
// system's state, begin_frame writes the outputs and check reads them. An arrange that ran after
// begin_frame would have no effect on what is checked.
TEST(BossPrepare, EachKindWritesItsShareOfTheFrameOutputs) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::function<void(Boss&)> arrange;
    std::function<void(const Boss&, BossFight&)> check;
  } kCases[] = {
      {"kind 0 shows its clip, at frame 0 before it plays", 0, [](Boss&) {},
       [](const Boss& b, BossFight&) {
         EXPECT_EQ(b.motion_shown, 1u);
         EXPECT_EQ(b.motion_frame, 0u);
       }},
      {"kind 1 outside act 3: the sword in mode 1", 1, [](Boss& b) { b.part.act = 2; },
       [](const Boss& b, BossFight&) {
         ASSERT_EQ(b.requests.size(), 3u);
         EXPECT_EQ(b.requests[0], (FrameRequest{"OBJ_ex11swd", {1}}));
         EXPECT_EQ(b.requests[1].name, "DMY_xdummy_w01");
         EXPECT_EQ(b.requests[2].name, "DMY_xdummy_w02");
       }},
      {"kind 1 in act 3: mode 2", 1, [](Boss& b) { b.part.act = 3; },
       [](const Boss& b, BossFight&) { EXPECT_EQ(b.requests.at(0).words, std::vector<std::uint32_t>{2}); }},
      {"kind 1 stopped in act 3: mode 1", 1,
       [](Boss& b) {
         // Act 3 alone would give mode 2, as the row above shows; the hold brings it back to 1.
         b.part.act = 3;
         b.part.hold = 1;
       },
       [](const Boss& b, BossFight&) { EXPECT_EQ(b.requests.at(0).words, std::vector<std::uint32_t>{1}); }},
      {"kind 3 hides the placement", 3, [](Boss& b) { b.part.shown = 1; },
       [](const Boss& b, BossFight&) {
         // The part is shown, yet the output is not. The position is still written from the boss's
         // slot, so hiding touches one field and not the placement.
         EXPECT_EQ(b.output.shown, 0);
         EXPECT_EQ(b.output.position, pt(5, 6));
       }},
      {"kind 4 lists the brothers' slots", 4,
       [](Boss& b) { owned<duskel::BrothersState>(b).brothers.slots = {1, 2}; },
       [](const Boss& b, BossFight&) { EXPECT_EQ(b.sub_bodies, (std::vector<Slot>{1, 2})); }},
      {"kind 5 places Hask in act 3's step 2", 5,
       [](Boss& b) {
         b.part.act = 3;
         b.part.act_timer = 2;
         // Hidden on purpose: the output must come out shown all the same, so the value cannot
         // have been passed through from the part.
         b.part.shown = 0;
         auto& hask = owned<duskel::HaskState>(b);
         hask.position = pt(40, 50, 6);
         // Given as float bits. The heading goes into the z of the output's rotation, with w at
         // 1.0.
         hask.heading = 0x3F000000u;
       },
       [](const Boss& b, BossFight&) {
         EXPECT_EQ(b.output.position, pt(40, 50, 6));
         EXPECT_EQ(b.output.rotation, (ps2f::Vec4{0, 0, 0x3F000000u, ps2f::kOne}));
         EXPECT_EQ(b.output.shown, 1);
         EXPECT_FALSE(b.output.record);
       }},
      {"kind 5 counting frames of step 2 leaves the placement", 5,
       [](Boss& b) {
         b.part.act = 3;
         // The low half is 2 as in the row above, but the upper half is not 0. The step is matched
         // on the whole word, so Hask's place is not used and the output keeps the slot's (5, 6).
         b.part.act_timer = 0x10002;
         owned<duskel::HaskState>(b).position = pt(40, 50, 6);
       },
       [](const Boss& b, BossFight&) { EXPECT_EQ(b.output.position, pt(5, 6)); }},
      {"kind 5 in another act leaves the placement", 5,
       [](Boss& b) {
         b.part.act = 4;
         b.part.act_timer = 2;
         owned<duskel::HaskState>(b).position = pt(40, 50, 6);
       },
       [](const Boss& b, BossFight&) { EXPECT_EQ(b.output.position, pt(5, 6)); }},
      {"kind 7 in act 8", 7, [](Boss& b) { b.part.act = 8; },
       [](const Boss& b, BossFight&) { EXPECT_EQ(b.act_eight, 1); }},
      {"kind 7 in act 7", 7, [](Boss& b) { b.part.act = 7; },
       [](const Boss& b, BossFight&) { EXPECT_EQ(b.act_eight, 0); }},
      {"kind 11 marks the leaf's saved place", 11,
       [](Boss& b) { owned<tessik::LeafState>(b).saved_position = pt(7, 8, 9); },
       [](const Boss& b, BossFight&) {
         EXPECT_EQ(b.markers, (std::vector<BossMarker>{{8, kBossSlot, pt(7, 8, 9)}}));
       }},
      {"kind 15 lists the core's slot", 15, [](Boss& b) { owned<zenthra::CoreHolder>(b).slot = 2; },
       [](const Boss& b, BossFight&) { EXPECT_EQ(b.sub_bodies, std::vector<Slot>{2}); }},
      {"kind 24 lists its sixteen small eyes, then its three great ones, from their slots", 24,
       [](Boss& b) {
         auto& form = owned<ulvareth::third::ThirdForm>(b);
         // Gives the small eyes slots 10 to 25, clear of the great ones at 40 to 42, so that a
         // wrong order or a missing eye shows in the list.
         for (std::size_t i = 0; i < form.small_slots.size(); ++i) form.small_slots[i] = 10 + i;
         form.great_slots = {40, 41, 42};
         // Outside phases 11 and 12 the eyes stand in their slots; the lent sets are empty.
         EXPECT_TRUE(form.small_eyes.entries.empty() && form.great_eyes.entries.empty());
       },
       [](const Boss& b, BossFight&) {
         std::vector<Slot> slots;
         for (Slot s = 10; s < 26; ++s) slots.push_back(s);
         slots.insert(slots.end(), {40, 41, 42});
         EXPECT_EQ(b.sub_bodies, slots);
       }},
      {"kind 26 places the root half as large again", 26, [](Boss& b) { b.part.rotation = pt(0, 0, 0.5f); },
       [](const Boss& b, BossFight& f) {
         // The record is optional and most be there before it is read below; the ASSERT stops the
         // check otherwise.
         ASSERT_TRUE(b.output.record);
         const auto scaled = frame::placement_matrix(2, std::bit_cast<std::uint32_t>(1.5f), f.boss().pos,
                                                     pt(0, 0, 0.5f));
         const auto plain = frame::placement_matrix(2, ps2f::kOne, f.boss().pos, pt(0, 0, 0.5f));
         EXPECT_EQ(*b.output.record, matrix_bytes(scaled));
         // Shows that the scale changes the bytes at all; without it, a placement that ignored the
         // 1.5 could pass unnoticed.
         EXPECT_NE(*b.output.record, matrix_bytes(plain));
       }},
      {"kind 30 marks the Mobble's effect point", 30,
       [](Boss& b) { owned<zenthra::MobbleState>(b).effect_point = pt(1, 2, 230); },
       [](const Boss& b, BossFight&) {
         EXPECT_EQ(b.markers, (std::vector<BossMarker>{{4, kBossSlot, pt(1, 2, 230)}}));
         EXPECT_EQ(b.output.position, pt(5, 6));
       }},
      {"kind 19 only places the body", 19, [](Boss&) {},
       [](const Boss& b, BossFight&) {
         EXPECT_TRUE(b.sub_bodies.empty());
         EXPECT_TRUE(b.markers.empty());
         EXPECT_FALSE(b.output.record);
         EXPECT_EQ(b.output.shown, 1);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    // The place that the rows leaving the placement alone expect to read back.
    f.boss().pos = pt(5, 6);
    Boss& body = f.body;
    const std::uint8_t kinds[] = {c.kind};
    body.systems = systems::from_kinds(kinds);
    // Set before arrange, so a row can still hide the part.
    body.part.shown = 1;
    c.arrange(body);
    body.begin_frame(f.ctx);
    c.check(body, f);
  }
}

TEST(BossPrepare, TheMarkersGoAtTheNextFrame) {
  BossFight f;
  const std::uint8_t kinds[] = {11};
  f.body.systems = systems::from_kinds(kinds);
  f.body.begin_frame(f.ctx);
  ASSERT_EQ(f.body.markers.size(), 1u);
  // With no system left, nothing can write a marker in the next frame. An empty list therefore
  // proves that begin_frame clears the old ones itself.
  f.body.systems.clear();
  f.body.begin_frame(f.ctx);
  EXPECT_TRUE(f.body.markers.empty());
}

// Steps one system by hand, outside a body's own run. The system is moved out and the list
// cleared, so the step gets an empty list of others and does not meet its own emptied entry there.
// The part and its pool are those of the fight's body, where the tests look for the effect.
void step_kind(std::uint8_t kind, std::uint8_t phase, BossFight& f) {
  const std::uint8_t kinds[] = {kind};
  BossSystems list = systems::from_kinds(kinds);
  BossSystem system = std::move(list[0].second);
  list.clear();
  system.ops->step(system, phase, f.body.part, list, f.ctx);
}

// The pool holds one dead object and one living one. On phase 0 the pass frees the dead one; on
// the other phases the pool must equal the copy taken before the step.
TEST(BossDispatch, TheCuePassRunsOnPhaseZeroAlone) {
  for (const std::uint8_t phase : {0, 1, 3, 9}) {
    SCOPED_TRACE(static_cast<int>(phase));
    BossFight f;
    ObjectPool& pool = f.body.part.pool;
    const std::int32_t dead = pool.spawn_at(f.ctx, PoolBlueprint::of_type(11), pt(0, 0), {});
    (void)pool.spawn_at(f.ctx, PoolBlueprint::of_type(11), pt(1, 0), {});
    pool.at(static_cast<std::size_t>(dead)).alive = 0;
    // A copy keeps its entries when the pool is written to later, so it can stand for the pool as
    // it was.
    const ObjectPool before = pool;
    step_kind(10, phase, f);
    if (phase == 0) {
      EXPECT_EQ(pool.at(static_cast<std::size_t>(dead)).kind, kPoolFree) << "the dead object is freed";
      EXPECT_NE(pool, before);
    } else {
      EXPECT_EQ(pool, before) << "the pool is left untouched";
    }
  }
}

// The others a step is handed are the body's own list, not a borrowed view: the
// projectiles' pass reads Quillan's state where it stands, and the body keeps it.
TEST(BossDispatch, TheProjectilePassReadsQuillansStateWhereItStandsOnPhaseZeroAlone) {
  for (const std::uint8_t phase : {0, 1, 9}) {
    SCOPED_TRACE(static_cast<int>(phase));
    BossFight f;
    f.body.systems = systems::from_kinds(std::vector<std::uint8_t>{0, 21, 20, 19});
    // The copy is compared by value after the run, so a system that was moved, reordered or
    // changed in its state would show.
    const BossSystems before = f.body.systems;
    const std::vector<BossStep> steps{{11, 21, phase, nullptr, 0}};
    systems::run_steps(f.body, steps, f.ctx);
    ASSERT_EQ(f.body.systems.size(), 4u);
    EXPECT_EQ(f.body.systems, before) << "every system stays in its place with its state";
    EXPECT_TRUE(f.body.systems[3].second.owned) << "Quillan's state is not taken";
  }
}

// A lock of 2 or a busy part stops the reaction on phase 9, while a lock of 3 does not. Hit state
// 21 goes through both, but not on phase 8: the phase is a condition of its own.
TEST(BossDispatch, AMobbleReactsOnPhaseNineWhenFreeOrUnderTheBreakingHit) {
  struct Case {
    const char* name;
    std::uint8_t phase;
    std::uint16_t affect;
    std::uint8_t lock, busy;
    bool reacts;
  } kCases[] = {
      {"phase 9, free", 9, 5, 0, 0, true},
      {"phase 9 under an act lock of 2", 9, 5, 2, 0, false},
      {"phase 9 while busy", 9, 5, 0, 1, false},
      {"phase 9, lock 3", 9, 5, 3, 0, true},
      {"hit state 21 under the lock and busy", 9, 21, 2, 1, true},
      {"phase 0", 0, 5, 0, 0, false},
      {"phase 8", 8, 21, 0, 0, false},
      {"phase 12", 12, 5, 0, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    f.boss().affect_kind = c.affect;
    // Starts at 1000 so that the cut to 100 made under hit state 21 can be told apart.
    f.boss().max_hp = 1000;
    f.body.part.act_lock = c.lock;
    // The rows' busy flag is the part's defeated field.
    f.body.part.defeated = c.busy;
    f.body.part.stun = 0;
    step_kind(30, c.phase, f);
    // The reaction shows in a different place for each hit state: 21 lowers the maximum HP, the
    // other one used here sets the stun to 1. Looking at the wrong field would report no reaction.
    const bool reacted = c.affect == 21 ? f.boss().max_hp == 100 : f.body.part.stun == 1;
    EXPECT_EQ(reacted, c.reacts);
  }
}

}  // namespace
}  // namespace boss_prepare_test
}  // namespace tovel::battle
