/*
 * Pins the values EnemyState::at_spawn gives a new foe, those copied from the FoeSpawn as well as
 * the fixed ones, and that a default-made EnemyState counts as an empty entry. The motion and AI
 * code relies on these starting values, so a field added with another start belongs in the list
 * here.
 */
#include <gtest/gtest.h>

#include "tovel/battle/enemy_motion.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kFloatMinusOne = 0xBF800000u;

TEST(EnemyStateSpawn, StartsFromTheSpawnValues) {
  const FoeSpawn spawn{.position = {0x44FA0000u, 0, 0x45000000u, ps2f::kOne},
                       .pose = {0, 0, 0x3FC90FDBu, 0},
                       .flags = 5,
                       .row = 204,
                       .tag = 0x1234,
                       .last = 9};
  const EnemyState s = EnemyState::at_spawn(spawn);
  EXPECT_TRUE(s.present());
  EXPECT_FALSE(s.target.has_value());
  EXPECT_FALSE(s.action_target.has_value());
  // Each candidate must start empty, with no target, no skill and no weight, so that none can pass
  // for a real choice before the AI has filled it in.
  for (const ActionCandidate& c : s.candidates) {
    EXPECT_FALSE(c.target.has_value());
    EXPECT_EQ(c.skill.tag, SkillRef::kNone);
    EXPECT_EQ(c.weight, 0u);
    EXPECT_EQ(c.skill_id, -1);
    EXPECT_EQ(c.kind, 255);
    // The flags are added up so that one check covers four; with flags of 0 or 1 the sum is 0 only
    // if each of them is.
    EXPECT_EQ(c.enabled + c.priority + c.in_reach + c.affordable, 0);
  }
  EXPECT_EQ(s.action.tag, SkillRef::kNone);
  EXPECT_EQ(s.anchor, ps2f::Vec4{});
  EXPECT_EQ(s.spawn, spawn);
  EXPECT_EQ(s.home, spawn.position);
  EXPECT_EQ(s.home_pose, spawn.pose);
  EXPECT_EQ(s.rest_pose, spawn.pose);
  // Heading and aim both start from the third word of the pose, so a new foe has nothing to turn
  // toward yet.
  EXPECT_EQ(s.heading, 0x3FC90FDBu);
  EXPECT_EQ(s.aim_heading, 0x3FC90FDBu);
  EXPECT_EQ(s.row, 204);
  EXPECT_EQ(s.presence, 1);
  EXPECT_EQ(s.presence_frames, 30);
  EXPECT_EQ(s.spawn_tag, 0x1234);
  EXPECT_EQ(s.spawn_group, (ps2f::Vec4{kFloatMinusOne, kFloatMinusOne, 0, ps2f::kOne}));
  EXPECT_EQ(s.spawn_word, 0u);
  EXPECT_EQ(s.spawn_unit, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  EXPECT_EQ(s.pre_alarm, ps2f::kOne);
  EXPECT_EQ(s.alarm, 0u);
  EXPECT_EQ(s.health, ps2f::kOne);
  EXPECT_EQ(s.spawn_mark, 128u);
  EXPECT_EQ(s.spawn_byte, 1);
  // Everything the AI and the motion count or latch starts at zero.
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(s.timer, 0);
  EXPECT_EQ(s.cooldown, 0);
  EXPECT_EQ(s.action_kind, 0);
  EXPECT_EQ(s.left_scene + s.marked_row + s.has_target + s.action_done + s.confused + s.extra_part, 0);
  EXPECT_EQ(s.speed, 0u);
  EXPECT_EQ(s.clip_no, 0);
  EXPECT_EQ(s.spawn_timer, 0);
  EXPECT_EQ(s.blocked_frames, 0);
  // These two are optionals, so unset is distinct from slot or row 0.
  EXPECT_FALSE(s.trail.has_value());
  EXPECT_FALSE(s.size_ref.has_value());
}

TEST(EnemyStateSpawn, AnEmptyEntryIsNotPresent) {
  EXPECT_FALSE(EnemyState{}.present());
}

}  // namespace
}  // namespace tovel::battle
