#include <gtest/gtest.h>

#include <algorithm>

#include "entry_kit.h"
#include "support/encounter_fixture.h"
#include "support/world_fakes.h"
#include "tovel/battle/battle_setup.h"
#include "tovel/battle/spawn.h"
#include "tovel/world/cast_row.h"
#include "tovel/world/combat/encounter_parts.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

using testing::EncounterWorld;

std::shared_ptr<const battle::BattleSetup> setup_of(battle::BattleSetup setup) {
  return std::make_shared<const battle::BattleSetup>(std::move(setup));
}

CombatEntryAnswer call_again(EncounterWorld& w) {
  CombatContext context;
  CombatEntryLists lists{w.world.entry_list_a, w.world.entry_list_b, nullptr};
  CombatEntryContext entry;
  const EncounterLayout layout = w.area->encounter_layout({});
  return combat_ops(w.world.combat).combat_entry_step(w.world, context, {}, lists, layout, entry);
}

std::vector<std::int32_t> object_kinds(const CombatState& combat) {
  std::vector<std::int32_t> out;
  for (const battle::Slot s : combat.entry_chains.walk(battle::EntryChains::kObjects)) {
    out.push_back(combat.entry_chains.boxed(s)->placement.kind);
  }
  return out;
}

TEST(EncounterStep, ScriptFoesAndCirclesStandOnce) {
  EncounterWorld w(AreaType::Town, nullptr, 0);
  w.world.save_record.save.set_u8(battle::entry_save::kPartyCall, 9);
  // Three foes of kind 12, a circle bringing foes, and two bosses of which the second wins.
  w.world.entry_list_b = {{5, 12, -1, 3}, {7, 4, -1, 0}, {7, 9, -1, 0}};
  w.world.entry_list_a = {{0, 12, -1, 1}, {2, 12, -1, 1}};
  testing::RecordingCast cast;
  w.world.area_entry_step({}, cast);
  EXPECT_EQ(w.world.combat.entry_done, 1);
  EXPECT_EQ(w.world.combat.entry_chains.walk(battle::EntryChains::kFoes).size(), 3u);
  EXPECT_EQ(w.world.combat.entry_chains.walk(battle::EntryChains::kCircles).size(), 1u);
  EXPECT_EQ(w.world.combat.mode_tracker.mode, 2);

  // A second call answers nothing and places nothing.
  const std::size_t slots = w.world.combat.scene.slot_count();
  const std::size_t events = w.world.combat.events.size();
  const CombatEntryAnswer again = call_again(w);
  EXPECT_FALSE(again.boss);
  EXPECT_FALSE(again.rng);
  EXPECT_EQ(w.world.combat.scene.slot_count(), slots);
  EXPECT_EQ(w.world.combat.events.size(), events);
}

TEST(EncounterStep, TheLastBossNumberIsAnswered) {
  EncounterWorld w(AreaType::Town, nullptr, 0);
  CombatContext context;
  std::vector<FileEntry> items{{7, 4, -1, 0}, {7, 9, -1, 0}};
  CombatEntryLists lists{{}, items, nullptr};
  CombatEntryContext entry;
  const CombatEntryAnswer answer =
      combat_ops(w.world.combat).combat_entry_step(w.world, context, {}, lists, EncounterLayout{}, entry);
  EXPECT_EQ(answer.boss, 9u);
  EXPECT_FALSE(answer.rng);
}

TEST(EncounterStep, ATownGetsAFreshIndexTheEncounterTableAndItsScriptEntries) {
  EncounterWorld w(AreaType::Town, nullptr, 0);
  CombatState& combat = w.world.combat;
  combat.entry_chains.key = {9, 9, 9, 9};
  combat.encounter.marks[3] = 1;
  // The file list puts a foe of kind 12 and stands a circle bringing kind 20.
  FileList files;
  files.halves[0][0] = {5, 12, -1, 1};
  files.halves[1][0] = {0, 20, -1, 1};
  w.world.file_list = std::make_unique<FileList>(files);
  w.world.entry_list_b = {{5, 14, -1, 0}};
  testing::RecordingCast cast;
  w.world.area_entry_step({}, cast);
  EXPECT_EQ(combat.entry_chains.key, (std::array<std::int32_t, 4>{0, 1, -1, -1})) << "the town's row, no section";
  EXPECT_EQ(combat.encounter.marks[3], 0) << "the table starts afresh";
  EXPECT_EQ(combat.encounter.marks[12], 1);
  EXPECT_EQ(combat.encounter.marks[20], 1);
  EXPECT_EQ(combat.encounter.id_count, 2);
  ASSERT_EQ(combat.entry_chains.walk(battle::EntryChains::kFoes).size(), 1u);
  EXPECT_EQ(combat.scene.at(combat.entry_chains.walk(battle::EntryChains::kFoes)[0]).head().char_id, 14);
}

