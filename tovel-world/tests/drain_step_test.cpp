/*
 * Checks the drain as the world runs it against the battle code's own functions. Most tests copy
 * the scene, save and generator, run the battle function on the copies, then run the world's
 * version and compare both the answer and the generator left behind. Equal generators mean that
 * both sides drew alike, so an additional draw on either path would show. The remaining tests
 * cover the events a drain queues and a world with no fight.
 */
#include <gtest/gtest.h>

#include <memory>

#include "battle_kit.h"
#include "damage_kit.h"
#include "tovel/battle/drain.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/host_services.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// These are positions in the scene, so drain_world must add the player first and the foe second.
constexpr battle::Slot kDrainPlayer = 0, kDrainTarget = 1;

// A fight of the player (level 10) and a foe (level 12, the gap 2 taking erosion entry 7,
// which is 8) with the three reward words 101 to 103; the world's generator at a seed.
WorldState drain_world(std::uint32_t foe_flags) {
  WorldState world;
  auto shared = std::make_shared<combat::CombatSetup>();
  shared->tables = battle::testkit::tables();
  for (std::size_t i = 0; i < shared->tables.erosion.size(); ++i) {
    // Each entry is its index plus one, so a wrong index shows up directly in the taint.
    shared->tables.erosion[i] = static_cast<std::int32_t>(i + 1);
  }
  world.combat = CombatState::make(shared, 1);
  // Replaces the seed 1 given to make; every world built here starts from this same state, which
  // the tests rely on when they compare generators.
  world.combat.world_random.state = 0x1234'5678'9ABCull;
  battle::testkit::SceneBuilder b;
  b.slot(battle::testkit::member_fighter(0x01, 0));
  b.last().head().level = 10;
  b.slot(battle::testkit::foe_fighter(foe_flags));
  // last() is the fighter just added, so each level has to be set before the next slot is built.
  b.last().head().level = 12;
  battle::FoeRow& row = b.last().foe()->row;
  row.drain_a = 101;
  row.drain_b = 102;
  row.drain_c = 103;
  b.last().foe()->shared.write().protect_break = 30;
  world.combat.scene = b.build();
  world.combat.player_slot = kDrainPlayer;
  world.save_record.save.set_u16(battle::kTaintCounter, 20);
  return world;
}

TEST(DrainStep, TheDefaultDrainTaintsThePlayerRollsTheFoeAndDelistsAllButABoss) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int32_t kind;
    // The counter starts at 20 and the erosion is 8: kind 2 gives 20 + 8 = 28, kind 5 gives 20 + 3
    // * 8 = 44.
    std::uint16_t taint;
    bool listed;
  } kCases[] = {
      {"a foe is drained and leaves the fight", 0x20, 2, 28, false},
      {"kind 5 triples the erosion", 0x40, 5, 44, false},
      {"a boss is drained but stays", 0x80, 2, 28, true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    WorldState world = drain_world(k.flags);
    // The same drain run by hand on copies, with a generator of the same seed.
    battle::Scene scene = world.combat.scene;
    // The copies have to be taken before player_drain, which changes the scene, the save and the
    // generator of the world.
    SaveData save = world.save_record.save;
    Lcg64 random = world.combat.world_random;
    const battle::DrainResult expected = battle::drain::hit(world.combat.shared->tables, scene, save, kDrainPlayer,
                                                            kDrainTarget, k.kind, random);

    const DrainAnswer answer = world.player_drain(static_cast<std::int32_t>(kDrainTarget), k.kind);
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(answer.taint, k.taint);
    EXPECT_EQ(world.save_record.save.u16_at(battle::kTaintCounter), k.taint);
    EXPECT_EQ(answer.count, 1u);
    // The single reward is one of the foe's three words; which one depends on the draw, so only
    // the range is fixed here.
    EXPECT_TRUE(answer.results[0] >= 101 && answer.results[0] <= 103) << answer.results[0];
    // Only the foe with flag 0x80 stays listed, and for it not_boss is 0.
    EXPECT_EQ(answer.not_boss, k.listed ? 0 : 1);
    EXPECT_EQ(world.combat.scene.contains(kDrainTarget), k.listed);
    EXPECT_EQ(world.combat.world_random, random);
  }
}

