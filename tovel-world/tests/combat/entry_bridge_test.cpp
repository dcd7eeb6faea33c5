/*
 * Checks the bridge between the world's combat state and the entry routines that work on foes and
 * their chains. with_entry_cx lends a routine a context pointing into the live combat state, runs
 * it, and then turns the events it raised into combat events. The world's remove command is tested
 * from outside, through the chains, the scene, the talk wait and the event queue it changes. The
 * remaining tests call the bridge directly.
 */
#include <algorithm>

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
  // Slots follow the push order in an empty scene, so id 8 gets slot 0 and id 9 slot 1. Ids and
  // slots differ on purpose, which shows up any mix-up of the two. Linking comes last, once the
  // slot's state and entry are filled in.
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

// The command names a foe by character id, while the wait and the chains hold slots, so id 9 has
// to be resolved to slot 1. Ending the wait moves the current reference to previous instead of
// dropping it.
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
  // What the removal reported went on as combat events: the foe of id 9 was removed.
  EXPECT_TRUE(std::ranges::any_of(f.world.combat.events, [](const CombatEvent& e) {
    return e.tag == 3 && e.slot == 1 && e.entry && e.entry->kind == 7 && e.entry->value == 9;
  }));
  // An id no foe has leaves the chains and the wait alone.
  f.world.talk.current = CharRef::scene(0);
  // No foe has id 3, so the wait on slot 0 must go on and the chain must keep its foe.
  f.world.remove_character(6, 3);
  EXPECT_EQ(f.world.talk.current.slot(), 0u);
  EXPECT_EQ(f.world.combat.entry_chains.walk(0), (std::vector<battle::Slot>{0}));
}

TEST(EntryBridge, AnEntryRoutinesEventsQueueInItsOrderAndALeavingMemberLosesItsRecord) {
  CombatState s;
  s.members[2].flag = 4;
  s.members[5].flag = 6;
  s.events.push_back(CombatEvent{.tag = 9});
  const std::uint8_t kinds[] = {3, 7, 6, 7};
  const battle::Slot slots[] = {5, 2, 5, 9};
  // The routine's events collect in the context and are passed on after it returns, behind what
  // was already queued: one old event plus four new ones makes five. Kind 7 also erases the member
  // record of its slot, so slot 2 loses its record, while slot 5, named by kinds 3 and 6, keeps
  // its own. Slot 9 has no record to erase, and its event still goes through.
  with_entry_cx(s, WorldView{}, [&](battle::EntryCx& e, CombatCx&) {
    for (std::size_t i = 0; i < 4; ++i) {
      battle::EntryEvent ev;
      ev.kind = kinds[i];
      ev.slot = slots[i];
      ev.value = static_cast<std::int32_t>(i);
      e.events.push_back(ev);
    }
    // Nothing is queued while the routine runs.
    EXPECT_EQ(s.events.size(), 1u);
    EXPECT_TRUE(s.members.contains(2));
  });
  ASSERT_EQ(s.events.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CombatEvent& ev = s.events[i + 1];
    EXPECT_EQ(ev.tag, 3);
    EXPECT_EQ(ev.slot, slots[i]);
    ASSERT_TRUE(ev.entry.has_value());
    EXPECT_EQ(ev.entry->kind, kinds[i]);
    EXPECT_EQ(ev.entry->value, static_cast<std::int32_t>(i));
  }
  // Only the member that left loses its record; a slot without one is passed on as well.
  EXPECT_FALSE(s.members.contains(2));
  EXPECT_EQ(s.members.at(5).flag, 6);

  // A routine that raises nothing queues nothing and its answer comes back.
  CombatState quiet;
  // The routine's return value is handed through, so callers can get an answer without a captured
  // variable.
  EXPECT_EQ(with_entry_cx(quiet, WorldView{}, [](battle::EntryCx&, CombatCx&) { return 11; }), 11);
  EXPECT_TRUE(quiet.events.empty());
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
  // Comparing addresses shows that the routine works on the combat state itself and not on copies,
  // so its changes last. The combat context also serves as the routine's world, which the cast to
  // its base type compares.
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

// The three address words are packed as decimal groups of three digits: 12 * 1000000 + 345 * 1000
// + 678 = 12345678. With 479 in each place the code is 479479479, which still fits a signed 32-bit
// value.
TEST(EntryBridge, TheWordsBesideTheKeyAreTheServerTheAreaTypeAndTheKeywords) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 3> words;
    std::int32_t code;
  } kCases[] = {
      {"an ordinary address", {12, 345, 678}, 12345678},
      {"the largest words", {479, 479, 479}, 479479479},
      {"no address", {0, 0, 0}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CombatState s;
    CombatContext context;
    context.place.kind = 1;
    context.place.row = 3;
    context.area_record.words = c.words;
    context.area_record.field_type = 4;
    WorldView view;
    view.context = &context;
    const auto words = with_entry_cx(s, view, [](battle::EntryCx& e, CombatCx&) {
      return std::array{e.tag_word, e.type_code, e.area_code};
    });
    EXPECT_EQ(words, (std::array<std::int32_t, 3>{3, 4, c.code}));
  }
}

}  // namespace
}  // namespace tovel::world