TEST(EncounterStep, ADungeonsPreparedCharactersRoomsPointsAndScriptsStandOnce) {
  EncounterWorld w(AreaType::Dungeon, setup_of({testing::synthetic_dungeon_field()}), 2);
  CombatState& combat = w.world.combat;
  // A kind-4 character is one of the party's rows (29).
  // A kind-6 item of no foe kind draws one from the area's table, which holds kind 12.
  w.world.entry_list_b = {{3, 2, 0, 0},  {4, 29, -1, 0}, {5, 12, -1, 2},
                          {6, 13, -1, 0}, {6, 0xFFFF, -1, 0}, {7, 9, -1, 0}};
  FileList files;
  files.halves[0][0] = {5, 12, -1, 1};
  w.world.file_list = std::make_unique<FileList>(files);
  w.world.entry_list_a = {{0, 12, -1, 1}, {1, 20, -1, 1}, {2, 12, -1, 1}, {-1, 12, -1, 1}};
  const Lcg64 world_random = combat.world_random;
  const Mt19937 mt = combat.mt;
  // The characters of kinds 3 and 4 go to the world's callback, which finds no rows.
  std::vector<std::int32_t> asked;
  const CastRowEffect place_chara{.rows = [&](std::int32_t n) -> Made<NpcRow> {
    asked.push_back(n);
    return std::unexpected(std::string("no rows"));
  }};
  CombatContext context;
  context.place = w.world.place;
  context.save = &w.world.save_record.save;
  context.common = &w.area->common;
  CombatEntryLists lists{w.world.entry_list_a, w.world.entry_list_b, nullptr};
  CombatEntryContext entry{.place_chara = &place_chara};
  const EntryParams params = WorldState::entry_params(0, w.world.area_record, w.world.place, w.world.file_list.get());
  const CombatEntryAnswer answer = combat_ops(combat).combat_entry_step(w.world, context, params, lists,
                                                                        w.area->encounter_layout({}), entry);
  EXPECT_EQ(answer.boss, 9u);
  EXPECT_FALSE(answer.rng) << "a dungeon gives no field state";
  EXPECT_EQ(asked, (std::vector<std::int32_t>{2, 29}));

  // The prepared characters come first, the second one without a record.
  EXPECT_EQ(combat.scene.party.items(), (std::vector<battle::Slot>{0, 1}));
  EXPECT_EQ(combat.scene.others.items().front(), 2u);
  ASSERT_EQ(combat.members.size(), 2u);
  EXPECT_EQ(combat.members.at(0).sub_id, testing::kPreparedIds[0]);
  EXPECT_EQ(combat.members.at(2).sub_id, testing::kPreparedIds[2]);

  // Circles: the room marked 1 (not the unmade one), the circle item and the two script
  // circles of w0 0 and 1.
  EXPECT_EQ(combat.entry_chains.walk(battle::EntryChains::kCircles).size(), 4u);
  // Foes: two of kind 12, one of kind 13 and one drawn, of kind 12.
  std::vector<std::int32_t> foes;
  for (const battle::Slot s : combat.entry_chains.walk(battle::EntryChains::kFoes)) {
    foes.push_back(combat.scene.at(s).head().char_id);
  }
  EXPECT_EQ(foes, (std::vector<std::int32_t>{12, 12, 13, 12}));

  // The rooms marked 0 and the fixed item drew first; the points go on from there, one
  // draw each whatever their kind.
  Rng rng{13, 0};
  (void)rng.next();
  (void)rng.next();
  std::vector<std::int32_t> types;
  for (const std::uint8_t kind : {2, 4, 5, 6, 7}) {
    const std::uint32_t seed = rng.next();
    types.push_back(testing::kPointTypes[kind == 2 ? seed & 3u : kind - 4u]);
  }
  EXPECT_EQ(object_kinds(combat), types);

  // Every event is queued as tag 3, and the weapons and dust sources they ask for stand.
  std::size_t weapons = 0;
  for (const CombatEvent& e : combat.events) {
    EXPECT_EQ(e.tag, 3);
    if (!e.entry) continue;
    if (e.entry->kind == 8) {
      ++weapons;
      ASSERT_TRUE(combat.weapons.contains(e.slot));
      EXPECT_EQ(combat.weapons.at(e.slot).rows.size(), std::min<std::size_t>(2, std::max(e.entry->value, 0)));
    }
    if (e.entry->kind == 9) {
      ASSERT_TRUE(combat.dust_sources.contains(e.slot));
      EXPECT_EQ(combat.dust_sources.at(e.slot).size(), static_cast<std::size_t>(std::max(e.entry->value, 0)));
    }
  }
  EXPECT_GT(weapons, 0u) << "the foes of kind 12 carry weapons";
  // The set-up draws from the battle's generator and leaves the combat random state.
  EXPECT_EQ(combat.world_random, world_random);
  EXPECT_NE(combat.mt, mt);

  // A second call changes nothing and answers nothing.
  const std::size_t slots = combat.scene.slot_count(), events = combat.events.size();
  const CombatEntryAnswer again = call_again(w);
  EXPECT_FALSE(again.boss);
  EXPECT_FALSE(again.rng);
  EXPECT_EQ(combat.scene.slot_count(), slots);
  EXPECT_EQ(combat.events.size(), events);
  EXPECT_EQ(combat.members.size(), 2u);
}

