// Ulvareth's first form on the small field: its set-up with eight seeds, the idle without
// a target, the hop triangle, the walk at the arena's edge, the throw with every seed out,
// the staged attack's quake, the killing blow and the form change that waits for the
// player's slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <variant>

#include "first_battle.h"
#include "first_fight.h"
#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/boss/ulvareth/seed.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/enemy_ai/shared.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::FirstFight;
using testkit::pt;

template <class T>
std::size_t first_count(const Commands& commands) {
  std::size_t n = 0;
  for (const BattleCommand& c : commands) n += std::holds_alternative<T>(c) ? 1 : 0;
  return n;
}
// Looks only at cues sent with CueAt. A sound sent through another command, such as the CueAtByte
// counted in the long fight, is not found here.
bool cues(const Commands& commands, std::int32_t cue) {
  for (const BattleCommand& c : commands) {
    if (const auto* a = std::get_if<cmd::CueAt>(&c); a != nullptr && a->cue == cue) return true;
  }
  return false;
}

TEST(UlvarethFirst, TheSetUpLeavesEightDormantSeedsInTheirSlotsAndTakesItsFirstCode) {
  FirstFight f({1, -1});
  ASSERT_EQ(f.form().seed_slots.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.seed_part(i).hold, 1) << "dormant";
    EXPECT_EQ(f.seed_state(i).index, static_cast<std::int32_t>(i));
    EXPECT_EQ(f.seed_state(i).owner, testkit::kBossSlot);
    EXPECT_EQ(f.scene.at(f.seed_slot(i)).max_hp, 40);
  }
  EXPECT_TRUE(f.form().seeds.entries.empty()) << "given back after the set-up";
  EXPECT_EQ(f.part().act, 6) << "code 1 is the hop attack";
  // Coordinates are held as the bit patterns of floats, so these comparisons are exact, down to
  // the sign of a zero.
  EXPECT_EQ(f.boss().pos.y, f32(0.0f)) << "500.0 nearer than the spawn point";
  EXPECT_EQ(f.boss().pos.z, f32(10.0f));
  // The frame lends the seeds and gives them back.
  f.frame();
  EXPECT_TRUE(f.form().seeds.entries.empty());
  // The loan must end with a body in each seed's slot, not just with an empty list.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(static_cast<bool>(f.scene.at(f.seed_slot(i)).foe()->boss));
}

