// The built dungeon's answers to a starting battle through the world's area operations:
// the set-up made once a visit, the battle it was handed back kept and returned, the
// generator it hands on.
#include <gtest/gtest.h>

#include <variant>

#include "dungeon_build_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/battle/battle_setup.h"
#include "tovel/world/area.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/place.h"
#include "tovel/world/town.h"

namespace tovel::dungeon {
namespace {

using testing::archive;
using testing::random_input;
using testing::shared_group;

// A token of an incomplete record: only its identity is compared.
template <class T>
std::shared_ptr<T> kept_token(int& place) {
  // The aliasing constructor shares ownership of a throwaway int while get() returns the address
  // of place. Releasing the pointer therefore neither deletes place nor needs T to be complete,
  // but it must not be dereferenced.
  return std::shared_ptr<T>(std::make_shared<int>(0), reinterpret_cast<T*>(&place));
}

// The reference points into the layout, so the caller has to keep the layout in a named variable
// for as long as it reads the field. A missing set-up or another form ends the run instead of
// returning null.
const battle::DungeonBattleField& battle_field_of(const world::EncounterLayout& layout) {
  if (!layout.setup) tovel::fatal("no set-up");
  const auto* field = std::get_if<battle::DungeonBattleField>(&layout.setup->form);
  if (field == nullptr) tovel::fatal("not a dungeon's set-up");
  return *field;
}

std::unique_ptr<world::Area> built_dungeon() {
  auto made = make_dungeon_area(shared_group().table(), archive(), random_input());
  if (!made) tovel::fatal(made.error());
  return std::move(*made);
}

// The steps build on each other through the state of one area: the first call uses up the visit's
// set-up, restore_floor lodges a battle, the second call takes it out, and the third finds
// nothing.
TEST(DungeonBattleSlots, TheSetUpComesOnceAVisitAndTheKeptBattleComesBack) {
  const std::unique_ptr<world::Area> area = built_dungeon();
  DungeonArea& d = *dungeon_of(*area);
  ASSERT_TRUE(d.rng) << "the build hands the layout's generator on";
  // Copied before the first call, so the comparisons below show that neither the field's generator
  // nor the dungeon's has moved.
  const Rng rng = *d.rng;

  const world::EncounterLayout first =
      area->encounter_layout({.encounter_type = 9, .encounter_level = 5, .encounter_class = 131});
  EXPECT_EQ(first.second, -1);
  const battle::DungeonBattleField& a = battle_field_of(first);
  ASSERT_TRUE(a.setup);
  EXPECT_EQ(a.setup->band, 1);
  EXPECT_EQ(a.setup->class_flag, 1);
  EXPECT_EQ(a.setup->dungeon_type, d.dungeon_type);
  ASSERT_EQ(a.setup->rooms.size(), d.floors.size());
  for (const auto& rooms : a.setup->rooms) EXPECT_EQ(rooms.size(), 15u);
  EXPECT_FALSE(a.setup->items) << "a random dungeon has no gimmick set";
  EXPECT_EQ(a.rng, rng) << "the dungeon's own generator, untouched";
  EXPECT_EQ(d.rng, rng);
  EXPECT_FALSE(a.kept_record);
  EXPECT_FALSE(a.kept_list);
  EXPECT_EQ(a.last, -1);

  // Two separate variables give two addresses, so a record and a list swapped on the way would
  // show.
  int record = 0, list = 0;
  area->restore_floor(kept_token<world::FloorState>(record), kept_token<world::LeaveRecords>(list));
  const world::EncounterLayout second = area->encounter_layout({.encounter_type = 12});
  const battle::DungeonBattleField& b = battle_field_of(second);
  EXPECT_FALSE(b.setup) << "a second battle in the same visit";
  EXPECT_EQ(b.kept_record.get(), reinterpret_cast<world::FloorState*>(&record));
  EXPECT_EQ(b.kept_list.get(), reinterpret_cast<world::LeaveRecords*>(&list));
  const world::EncounterLayout third = area->encounter_layout({});
  const battle::DungeonBattleField& c = battle_field_of(third);
  EXPECT_FALSE(c.kept_record) << "the dungeon keeps none once it handed it back";
  EXPECT_FALSE(c.kept_list);

  // Leaving by the exit starts a new visit.
  world::TownState place;
  // With section 1 the exit request also clears the dungeon's battle_ready, which is what lets the
  // next call bring a set-up again.
  place.section = 1;
  (void)area->town_request(true, place, 0);
  const world::EncounterLayout next_visit = area->encounter_layout({.encounter_type = 12});
  const battle::DungeonBattleField& after = battle_field_of(next_visit);
  ASSERT_TRUE(after.setup);
  // Type 12 gives band 2, and without class 131 the flag is 0, so this is a fresh set-up and not
  // the first one repeated.
  EXPECT_EQ(after.setup->band, 2);
  EXPECT_EQ(after.setup->class_flag, 0);
}

TEST(DungeonBattleSlots, AnUnsetGeneratorIsHandedOnAsThirteen) {
  const std::unique_ptr<world::Area> area = built_dungeon();
  DungeonArea& d = *dungeon_of(*area);
  // With no generator present, the call has to create one with seed 13 and no draws. It is stored
  // in the dungeon as well as handed on, so both continue from the same state.
  d.rng.reset();
  const world::EncounterLayout layout = area->encounter_layout({});
  EXPECT_EQ(battle_field_of(layout).rng, (Rng{13, 0}));
  EXPECT_EQ(d.rng, (Rng{13, 0}));
}

}  // namespace
}  // namespace tovel::dungeon
