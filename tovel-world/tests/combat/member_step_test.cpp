/*
 * Steps one party member against a small scene, then reloads a member's record from a save image,
 * and checks what reaches the combat state. The scene has the member in slot 0 and a foe in slot
 * 1, while recording objects take the motion and stage calls. A step depends on the shared setup
 * data, so one helper builds the state with or without it.
 */
#include "tovel/world/combat/member_step.h"

#include <memory>

#include <gtest/gtest.h>

#include "battle_kit.h"
#include "damage_kit.h"
#include "fellow_kit.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace member_step_test {

constexpr battle::Slot kMember = 0, kFoe = 1;

// With `shared` false the setup pointer stays null, the condition the second test steps under. The
// follow record is made in both cases, so the tests can read its clock with `at` even when no step
// ran.
CombatState member_and_foe(bool shared) {
  std::shared_ptr<combat::CombatSetup> setup;
  if (shared) {
    setup = std::make_shared<combat::CombatSetup>();
    setup->tables = battle::testkit::tables();
    setup->member_motions = battle::testkit::member_clips();
  }
  CombatState combat = CombatState::make(setup, 4);
  battle::testkit::SceneBuilder b;
  b.slot(battle::testkit::member_fighter(0x02, 1));
  b.slot(battle::testkit::foe_fighter(0x20));
  combat.scene = b.build();
  combat.scene.at(kMember).motion_flags = 0x2 | battle::FollowAi::kMovingBit | battle::FollowAi::kStoppedBit;
  battle::FollowAi::entry(combat.party_ai, kMember).member_kind = 1;
  return combat;
}

TEST(MemberStep, AMemberStepsWithTheAreasCombatStateAndGivesItsNotesBack) {
  CombatState combat = member_and_foe(true);
  battle::testkit::RecordingMotion motion;
  battle::testkit::RecordingStage stage;
  // The step must not draw from the world's random numbers, so their state is kept to compare
  // afterwards.
  const std::uint64_t random_before = combat.world_random.state;
  const battle::fellow::MemberNotes notes = step_member(combat, motion, stage, kMember, {});
  bool placed = false;
  for (const battle::fellow::MemberNote& n : notes) placed |= n.kind == battle::fellow::kPlace;
  EXPECT_TRUE(placed);
  EXPECT_EQ(motion.clips, std::vector<std::string>{"m1a6"});
  EXPECT_EQ(combat.party_ai.follow_ais.at(kMember).clock, 1);
  EXPECT_EQ(combat.scene.at(kMember).motion, 6);
  EXPECT_EQ(combat.world_random.state, random_before);
  EXPECT_FALSE(combat.flow.borrowed());
}

TEST(MemberStep, WithoutSharedCombatDataNothingSteps) {
  CombatState combat = member_and_foe(false);
  battle::testkit::RecordingMotion motion;
  battle::testkit::RecordingStage stage;
  EXPECT_TRUE(step_member(combat, motion, stage, kMember, {}).empty());
  EXPECT_TRUE(motion.clips.empty());
  EXPECT_EQ(combat.party_ai.follow_ais.at(kMember).clock, 0);
}

TEST(MemberStep, AReloadReadsTheMembersRecordFromTheSaveImage) {
  struct Case {
    const char* name;
    std::int32_t id;
    bool reloaded;
  } const kCases[] = {
      {"a party character in the pairs", 1, true},
      {"an id without a slot", 2, false},
      {"a negative id", -1, false},
      {"an id past the records", 22, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    world.save_record.save = SaveData::zeroed();
    world.combat = member_and_foe(true);
    world.combat.pairs = {{1, kMember}};
    battle::Param stored = battle::testkit::sample_param(7);
    stored.max_hp = 300;
    stored.max_sp = 40;
    // Index 1 is also the id that `pairs` ties to the member's slot, so only the first case finds
    // a slot to reload.
    stored.store(world.save_record.save, 1);
    battle::Chara& m = world.combat.scene.at(kMember);
    m.hp = 900;
    m.sp = 20;
    const battle::Param before = *m.member();
    reload_member(world, c.id);
    EXPECT_EQ(*m.member() == before, !c.reloaded);
    // Current points are cut to the reloaded maximum but not raised to it: 900 over 300 becomes
    // 300, while 20 under 40 stays 20.
    EXPECT_EQ(m.hp, c.reloaded ? 300 : 900);
    EXPECT_EQ(m.sp, 20);
    if (c.reloaded) {
      EXPECT_EQ(m.max_sp, 40);
    }
  }
}

}  // namespace member_step_test
}  // namespace tovel::world
