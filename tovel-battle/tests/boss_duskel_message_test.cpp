/*
 * Drives Duskel's message handling through a rig: a test loads a hit on one brother with
 * hit_brother or raises flags by hand, calls deliver with a brother's index and a message kind,
 * then reads back health, acts, flags and the owner's recorded calls. Kind 0 follows a hit, while
 * the kinds in the flag table wait until both brothers have raised the flag at index kind minus
 * one. Health is shared, so a hit on one brother is checked on all three slots.
 */
#include <gtest/gtest.h>

#include "support/boss_parts_kit.h"
#include "tovel/battle/boss/duskel/message.h"
#include "tovel/battle/param.h"

namespace tovel::battle {
namespace {

using testkit::BrotherRig;
using testkit::kBossSlot;

std::size_t numbers_shown(const Commands& commands, std::int32_t kind) {
  std::size_t n = 0;
  for (const BattleCommand& c : commands) {
    if (const auto* s = std::get_if<cmd::NumberShown>(&c)) n += s->kind == kind ? 1 : 0;
  }
  return n;
}

TEST(DuskelMessages, EveryHitShowsOnAllThree) {
  // The three start at hp and must all end at left. A tough group takes a tenth: 900 costs 90, so
  // 10000 becomes 9910. A hit of 30000 would take 3000 from 6000, but the result is held at 5000.
  // Recovering 300 from 9900 stops at 10000.
  struct Case {
    const char* name;
    std::uint8_t tough;
    std::uint16_t kind;
    std::int16_t hp, amount;
    std::int16_t left;
    std::size_t recoveries;
  } kCases[] = {
      {"900 on the tough group", 1, 1, 10000, 900, 9910, 0},
      {"900 on the group off its guard", 0, 3, 10000, 900, 9100, 0},
      {"a tough group held at half", 1, 1, 6000, 30000, 5000, 0},
      {"recovery shows twice", 0, 7, 9000, 300, 9300, 2},
      {"recovery stops at the maximum", 0, 9, 9900, 300, 10000, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BrotherRig rig;
    for (Slot s : {kBossSlot, Slot{4}, Slot{5}}) rig.fight.scene.at(s).hp = c.hp;
    rig.duskel.tough = c.tough;
    rig.hit_brother(1, c.kind, c.amount);
    rig.deliver(1, 0);
    EXPECT_EQ(rig.hps(), (std::array<std::int16_t, 3>{c.left, c.left, c.left}));
    EXPECT_EQ(numbers_shown(rig.fight.ctx.commands, 20), c.recoveries);
  }
}

TEST(DuskelMessages, AFallenGroupGoesToAct14Together) {
  // With a start of 500, a hit of 800 must leave 0 on all three, not -300.
  BrotherRig rig(500);
  rig.hit_brother(0, 1, 800);
  rig.deliver(0, 0);
  EXPECT_EQ(rig.hps(), (std::array<std::int16_t, 3>{0, 0, 0}));
  EXPECT_EQ(rig.duskel.defeated, 1);
  EXPECT_EQ(rig.duskel.act, 14);
  // The hit came in on entry 0, so entry 1 shows that the act reaches the other brother too.
  EXPECT_EQ(rig.brothers.entries[1].body.part.act, 14);
  // Both brothers left the field.
  EXPECT_EQ(rig.fight.scene.at(4).state, 1);
  EXPECT_EQ(rig.fight.scene.at(5).state, 1);
  EXPECT_EQ(rig.owner.calls, (std::vector<std::string>{"act 14 mode 2"}));
}

TEST(DuskelMessages, FlaggedMessagesWaitForEveryBrother) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::array<std::uint8_t, 2> raised;
    std::vector<std::string> calls;
  } kCases[] = {
      {"regroup with one flag clear", 5, {1, 0}, {}},
      {"regroup with both", 5, {1, 1}, {}},
      {"recovery with both", 1, {1, 1}, {"recover"}},
      {"recovery and the pattern", 2, {1, 1}, {"recover", "restart"}},
      {"the hold with one flag clear", 4, {0, 1}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BrotherRig rig;
    rig.duskel.target_pos = testkit::pt(50.0f, 60.0f);
    rig.duskel.hold = 0;
    const std::size_t k = c.kind - 1u;
    rig.brothers.entries[0].state.raised[k] = c.raised[0];
    rig.brothers.entries[1].state.raised[k] = c.raised[1];
    // Index 6 lies outside the indices 0 to 4 that these kinds use, so it shows whether a delivery
    // lowers more than its own flag.
    rig.brothers.entries[0].state.raised[6] = 1;
    // With a flag missing the delivery must change nothing at all, not even lower the flag that is
    // already raised, so the whole state is compared.
    const duskel::Brothers before = rig.brothers;
    const ps2f::Vec4 kept = rig.fight.scene.at(kBossSlot).pos;
    rig.deliver(0, c.kind);
    const bool all = c.raised[0] != 0 && c.raised[1] != 0;
    EXPECT_EQ(rig.owner.calls, c.calls);
    if (!all) {
      EXPECT_EQ(rig.brothers, before);
      EXPECT_EQ(rig.fight.scene.at(kBossSlot).pos, kept);
      EXPECT_EQ(rig.duskel.hold, 0);
      continue;
    }
    // Carried out: that kind's flags are lowered on both, the others stay.
    EXPECT_EQ(rig.brothers.entries[0].state.raised[k], 0);
    EXPECT_EQ(rig.brothers.entries[1].state.raised[k], 0);
    EXPECT_EQ(rig.brothers.entries[0].state.raised[6], 1);
    if (c.kind == 5) {
      EXPECT_EQ(rig.fight.scene.at(kBossSlot).pos, rig.duskel.target_pos);
    }
  }
}

TEST(DuskelMessages, HalfTheGaugeSwitchesToTheSecondListOnce) {
  BrotherRig rig;
  // Foe row 4's maximum is 100: the switch comes at 50.
  rig.fight.scene.at(kBossSlot).foe()->shared.write().protect = 49;
  rig.hit_brother(0, 3, 10);
  rig.deliver(0, 0);
  EXPECT_EQ(rig.brothers.second_phase, 0);
  rig.fight.scene.at(kBossSlot).foe()->shared.write().protect = 50;
  // Three more hits at 50 may record the switch only once.
  for (int n = 0; n < 3; ++n) {
    rig.hit_brother(0, 3, 10);
    rig.deliver(0, 0);
  }
  EXPECT_EQ(rig.brothers.second_phase, 1);
  EXPECT_EQ(rig.duskel.pattern_set, 2);
  EXPECT_EQ(rig.owner.calls, (std::vector<std::string>{"super from 0"}));
}

TEST(DuskelMessagesDeathTest, AListShorterThanTwoStops) {
  // Index 0 still exists in a list of one, yet delivery stops: it needs both entries, not just the
  // sender's.
  EXPECT_DEATH(
      {
        BrotherRig rig;
        rig.brothers.entries.pop_back();
        rig.deliver(0, 0);
      },
      "a message past Duskel's brothers");
  EXPECT_DEATH(
      {
        BrotherRig rig;
        rig.deliver(2, 3);
      },
      "a message past Duskel's brothers");
}

}  // namespace
}  // namespace tovel::battle