TEST(UlvarethFirst, WithoutATargetEveryActFallsBackToAThirtyFrameIdleAndWithThePartyDownItNeverEnds) {
  struct Case {
    const char* name;
    bool party_down;
    bool idles_for_good;
  } kCases[] = {{"nobody targetable", false, false}, {"the whole party down", true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FirstFight f({1, -1});
    // Delisting takes the members out of the boss's choice without bringing them down; the second
    // row brings them down as well, and only that makes the idle endless.
    for (Slot m = 0; m < 3; ++m) f.scene.delist(m);
    if (c.party_down) f.party_down();
    f.frame();
    EXPECT_EQ(f.part().act, 0);
    EXPECT_EQ(f.part().wait, c.idles_for_good ? -1 : 30);
    // Forty frames outlast the 30-frame idle, so the boss has looked for a target again and found
    // none.
    f.frames(40);
    EXPECT_EQ(f.part().act, 0) << "still no target";
    for (Slot m = 0; m < 3; ++m) f.scene.enlist(m);
    // Again longer than one idle. The 30-frame wait runs out and the hop starts, while a wait of
    // -1 never runs out, even with targets back in the scene.
    f.frames(40);
    if (c.idles_for_good) {
      EXPECT_EQ(f.part().act, 0);
    } else {
      EXPECT_EQ(f.part().act, 6) << "a target again: the hop resumes";
    }
  }
}

TEST(UlvarethFirst, AHopTriangleClosesWhereItBeganEvenAtTheArenaEdge) {
  struct Case {
    const char* name;
    float x, y;
  } kCases[] = {{"in the middle", 0.0f, 500.0f}, {"at the arena's edge", 2400.0f, 2900.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // After the hop comes a wait of 600 frames, so act 6 cannot start a second time and the loop
    // below sees one triangle.
    FirstFight f({1, 2, 600, -1});
    // The boss starts 500 below the row's y, which puts it at (0, 0) in the first row and at
    // (2400, 2400) in the second.
    f.boss().pos = f.boss().center = pt(c.x, c.y - 500.0f, 10.0f);
    f.frame();
    ASSERT_TRUE(cues(f.ctx.commands, 228)) << "the hop opens with its sound";
    std::vector<ps2f::Vec4> landings, planned;
    std::size_t waves = 0;
    for (int i = 0; i < 400 && f.part().act == 6; ++i) {
      // The step and the planned end are read before the frame, because the frame that lands may
      // already set up the next hop.
      const std::uint16_t step = f.part().act_step();
      const ps2f::Vec4 end = f.form().hop_end;
      f.ctx.commands.clear();
      f.frame();
      // Each of the three hops owns one step, so a landing is the change from 2 to 3, 3 to 4 or 4
      // to 5.
      if (step >= 2 && step <= 4 && f.part().act_step() == step + 1) {
        landings.push_back(f.boss().pos);
        planned.push_back(end);
      }
      for (const BattleCommand& cm : f.ctx.commands) {
        if (const auto* o = std::get_if<cmd::ObjectSpawned>(&cm); o != nullptr && o->description[0] == 25) ++waves;
      }
    }
    ASSERT_EQ(landings.size(), 3u);
    EXPECT_EQ(waves, 3u) << "a shock wave at every landing";
    const auto gap = [](const ps2f::Vec4& a, const ps2f::Vec4& b) {
      // The stored bits are turned back into floats for the arithmetic. Height is left out, so the
      // gap is the distance along the ground.
      const float dx = std::bit_cast<float>(a.x) - std::bit_cast<float>(b.x);
      const float dy = std::bit_cast<float>(a.y) - std::bit_cast<float>(b.y);
      return std::sqrt(dx * dx + dy * dy);
    };
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      // Twenty-five steps of 0.04 fall a hair short of 1.0, so the hop lands one step
      // past its planned end, some 62.5 further on along the curve's last stretch.
      EXPECT_NEAR(gap(landings[k], planned[k]), 62.5f, 1.0f);
      if (k > 0) {
        // This fits a planned leg of 1000 with the 62.5 overrun added, so the legs stay equally
        // long, at the arena's edge too.
        EXPECT_NEAR(gap(landings[k], landings[k - 1]), 1062.5f, 2.0f);
      }
    }
    // The overruns keep the third landing from meeting the start exactly, which is why 150 is
    // allowed.
    EXPECT_LT(gap(landings[2], pt(c.x, c.y - 500.0f)), 150.0f) << "the triangle closes near where it began";
    EXPECT_EQ(f.part().act, 0) << "the pattern resumed";
  }
}

TEST(UlvarethFirst, OnlyTheWalkTurnsBackAtTheArenaEdge) {
  struct Case {
    const char* name;
    float x;
    bool back;
  } kCases[] = {{"inside", 0.0f, false}, {"past the edge", 2600.0f, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FirstFight f({3, -1});
    f.boss().pos = f.boss().center = pt(c.x, 0.0f, 10.0f);
    f.frame();
    ASSERT_EQ(f.part().act, 16);
    // The first frame brings the boss into the walk, act 16; this second one sets the direction
    // that is compared.
    f.frame();
    if (c.back) {
      // Past the edge the walk goes straight along the aimed heading, while inside the arena its
      // direction differs from it.
      EXPECT_EQ(f.part().move_extra.x, f.part().aim_heading);
    } else {
      EXPECT_NE(f.part().move_extra.x, f.part().aim_heading);
    }
  }
}

TEST(UlvarethFirst, ThrowingWithEverySeedOutPushesTheEffectAndThrowsNothing) {
  FirstFight f({15, 0, 2, 600, -1});
  // A seed with hold at 0 counts as out, so the throw finds none left to send.
  for (std::size_t i = 0; i < 8; ++i) f.seed_part(i).hold = 0;
  bool effect = false;
  for (int i = 0; i < 200 && f.part().act == 21; ++i) {
    f.ctx.commands.clear();
    f.frame();
    for (const BattleCommand& cm : f.ctx.commands) {
      if (const auto* e = std::get_if<cmd::EffectStart>(&cm); e != nullptr && e->request[8] == 2 && e->request[40] == 2) {
        effect = true;
      }
    }
  }
  EXPECT_TRUE(effect);
  // The loop also stops after 200 frames, so this tells an act that ended from one that was cut
  // off.
  EXPECT_NE(f.part().act, 21) << "the act ended with its clip";
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NE(f.seed_part(i).act, ulvareth::seed::kThrowAct);
}

TEST(UlvarethFirst, TheThrowSendsOutSeedsInListOrderOnOddFrames) {
  FirstFight f({15, 0, 2, 600, -1});
  for (int i = 0; i < 200 && f.part().act == 21; ++i) f.frame();
  EXPECT_GT(f.seeds_out(), 2u);
  std::size_t out = f.seeds_out();
  // Being sent in list order means that the seeds out form an unbroken run from index 0. With
  // three out, seeds 0 to 2 have hold 0 and seeds 3 to 7 still have 1; a skipped seed would fail
  // one of the two loops.
  for (std::size_t i = 0; i < out; ++i) EXPECT_EQ(f.seed_part(i).hold, 0) << i;
  for (std::size_t i = out; i < 8; ++i) EXPECT_EQ(f.seed_part(i).hold, 1) << i;
}

TEST(UlvarethFirst, TheKillingBlowStopsEverySeedAndKinds13And21DoNothing) {
  FirstFight f({2, 600, -1});
  f.frame();
  // Four seeds are planted 300 apart, at x 0, 300, 600 and 900, so the killing blow meets both
  // rooted and dormant ones.
  for (std::size_t i = 0; i < 4; ++i) f.root(i, pt(300.0f * static_cast<float>(i), 900.0f, 50.0f));
  f.frame();
  (void)f.take();
  // These kinds must leave health and maximum alone and push nothing, which is why the output so
  // far was taken away first.
  for (const std::uint16_t kind : {13, 21}) {
    f.hit(kind, 100);
    EXPECT_EQ(f.boss().hp, 1000) << kind;
    EXPECT_EQ(f.boss().max_hp, 1000) << kind;
    EXPECT_TRUE(f.take().empty()) << kind;
  }
  // A blow of 2000 against 1000 health leaves 0, not a negative value.
  f.hit(1, 2000);
  EXPECT_EQ(f.part().act, 14);
  EXPECT_EQ(f.boss().hp, 0);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(f.seed_part(i).act, ulvareth::seed::kDyingAct) << i;
  for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(f.seed_part(i).hold, 1) << "dormant seeds stay" << i;
  for (int i = 0; i < 200; ++i) {
    f.frame();
    // Checked on each frame, because a burst that came and went would not show at the end.
    for (std::size_t s = 0; s < 8; ++s) ASSERT_NE(f.seed_part(s).act, ulvareth::seed::kBurstAct);
  }
  EXPECT_EQ(f.seeds_out(), 0u) << "every seed shrank away";
}

// The player's orientation as world combat's part host keeps it.
class KeptOrientation final : public BossPartHost {
 public:
  // Only follow_point below gives an answer. The other calls report that nothing was found or
  // moved, so the form change has just the player's orientation to work with.
  void set_volume(Slot, HitVolume&, bool) override {}
  bool move_volume(Slot, HitVolume&) override { return false; }
  void update_volume(Slot, const HitVolume&) override {}
  std::optional<ps2f::Vec4> ray_point(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t) override { return {}; }
  std::optional<ps2f::Vec4> node_position(Slot, std::string_view) override { return {}; }
  bool node_matrices(Slot, std::string_view, std::uint64_t, std::span<const std::string>, std::span<NodeResult>) override {
    return false;
  }
  std::optional<ps2f::Vec4> follow_point(Slot) override { return pt(1.0f, 2.0f); }
};

TEST(UlvarethFirst, TheFormChangeWaitsForTheDefeatAndThePlayerSlotAndCarriesThePool) {
  FirstFight f({2, 600, -1});
  f.frame();
  f.hit(1, 2000);
  std::uint32_t frames = 0;
  // An event word of 1 stands for a running event and holds the change back, even after the defeat
  // is over; -1 lets it go on.
  f.situation.event_word = 1;
  for (; frames < 400 && f.part().act_step() < 2; ++frames) f.frame();
  EXPECT_GE(frames, 250u) << "the defeat's 250 frames";
  EXPECT_EQ(f.part().shown, 0);
  f.frames(20);
  EXPECT_EQ(f.part().hold, 0) << "the world's event still runs";
  f.situation.event_word = -1;
  f.frames(20);
  EXPECT_EQ(f.part().hold, 1);
  // The boss has stopped by now but still has its first definition, since no player slot is set.
  // The three conditions are lifted one at a time to show that each of them counts.
  EXPECT_EQ(f.body.def, boss_def(7)) << "no player slot: it waits";
  // A piece that lives on in the pool: the second form takes it over.
  (void)f.body.part.pool.spawn(f.ctx, 9, PoolBlueprint::of_type(27),
                               ulvareth::SmallObject::carrying(ulvareth::kStardustType, nullptr), pt(0.0f, 0.0f),
                               {0, 0, 0, ps2f::kOne});
  // Counted right before the change, so that the same number afterwards shows no object was
  // dropped or added.
  const std::size_t objects = f.body.part.pool.live_count();
  KeptOrientation host;
  f.ctx.part_host = &host;
  f.ctx.player = Slot{0};
  (void)f.take();
  f.frame();
  EXPECT_EQ(f.body.def, &second_form_def());
  EXPECT_EQ(f.body.part.pool.live_count(), objects) << "the pool went over whole";
  // Slots 4 to 11 held the eight seeds, whose bodies must go with the first form.
  for (Slot s = 4; s < 12; ++s) EXPECT_FALSE(static_cast<bool>(f.scene.at(s).foe()->boss)) << s;
}

TEST(UlvarethFirst, TheStagedAttacksQuakeDrawsFourTimesAndTheNextActStartsAtItsOpening) {
  FirstFight f({14, 1, 2, 600, -1});
  ASSERT_EQ(f.part().act, 20);
  const std::size_t before = f.rand.draws;
  std::vector<std::uint32_t> quakes;
  bool hop_sound = false;
  for (int i = 0; i < 400; ++i) {
    // Noted before the frame, so that the hop's sound is accepted only on a frame that did not
    // begin in the staged attack.
    const bool was_staged = f.part().act == 20;
    f.ctx.commands.clear();
    f.frame();
    // The value is collected on each frame of step 2 where it is not zero, so the first entry is
    // the first quake after one damping.
    if (f.part().act == 20 && f.part().act_step() == 2 && f.form().quake.z != 0) quakes.push_back(f.form().quake.z);
    if (!was_staged && f.part().act == 6 && cues(f.ctx.commands, 228)) hop_sound = true;
    if (hop_sound) break;
  }
  EXPECT_EQ(f.rand.draws - before, 4u) << "four quakes, one draw each";
  // A separate generator repeats the first draw, so the expected value is worked out here: the
  // drawn number times -0.9 with the same ps2f arithmetic, and then compared bit for bit.
  testkit::SteadyRand same;
  const std::uint32_t first = enemy_ai::random_float(same, f32(100.0f), f32(50.0f));
  ASSERT_FALSE(quakes.empty());
  EXPECT_EQ(quakes.front(), ps2f::mul(first, f32(-0.9f))) << "drawn, then damped after its first frame";
  EXPECT_TRUE(hop_sound) << "the hop after the staged attack opens at its step 0";
}

TEST(UlvarethFirst, TheHarnessFightRunsEveryActToTheFormChangeWithOneBodyLeftInTheSlot) {
  testkit::FirstBattle battle(0);
  std::uint32_t frames = 0;
  for (; frames < 3600 && !battle.changed(); ++frames) battle.step();
  ASSERT_TRUE(battle.changed());
  for (const std::int16_t act : {0, 6, 14, 16, 20, 21}) EXPECT_TRUE(battle.acts().contains(act)) << act;
  EXPECT_GE(battle.most_seeds_out(), 4u);
  EXPECT_EQ(battle.body().def, &second_form_def());
  EXPECT_EQ(battle.fight.boss().foe()->boss->part.act_table.size(), 25u) << "the second form's own clips";
  for (Slot s = 4; s < 12; ++s) EXPECT_FALSE(static_cast<bool>(battle.fight.scene.at(s).foe()->boss)) << s;
  // The second form goes on under the same blows through its barrier to its defeat.
  for (; frames < 3600 && battle.body().part.hold == 0; ++frames) battle.step();
  EXPECT_EQ(battle.body().part.hold, 1) << "the second form fell before frame 3600";
  for (const std::int16_t act : {23, 24, 14}) EXPECT_TRUE(battle.acts().contains(act)) << act;
  // The fallen boss must also have left the scene's list, not only be on hold.
  EXPECT_FALSE(battle.fight.scene.contains(testkit::kBossSlot));
}

TEST(UlvarethFirst, TheSecondFormsOwnRunReachesEveryActOfItsOwnAndFallsLeavingNothingInItsPool) {
  testkit::FirstBattle battle(0, testkit::FirstRun::second);
  std::uint32_t frames = 0;
  // The scenario's 5000 frames hold the fall and the 300 frames its pool takes to empty.
  for (; frames < 5000 && !battle.changed(); ++frames) battle.step();
  ASSERT_TRUE(battle.changed());
  for (; frames < 5000 && battle.body().part.hold == 0; ++frames) battle.step();
  // The fall has to come before frame 4700 so that the 300 frames run below still fit into the
  // 5000.
  EXPECT_LT(frames, 4700u) << "the second form fell; it stood in act " << battle.body().part.act << " at step "
                           << battle.body().part.act_step() << " with " << battle.fight.boss().hp;
  for (const std::int16_t act : {0, 3, 4, 5, 6, 7, 14, 16, 20, 21, 22, 23, 24}) {
    EXPECT_TRUE(battle.acts().contains(act)) << act;
  }
  for (std::uint32_t i = 0; i < 300; ++i) battle.step();
  std::size_t living = 0;
  const ObjectPool& pool = battle.body().part.pool;
  // An object counts as living only if its place is not free and its alive mark is 1; a place that
  // is taken but no longer alive does not count.
  for (std::size_t i = 0; i < pool.size(); ++i) living += pool.at(i).kind != kPoolFree && pool.at(i).alive == 1 ? 1 : 0;
  EXPECT_EQ(living, 0u) << "every stardust, bolt, wave and column ended";
  EXPECT_TRUE(battle.transcript().empty()) << "nothing is drawn or sent once the form has gone";
}

TEST(UlvarethFirst, ALongFightThrowingSeedsAsOftenAsTheListAllowsLeaksNoPoolObject) {
  // The list goes round with a throw, a hop and a wait of only 20 frames, so over 20000 frames
  // even a slow leak would add up.
  FirstFight f({15, 0, 1, 2, 20, -1});
  std::size_t throws = 0, most = 0;
  for (int i = 0; i < 20000; ++i) {
    f.frame();
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* cue = std::get_if<cmd::CueAtByte>(&c); cue != nullptr && cue->cue == 51) ++throws;
    }
    // Emptied on each frame so that a throw's cue is counted once and the two lists do not grow
    // through the long run.
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    std::size_t live = f.body.part.pool.live_count();
    // Seeds have pools of their own, so the eight are added to the boss's; a leak in any of the
    // nine raises the peak.
    for (std::size_t s = 0; s < 8; ++s) live += f.seed_part(s).pool.live_count();
    most = std::max(most, live);
    // Health is refilled on each frame because a fallen party would put the boss into its endless
    // idle and end the throwing.
    for (std::size_t m = 0; m < 3; ++m) f.member(m).hp = 500;
  }
  // Without enough throws the low peak below would prove nothing.
  EXPECT_GT(throws, 50u);
  EXPECT_LT(most, 64u) << "every wave, mark and ground object is freed by its life or its step";
}

}  // namespace
}  // namespace tovel::battle
