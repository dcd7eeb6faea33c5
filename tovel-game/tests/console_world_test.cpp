// The console's world commands on a town whose party the test lays out.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "area_fixture.h"
#include "tovel/game/area_scene.h"
#include "tovel/game/console_world.h"
#include "tovel/world/combat.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

class ConsoleWorldTest : public testing::AreaTest {
 protected:
  void SetUp() override {
    testing::AreaTest::SetUp();
    scene = testing::quiet_town();
    combat().pairs.clear();
    combat().scene.slots.clear();
    combat().scene.foes.clear();
    combat().player_slot.reset();
  }
  world::CombatState& combat() { return scene->world->combat; }
  // A member in the next slot, listed as character `id`.
  battle::Chara& add_member(std::int32_t id, std::int16_t hp, std::uint16_t exp) {
    battle::Param p;
    p.head.exp = exp;
    battle::Chara c = battle::Chara::new_member(std::move(p));
    c.hp = hp, c.max_hp = 300, c.sp = 1, c.max_sp = 40;
    const std::uint64_t slot = combat().scene.slots.size();
    combat().scene.slots.push_back(std::move(c));
    combat().pairs.push_back(world::SceneEntry{.id = id, .slot = slot});
    return combat().scene.slots.back();
  }
  std::unique_ptr<AreaScene> scene;
};

TEST_F(ConsoleWorldTest, WithNoPartyEveryCommandAnswersNothing) {
  EXPECT_EQ(heal_party(*scene), 0u);
  EXPECT_EQ(fell_foes(*scene), 0u);
  EXPECT_EQ(break_protects(*scene), 0u);
  EXPECT_EQ(give_exp(*scene, 10), 0u);
  EXPECT_TRUE(combat().events.empty());
}

TEST_F(ConsoleWorldTest, HealLeavesTheFallenAsTheyAre) {
  add_member(0, 12, 0);
  add_member(1, 0, 0);
  // A listed slot past the scene is skipped.
  combat().pairs.push_back(world::SceneEntry{.id = 2, .slot = 40});
  EXPECT_EQ(heal_party(*scene), 1u);
  EXPECT_EQ(combat().scene.slots[0].hp, 300);
  EXPECT_EQ(combat().scene.slots[0].sp, 40);
  EXPECT_EQ(combat().scene.slots[1].hp, 0);
  EXPECT_EQ(combat().scene.slots[1].sp, 1);
}

TEST_F(ConsoleWorldTest, ExperienceIsHeldToSixteenSignedBits) {
  struct Case {
    std::uint16_t before;
    std::int32_t amount;
    std::int16_t after;
  };
  for (const Case c : {Case{32000, 3000, 32767}, Case{100, -200, -100}, Case{0x8000 + 5, -10, -32768},
                       Case{7, INT32_MAX, 32767}, Case{7, INT32_MIN, -32768}}) {
    SetUp();
    add_member(0, 10, c.before);
    EXPECT_EQ(give_exp(*scene, c.amount), 1u);
    EXPECT_EQ(static_cast<std::int16_t>(combat().scene.slots[0].member()->head.exp), c.after) << c.amount;
  }
  // Only slots with their own member record count.
  SetUp();
  combat().scene.slots.push_back(battle::Chara::new_inline({}, {}));
  combat().pairs.push_back(world::SceneEntry{.id = 3, .slot = 0});
  EXPECT_EQ(give_exp(*scene, 5), 0u);
}

TEST_F(ConsoleWorldTest, KillWithoutThePlayerChangesNothing) {
  add_member(0, 50, 0);
  EXPECT_EQ(fell_foes(*scene), 0u);
  EXPECT_EQ(combat().scene.slots[0].hp, 50);
  EXPECT_TRUE(combat().events.empty());
}

// The boss slot of a running fight is one the party fights beside; as a foe record it has
// the shared block whose protect word the command writes.
TEST_F(ConsoleWorldTest, ProtectBreaksTheSharedGaugeAndTellsItTwice) {
  add_member(0, 50, 0);
  combat().scene.slots.push_back(battle::Chara::new_foe(battle::FoeRow{}));
  combat().scene.foes.push_back(1);
  combat().boss_fight.id = 3;
  combat().boss_fight.slot = 1;
  EXPECT_EQ(break_protects(*scene), 1u);
  const battle::FoeStats* shared = combat().scene.shared_param_write(1);
  ASSERT_NE(shared, nullptr);
  const std::uint32_t word = static_cast<std::uint32_t>(static_cast<std::uint16_t>(shared->protect_break)) << 16 |
                             static_cast<std::uint16_t>(shared->protect);
  EXPECT_EQ(word, 0x07080000u);
  const battle::Who on = battle::Who::chara(1);
  const std::vector<world::CombatEvent> want{
      {.tag = 6, .note = battle::BattleNote{battle::note::Protect{.broken = 0, .kind = -1, .on = on}}},
      {.tag = 6, .note = battle::BattleNote{battle::note::SetProtect{.state = 0, .on = on}}}};
  EXPECT_EQ(combat().events, want);
  // A finished fight's boss is no longer beside the party.
  combat().events.clear();
  combat().boss_fight.finished = 1;
  EXPECT_EQ(break_protects(*scene), 0u);
  EXPECT_TRUE(combat().events.empty());
}

}  // namespace
}  // namespace tovel