TEST(DrainStep, TheSideEffectIsTheBattlesOnThePlayerWithTheWorldsGenerator) {
  for (const std::uint16_t taint : {std::uint16_t{0}, std::uint16_t{60}, std::uint16_t{100}}) {
    SCOPED_TRACE(taint);
    WorldState world = drain_world(0x20);
    world.save_record.save.set_u16(battle::kTaintCounter, taint);
    battle::Scene scene = world.combat.scene;
    SaveData save = world.save_record.save;
    Lcg64 random = world.combat.world_random;
    const battle::SideEffect expected = battle::drain::side_effect(world.combat.shared->tables, scene,
                                                                   world.combat.party, kDrainPlayer, save, random);
    EXPECT_EQ(world.drain_side_effect(), expected);
    EXPECT_EQ(world.combat.world_random, random);
    // A newly built world still has the untouched seed, so a difference proves that at least one
    // number was drawn.
    EXPECT_NE(world.combat.world_random, drain_world(0x20).combat.world_random) << "the effect draws";
  }
}

TEST(DrainStep, TheSideEffectIsWorldCombatsDrainStepTakingTheStoredRequest) {
  // Column 3 of band 0 lowers the player's first parameter: one entry for him.
  const auto world_with_request = [] {
    WorldState world = drain_world(0x20);
    // The setup is copied, altered and swapped in, so the one drain_world made keeps its tables.
    auto shared = std::make_shared<combat::CombatSetup>(*world.combat.shared);
    shared->tables.drain_erosion[0][12] = 1;
    world.combat.shared = shared;
    world.combat.drain_request = 1;
    // The stored values 3 and 0 match the column and the band prepared in the table.
    world.combat.drain_values = {3, 0};
    return world;
  };
  WorldState world = world_with_request();
  // A second identical world is needed because the step uses up the request and queues events in
  // the world it runs on.
  WorldState by_hand = world_with_request();
  const battle::SideEffect expected = combat_drain_step(by_hand, by_hand.save_record.save);
  EXPECT_EQ(expected.effect, 1);
  EXPECT_EQ(world.drain_side_effect(), expected);
  EXPECT_EQ(world.combat.drain_request, 0) << "the request is taken";
  EXPECT_EQ(world.combat.events, by_hand.combat.events);
  // One event goes out for each entry of the effect.
  ASSERT_EQ(world.combat.events.size(), expected.entries.size());
  // Without this the loop below would pass on an empty list and check nothing.
  ASSERT_FALSE(world.combat.events.empty());
  for (const CombatEvent& e : world.combat.events) {
    EXPECT_EQ(e.tag, 17);
    EXPECT_EQ(e.slot, kDrainPlayer);
  }
}

TEST(DrainStep, TheErosionTickOfThePlayerGoesOutAsATag18Event) {
  WorldState world = drain_world(0x20);
  world.player_erosion_tick();
  ASSERT_EQ(world.combat.events.size(), 1u);
  EXPECT_EQ(world.combat.events[0].tag, 18);
  EXPECT_EQ(world.combat.events[0].slot, kDrainPlayer);
  // With the player slot gone the tick must do nothing, so the count stays at the one event queued
  // before.
  world.combat.player_slot.reset();
  world.player_erosion_tick();
  EXPECT_EQ(world.combat.events.size(), 1u) << "nothing without a player";
}

TEST(DrainStep, WithoutAFightTheDefaultDrainsNothing) {
  WorldState world;
  world.save_record.save.set_u16(battle::kTaintCounter, 20);
  HostServices services;
  EXPECT_EQ(services.drain_step(world, 0, 1, 2), DrainAnswer{});
  // The taint written above is unchanged, so the empty answer also means that the save was left
  // alone.
  EXPECT_EQ(world.save_record.save.u16_at(battle::kTaintCounter), 20);
  // Nor is there an erosion: the effect does nothing and no item is lost.
  EXPECT_EQ(services.drain_side_effect(world, 0), no_side_effect());
  // Asked through the services and through the world, the answer is the same.
  EXPECT_EQ(world.drain_side_effect(), no_side_effect());
  EXPECT_EQ(no_side_effect().effect, -1);
  EXPECT_EQ(no_side_effect().lost_item, -1);
}

}  // namespace
}  // namespace tovel::world
