/*
 * Asks the default CombatOps which skill a slot is performing, and checks that the answer comes
 * from the fight's list of running actions. Each case builds a new world, with or without a fight,
 * and 0 means that nothing runs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/flow.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

TEST(CombatCurrentAction, TheDefaultAnswersTheFlowsRunningAction) {
  struct Case {
    const char* name;
    bool fighting;
    std::uint8_t done;
    battle::Slot asked;
    std::uint32_t answer;
  } kCases[] = {
      {"a running action answers its skill", true, 0, 1, 40},
      {"a finished action answers nothing", true, 1, 1, 0},
      {"another slot answers nothing", true, 0, 0, 0},
      {"a slot past the scene answers nothing", true, 0, 9, 0},
      {"outside a fight nothing runs", false, 0, 1, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    WorldState world;
    if (k.fighting) {
      auto shared = std::make_shared<combat::CombatSetup>();
      shared->tables = battle::testkit::tables();
      shared->tables.volume = 1;
      world.combat = CombatState::make(shared, 1);
      battle::testkit::SceneBuilder b;
      b.slot(battle::testkit::member_fighter(0x01, 0));
      b.slot(battle::testkit::member_fighter(0x02, 1));
      // The skill start records the running skill on its actor.
      b.last().skill = 40;
      world.combat.scene = b.build();
      // Slot 1 is the actor, so asking for slot 0 finds no action although one is running.
      world.combat.flow.borrow_mut()->actions.push_back({.id = 0, .actor = 1, .skill = 40, .done = k.done});
    }
    const CombatOps ops;
    EXPECT_EQ(ops.current_action(world, k.asked), k.answer);
  }
}

}  // namespace
}  // namespace tovel::world