TEST(EncounterStep, AFieldsGeneratorComesBackAsItsThreeBuildersLeaveIt) {
  const battle::FieldBattleSetup setup = testing::synthetic_field_setup();
  EncounterWorld w(AreaType::Field, setup_of({setup}), 1);
  testing::RecordingCast cast;
  w.world.area_entry_step({}, cast);

  battle::testkit::EntryArea a;
  a.chains = battle::EntryChains::make(a.cx);
  combat::FieldPart part = combat::field_part(setup, 0);
  combat::place_field_part(a.chains, a.cx, a.hooks, part);
  ASSERT_NE(part.rng, setup.rng);
  EXPECT_EQ(w.area->base().rng, part.rng);

  // The lake's special object, the rows' groups of the field type's kind, and a circle
  // in every block of a field with its own id.
  const std::vector<std::int32_t> kinds = object_kinds(w.world.combat);
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), 20);
  EXPECT_GE(std::ranges::count(kinds, 25), 3);
  EXPECT_EQ(w.world.combat.entry_chains.walk(battle::EntryChains::kCircles).size(), 16u);
}

}  // namespace
}  // namespace tovel::world

namespace tovel::combat {
namespace {

TEST(AreaEncounters, KindsPastTheFoeRecordsMarkNothing) {
  const battle::Tables tables = battle::testkit::entry_tables();
  struct Case {
    const char* name;
    world::FileEntry put, circle;
    std::int16_t put_code, circle_flag;
  } kCases[] = {
      {"known kinds stay", {5, 12, -1, 1}, {0, 20, -1, 1}, 5, 0},
      {"a put past the records", {5, 400, -1, 1}, {0, 20, -1, 1}, -1, 0},
      {"an own-group put keeps its bit", {0x45, 400, -1, 1}, {0, 20, -1, 1}, 0x40, 0},
      {"a circle past the records", {5, 12, -1, 1}, {0, 0xFFFF, -1, 1}, 5, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    world::EntryParams params;
    params.lists[0][0] = c.put;
    params.lists[1][0] = c.circle;
    const battle::AreaEncounters area = area_encounters(params, tables, {});
    EXPECT_EQ(static_cast<std::int16_t>(area.puts[0]), c.put_code);
    EXPECT_EQ(static_cast<std::int16_t>(area.circles[0]), c.circle_flag);
    battle::EncounterTable table;
    battle::entry::mark_area_foes(table, tables, {}, area);
  }
}

}  // namespace
}  // namespace tovel::combat
