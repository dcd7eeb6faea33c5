#include <gtest/gtest.h>

#include "battle_kit.h"
#include "frame_fakes.h"
#include "tovel/battle/entry.h"
#include "tovel/world/combat/cx.h"

namespace tovel::world {
namespace {

using testing::FrameWorld;

// An area whose chain 0 holds two foes of character ids 8 and 9 at slots 0 and 1.
void two_foes(CombatState& combat) {
  for (std::int16_t id : {8, 9}) {
    battle::FoeRow row = battle::testkit::sample_foe(0x20);
    row.head.char_id = id;
    const battle::Slot slot = combat.scene.push(battle::Chara::new_foe(row), 1);
    combat.enemy_states.resize(slot + 1);
    combat.enemy_states[slot].tag = 0;
    combat.enemy_states[slot].id = id;
    combat.entry_chains.cover(slot);
    combat.entry_chains.entries[slot] = battle::FoeEntry{};
    combat.entry_chains.link(battle::EntryChains::kFoes, slot);
  }
}

TEST(EntryBridge, TheRemoveCommandTakesTheFoeOfTheIdAndEndsTheWait) {
  FrameWorld f;
  f.world.combat.ops = std::make_shared<NoCombatOps>();
  two_foes(f.world.combat);
  f.world.combat.entry_done = 1;
  f.world.talk.current = CharRef::scene(1);
  f.world.remove_character(5, 9);
  EXPECT_TRUE(f.world.talk.current.is_none());
  EXPECT_EQ(f.world.talk.previous.slot(), 1u);
  EXPECT_EQ(f.world.combat.entry_chains.walk(0), (std::vector<battle::Slot>{0}));
  EXPECT_FALSE(f.world.combat.enemy_states[1].present());
  EXPECT_FALSE(f.world.combat.scene.contains(1));
  // An id no foe has leaves the chains and the wait alone.
  f.world.talk.current = CharRef::scene(0);
  f.world.remove_character(6, 3);
  EXPECT_EQ(f.world.talk.current.slot(), 0u);
  EXPECT_EQ(f.world.combat.entry_chains.walk(0), (std::vector<battle::Slot>{0}));
}

TEST(EntryBridge, TheEntryContextCarriesTheAreasKeyAndState) {
  CombatState s;
  CombatContext context;
  SaveData save = SaveData::zeroed();
  context.save = &save;
  context.place.kind = 2;
  context.place.dungeon = 12;
  context.place.section = 3;
  context.place.floor = 4;
  WorldView view;
  view.context = &context;
  const auto key = with_entry_cx(s, view, [&](battle::EntryCx& e, CombatCx& cx) {
    EXPECT_EQ(e.scene, &s.scene);
    EXPECT_EQ(e.enemy_states, &s.enemy_states);
    EXPECT_EQ(e.encounter, &s.encounter);
    EXPECT_EQ(e.save, &save);
    EXPECT_EQ(e.world, static_cast<battle::EntryWorld*>(&cx));
    EXPECT_EQ(e.tables, nullptr) << "no shared data loaded";
    return e.key();
  });
  EXPECT_EQ(key, (std::array<std::int32_t, 4>{2, 12, 3, 4}));
}

}  // namespace
}  // namespace tovel::world
