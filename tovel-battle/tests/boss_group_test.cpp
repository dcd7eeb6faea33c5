/*
 * Checks how an act spreads from a boss's main part to its lent group, and when using a skill on a
 * target yields a command. The group tests call set_group_act on a main part and its lent bodies
 * and then compare both sides, so a refused act must show on neither. The skill test shares one
 * party between its cases but gives each a fresh context, whose command list holds the result.
 */
#include "tovel/battle/boss/group.h"

#include <gtest/gtest.h>

#include "support/party_kit.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::boss {
namespace {

// A group of two lent parts with their own states of one float, 0.
std::vector<LentPart> group_of_two() {
  std::vector<LentPart> group;
  for (Slot s = 1; s <= 2; ++s) {
    LentPart part{Box<Boss>(fresh_body()), BossSystem{27, Box<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(4, 0)), nullptr, {}}, s};
    group.push_back(std::move(part));
  }
  return group;
}

TEST(BossGroupAct, TheGroupTakesTheActTheMainPartTakes) {
  struct Case {
    const char* name;
    std::int16_t act;
    std::uint16_t mode;
    std::uint8_t lock_before;
    bool animate;
    bool changed;
    std::uint8_t main_phase, group_phase;
  } kCases[] = {
      {"any act", 5, 2, 0, true, true, 0, 0},
      {"act 12 without its clip", 12, 1, 0, false, true, 0, 1},
      {"act 12 with its clip", 12, 1, 0, true, true, 1, 1},
      {"mode 0 under a held lock", 5, 0, 2, true, false, 0, 0},
      {"an unknown mode", 5, 7, 0, true, false, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BattleCtx ctx;
    BossPart part;
    // Act 9 and timer 0x10002 differ from what an accepted act would leave, so a refusal shows as
    // both still in place.
    part.act = 9;
    part.act_timer = 0x10002;
    part.act_lock = c.lock_before;
    // Thirteen entries make 12 the last valid index, which the act 12 cases need.
    part.act_table = std::vector<std::optional<std::string>>(13, std::string("ANM_act"));
    std::vector<LentPart> group = group_of_two();
    set_group_act(part, group, ctx, c.act, c.mode, c.animate);
    EXPECT_EQ(part.act, c.changed ? c.act : 9);
    EXPECT_EQ(part.act_timer, c.changed ? 0 : 0x10002);
    // Act 12 puts the group in its second phase either way, but the main part only when animate is
    // true.
    EXPECT_EQ(part.second_phase, c.main_phase);
    EXPECT_EQ(part.motion.name, c.changed && c.animate ? std::optional<std::string>("ANM_act") : std::nullopt);
    for (const LentPart& g : group) {
      EXPECT_EQ(g.body->part.act, c.changed ? c.act : 0);
      // An accepted act leaves the group's lock at 3, in mode 1 as in mode 2.
      EXPECT_EQ(g.body->part.act_lock, c.changed ? 3 : 0);
      EXPECT_EQ(g.body->part.second_phase, c.group_phase);
    }
  }
}

TEST(BossGroupAct, ActTwentyThreeSetsTheOwnFloatAndAnEmptyGroupOnlyTheMainPart) {
  BattleCtx ctx;
  BossPart part;
  std::vector<LentPart> group = group_of_two();
  // With its state gone, this part can only pass if act 23 creates one before writing the float.
  group[1].own.state.reset();
  set_group_act(part, group, ctx, 23, 1, false);
  EXPECT_EQ(part.act, 23);
  for (const LentPart& g : group) {
    EXPECT_EQ(g.body->part.act, 0) << "the eyes' acts are left alone";
    // Read as a little-endian word this is 0x42C80000, the float 100.0.
    EXPECT_EQ(*g.own.state, (std::vector<std::uint8_t>{0x00, 0x00, 0xC8, 0x42}));
  }
  BossPart alone;
  set_group_act(alone, {}, ctx, 4, 3, false);
  EXPECT_EQ(alone.act, 4);
  EXPECT_EQ(alone.act_lock, 3);
}

TEST(BossSkillUse, ASkillOnATargetIsPushedAsCommandSixteen) {
  testkit::PartyWorld w = testkit::party_of_three();
  Mt19937 random;
  struct Case {
    const char* name;
    std::optional<Slot> target;
    std::int32_t skill, value;
    std::size_t commands;
    std::int32_t mode;
  } kCases[] = {
      {"no target", std::nullopt, 150, 1, 0, 0},
      {"skill -1", Slot{2}, -1, 1, 0, 0},
      {"a plain start", Slot{2}, 150, 0, 1, 1},
      {"remembering the target", Slot{2}, 150, 1, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BattleCtx ctx;
    ctx.tables = &w.tables;
    ctx.scene = &w.scene;
    ctx.rand = &random;
    ctx.current = 1;
    // Value 0 gives mode 1 and value 1 gives mode 2; a missing target or skill -1 pushes nothing.
    use_skill_on_target(ctx, c.target, c.skill, c.value);
    ASSERT_EQ(ctx.commands.size(), c.commands);
    if (c.commands == 0) continue;
    const auto* started = std::get_if<cmd::SkillStarted>(&ctx.commands[0]);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->skill, 150);
    EXPECT_EQ(started->mode, c.mode);
    EXPECT_EQ(started->target, 2u);
    EXPECT_TRUE(started->subjects.has_value());
  }
}

}  // namespace
}  // namespace tovel::battle::boss
