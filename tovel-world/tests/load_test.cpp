#include "tovel/world/load.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "frame_fakes.h"
#include "support/load_fakes.h"
#include "tovel/data/log.h"
#include "tovel/data/field/generate.h"
#include "tovel/world/systems/fireflies.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/town/sources.h"

namespace tovel::world {
namespace {

using testing::FakeNeighbours;
using testing::RecordingArea;

LoadArgs args_for(std::int32_t kind, std::int8_t town = 0) {
  LoadArgs args;
  args.save_record = testing::record_in_town(town);
  args.save_record.mt_counter = 0x2222;
  args.save_record.world_random = 77;
  args.place.kind = kind;
  args.place.previous_kind = kind;
  args.area_record.field_type = 4;
  args.party = PartyBlock::fresh();
  args.party.cast_entries.entries[0].value = 9;
  return args;
}

// A failed load answers its error and hands the record back untouched, not marked loaded.
template <class Loaded>
void expect_failed(const Loaded& world, const std::string& want, const WorldSaveRecord& given) {
  ASSERT_FALSE(world);
  EXPECT_EQ(world.error().error, want);
  EXPECT_EQ(world.error().record, given);
  EXPECT_EQ(world.error().record.save.u8_at(kSaveLoaded), 0);
}

TEST(WorldLoad, AFailedLoadAnswersItsErrorAndHandsTheRecordBack) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int8_t town;
    std::function<void(FakeNeighbours&)> change;
    std::string want;
  } kCases[] = {
      {"a place of kind 3", 3, 0, {}, "area 3: not a field or a dungeon"},
      {"town byte 0xFF", 0, -1, {}, "town -1: no such Root Town"},
      {"town byte 6", 0, 6, {}, "town 6: no such Root Town"},
      {"town 5 in the first volume", 0, 5, {}, "town 5: Sal has none"},
      {"the town's volume", 0, 0, [](FakeNeighbours& n) { n.fail_volume = "DATA/GCMN.PRG: no known volume"; },
       "DATA/GCMN.PRG: no known volume"},
      {"a field's volume", 1, 0, [](FakeNeighbours& n) { n.fail_volume = "no volume"; }, "no volume"},
      {"the town builder", 0, 0, [](FakeNeighbours& n) { n.fail_town = "town_a: missing"; }, "town_a: missing"},
      {"the town's combat", 0, 0, [](FakeNeighbours& n) { n.fail_combat = "battle tables"; }, "battle tables"},
      {"the town's encounters", 0, 0, [](FakeNeighbours& n) { n.fail_encounters = "encounters"; }, "encounters"},
      {"the town's player model", 0, 0, [](FakeNeighbours& n) { n.fail_model = "CMP_trall"; }, "CMP_trall"},
      {"the story map", 1, 0, [](FakeNeighbours& n) { n.fail_story = "story map 3"; }, "story map 3"},
      {"the field", 1, 0, [](FakeNeighbours& n) { n.fail_field = "field type 4 has no field"; },
       "field type 4 has no field"},
      {"the dungeon", 2, 0, [](FakeNeighbours& n) { n.fail_dungeon = "dungeon type 12"; }, "dungeon type 12"},
      {"a field's combat", 1, 0, [](FakeNeighbours& n) { n.fail_combat = "battle tables"; }, "battle tables"},
      {"a dungeon's player model", 2, 0, [](FakeNeighbours& n) { n.fail_model = "CMP_trall"; }, "CMP_trall"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    if (c.change) c.change(n);
    LoadArgs args = args_for(c.kind, c.town);
    const WorldSaveRecord given = args.save_record;
    expect_failed(WorldState::load(n, std::move(args)), c.want, given);
  }
}

TEST(WorldLoad, FirefliesWithoutTheirFieldFailTheAreaAndHandTheRecordBack) {
  static const systems::FireflyParams fireflies{.count = 4};
  static const systems::AreaFireflyParams swarms{.flags = 0, .count = 5};
  static const systems::ParamRecord kFireflies{&fireflies}, kSwarms{&swarms};
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint64_t system;
    const systems::ParamRecord* record;
    bool field;
    std::string want;
  } kCases[] = {
      {"a field's fireflies without its field record", 1, 9, &kFireflies, false, "a field's fireflies"},
      {"a field's fireflies without the field's data", 1, 9, &kFireflies, true, "a field"},
      {"the area fireflies outside a field or a dungeon", 1, 10, &kSwarms, false, "an area's fireflies"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    n.area_descs = {{c.system, c.record}};
    n.area_context = [&](systems::BuildContext& context) {
      if (c.field) context.field = systems::FieldValues{};
    };
    LoadArgs args = args_for(c.kind);
    const WorldSaveRecord given = args.save_record;
    expect_failed(WorldState::load(n, std::move(args)), c.want, given);
  }
  // With its field record and data the same field loads.
  FakeNeighbours n;
  static const Field layout{};
  n.area_descs = {{9, &kFireflies}, {10, &kSwarms}};
  n.area_context = [](systems::BuildContext& context) {
    context.field = systems::FieldValues{};
    context.layout = &layout;
  };
  auto world = WorldState::load(n, args_for(1));
  ASSERT_TRUE(world) << world.error().error;
}

TEST(WorldLoad, TheSixthTownIsTheFourthVolumes) {
  FakeNeighbours n;
  n.disc_volume = Volume::from_index(3);
  auto world = WorldState::load(n, args_for(0, 5));
  ASSERT_TRUE(world) << world.error().error;
  EXPECT_EQ(static_cast<RecordingArea&>(*world->area).tag, 105);
}

TEST(WorldLoad, TheBattleGeneratorIsWarmedByTheEntryCount) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint8_t fresh;
    std::int32_t base;
    std::uint32_t steps;
  } kCases[] = {
      {"a town, fresh", 0, 1, 100, 102}, {"a town", 0, 0, 100, 112},  {"a field, fresh", 1, 1, 100, 102},
      {"a dungeon", 2, 0, 100, 112},     {"a negative base", 1, 0, -50, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    LoadArgs args = args_for(c.kind);
    args.entry_counts.fresh_entry = c.fresh;
    args.entry_counts.base = c.base;
    EXPECT_EQ(warm_count(args.entry_counts), c.steps);
    auto world = WorldState::load(n, std::move(args));
    ASSERT_TRUE(world) << world.error().error;
    std::uint16_t counter = 0x2222;
    EXPECT_EQ(world->combat.mt, Mt19937::warmed(c.steps, counter));
    EXPECT_EQ(world->combat.mt_counter, counter);
    EXPECT_EQ(world->combat.world_random.state, 77u);
  }
}

TEST(WorldLoad, TheFirstEventsAndPhaseFollowTheEntry) {
  const WorldEvent e0{.tag = 4, .first = 0}, e1{.tag = 4, .first = 1}, e2{.tag = 4, .first = 2},
      e6{.tag = 4, .first = 6};
  struct Case {
    const char* name;
    std::int32_t kind;
    std::uint8_t fresh;
    bool changed;
    std::vector<WorldEvent> events;
    std::uint32_t phase;
  } kCases[] = {
      {"a town, fresh and unchanged", 0, 1, false, {e6, e2}, 1},
      {"a town, unchanged", 0, 0, false, {e6}, 0},
      {"a town, changed", 0, 0, true, {e0, e6}, 0},
      {"a town, changed and fresh", 0, 1, true, {e6, e1}, 1},
      {"a field, fresh and unchanged", 1, 1, false, {e2}, 1},
      {"a field, unchanged", 1, 0, false, {e6}, 0},
      {"a field, changed", 1, 0, true, {e0, e6}, 0},
      {"a dungeon, changed and fresh", 2, 1, true, {e1}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    LoadArgs args = args_for(c.kind);
    args.entry_counts.fresh_entry = c.fresh;
    if (c.changed) args.place.previous_dungeon = 4;
    auto world = WorldState::load(n, std::move(args));
    ASSERT_TRUE(world) << world.error().error;
    EXPECT_EQ(world->events, c.events);
    EXPECT_EQ(world->step_phase, c.phase);
    EXPECT_EQ(world->step_count, 0u);
  }
}

TEST(WorldLoad, ADungeonTakesItsParkedFloorByTheClampedIndex) {
  struct Case {
    const char* name;
    std::int32_t floor;
    std::int32_t previous_kind;
    bool carry;
    int tag;
  } kCases[] = {
      {"floor 5 takes parked floor 2", 5, 2, true, 12},
      {"a negative floor takes floor 0", -1, 2, true, 10},
      {"floor 1", 1, 2, true, 11},
      {"coming from a field drops the floors", 1, 1, true, 3},
      {"nothing parked builds the floor", 1, 2, false, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    LoadArgs args = args_for(2);
    args.place.section = c.floor;
    args.place.previous_kind = c.previous_kind;
    args.save_record.area_mark = {40, 3};
    if (c.carry) args.carry = testing::parked_floors(0);
    auto world = WorldState::load(n, std::move(args));
    ASSERT_TRUE(world) << world.error().error;
    auto& area = static_cast<RecordingArea&>(*world->area);
    EXPECT_EQ(area.tag, c.tag);
    EXPECT_EQ(area.systems_restored, 1);
    EXPECT_EQ(area.systems_refreshed, 1);
    const bool reused = c.tag != 3;
    EXPECT_EQ(area.resumed, reused);
    if (reused) {
      EXPECT_EQ(area.common.mark_flag, 1);
      EXPECT_EQ(area.common.mark, (AreaMark{40, 0}));
      const std::size_t taken = static_cast<std::size_t>(c.tag - 10);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(world->parked_floors.floors[i] == nullptr, i == taken);
    } else {
      for (const auto& floor : world->parked_floors.floors) EXPECT_FALSE(floor);
    }
  }
}

TEST(WorldLoad, AParkedFloorGoesBackToItsFirstFloorOnlyWhenEveryConditionHolds) {
  struct Case {
    const char* name;
    std::uint32_t field_type;
    std::int32_t floor;
    std::int32_t previous_floor;
    std::int32_t room;
    std::uint32_t key;
    bool back;
  } kCases[] = {
      {"every condition", 4, 0, 1, 6, 6, true},
      {"a type with its own layout", 5, 0, 1, 6, 6, false},
      {"no field type", 11, 0, 1, 6, 6, false},
      {"a floor index clamped to 0", 4, -1, 1, 6, 6, false},
      {"coming from floor 2", 4, 0, 2, 6, 6, false},
      {"a negative room", 4, 0, 1, -1, 0xFFFFFFFFu, false},
      {"another room than the key", 4, 0, 1, 6, 7, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    LoadArgs args = args_for(2);
    args.area_record.field_type = c.field_type;
    args.place.section = c.floor;
    args.place.previous_section = c.previous_floor;
    args.place.room = c.room;
    args.carry = testing::parked_floors(c.key);
    auto world = WorldState::load(n, std::move(args));
    ASSERT_TRUE(world) << world.error().error;
    const auto& area = static_cast<RecordingArea&>(*world->area);
    EXPECT_EQ(area.reentered.has_value(), c.back);
    if (c.back) { EXPECT_EQ(*area.reentered, c.room); }
  }
}

TEST(WorldLoad, EveryAreaButATownStartsWithTheEntryStepAndEveryLoadMarksTheSave) {
  struct Case {
    const char* name;
    std::int32_t kind;
    bool story;
    std::uint8_t flag;
    AreaType type;
    CastType cast;
  } kCases[] = {
      {"a town", 0, false, 0, AreaType::Town, CastType::FlagRace},
      {"a field", 1, false, 1, AreaType::Field, CastType::Npc},
      {"a story map", 1, true, 1, AreaType::StoryMap, CastType::Npc},
      {"a dungeon", 2, false, 1, AreaType::Dungeon, CastType::Npc},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    n.story_map_here = c.story;
    auto world = WorldState::load(n, args_for(c.kind));
    ASSERT_TRUE(world) << world.error().error;
    EXPECT_EQ(world->flags.combat_entry_flag, c.flag);
    EXPECT_EQ(world->flags.party_free, 1);
    EXPECT_EQ(world->save_record.save.u8_at(kSaveLoaded), 1);
    EXPECT_EQ(world->area->type_id(), c.type);
    EXPECT_EQ(world->cast.get().type_id(), c.cast);
    EXPECT_EQ(world->loaded_kind, static_cast<std::uint32_t>(c.kind));
    EXPECT_EQ(world->party.cast_entries.entries[0].value, 0);
    EXPECT_EQ(world->texts.size(), 2u);
    EXPECT_EQ(world->texts[0], "Alba");
    EXPECT_EQ(world->chara_files[1], "");
  }
}

TEST(WorldLoad, ThePlayerModelFallsBackWhenMemberZeroNamesNone) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::optional<std::string> member;
    std::string asked;
  } kCases[] = {{"a town without a name", 0, std::nullopt, "cwdhsw02"},
                {"a field without a name", 1, std::nullopt, "cwdhsw02"},
                {"a named member", 2, "cwpcbl02", "cwpcbl02"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    n.member_model = c.member;
    ASSERT_TRUE(WorldState::load(n, args_for(c.kind)));
    EXPECT_EQ(n.model_asked, c.asked);
  }
}

TEST(WorldLoad, AnAreaWhoseMapFailsWarnsAndLoads) {
  testing::capture_warnings();
  (void)log::ConsoleLog::take();
  struct Case {
    const char* name;
    std::int32_t kind;
    std::string warning;
  } kCases[] = {{"a town", 0, "WARN: the town's map: map_t0: missing"},
                {"a field", 1, "WARN: the area's map: map_t0: missing"},
                {"a dungeon", 2, "WARN: the area's map: map_t0: missing"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    n.map_error = "map_t0: missing";
    auto world = WorldState::load(n, args_for(c.kind));
    ASSERT_TRUE(world) << world.error().error;
    EXPECT_EQ(static_cast<RecordingArea&>(*world->area).map_loads, 1);
    const std::vector<std::string> lines = log::ConsoleLog::take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, c.warning.size()), c.warning);
  }
}

TEST(WorldLoad, ATownWhoseGateFailsWarnsAndLoadsWithoutAGate) {
  testing::capture_warnings();
  (void)log::ConsoleLog::take();
  struct Case {
    const char* name;
    std::optional<std::string> gate_error;
    bool gate;
    std::size_t warnings;
  } kCases[] = {{"the gate", "DMY_gate", false, 1}, {"a gate", std::nullopt, true, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    n.fail_gate = c.gate_error;
    auto world = WorldState::load(n, args_for(0));
    ASSERT_TRUE(world) << world.error().error;
    EXPECT_EQ(world->cast.get().type_id(), CastType::FlagRace);
    EXPECT_EQ(n.flag_race_gate, c.gate);
    const std::vector<std::string> lines = log::ConsoleLog::take();
    ASSERT_EQ(lines.size(), c.warnings);
    if (c.warnings != 0) {
      EXPECT_EQ(lines[0].substr(0, 31), "WARN: the town's gate: DMY_gate");
    }
  }
}

TEST(WorldLoad, ATownsNpcCastIsHandedItsSourcesBeforeTheFlagRaceWrapsIt) {
  struct Case {
    const char* name;
    std::int32_t kind;
    bool real_casts, with_sources;
    bool asked, installed;
  } kCases[] = {
      {"a town's NPC cast takes the sources", 0, true, true, true, true},
      {"a town whose neighbours give none keeps none", 0, true, false, true, false},
      {"a cast that is no NPC cast is asked for none", 0, false, true, false, false},
      {"a field asks for none", 1, true, true, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    n.disc_volume = Volume::from_index(1);
    n.real_casts = c.real_casts;
    if (c.with_sources) n.cast_sources = std::make_shared<town::TableTownSources>(Volume::from_index(1), nullptr, 3);
    auto world = WorldState::load(n, args_for(c.kind, 3));
    ASSERT_TRUE(world) << world.error().error;
    EXPECT_EQ(std::ranges::count(n.calls, std::string("town_cast_sources")), c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(n.sources_asked, (std::pair<std::uint8_t, std::int32_t>{1, 3}));
    }
    NpcCast* npcs = world->cast.get().npcs_edit();
    const bool installed = npcs != nullptr && npcs->parts->town && npcs->parts->town->sources &&
                           npcs->parts->town->sources == n.cast_sources;
    EXPECT_EQ(installed, c.installed);
    if (c.kind == 0 && c.real_casts) {
      EXPECT_EQ(world->cast.get().type_id(), CastType::FlagRace) << "the flag race wraps the NPC cast";
    }
  }
}

TEST(WorldLoad, AStoryMapBuildsNoMap) {
  FakeNeighbours n;
  n.story_map_here = true;
  auto world = WorldState::load(n, args_for(1));
  ASSERT_TRUE(world);
  EXPECT_EQ(static_cast<RecordingArea&>(*world->area).map_loads, 0);
}

TEST(WorldLoad, ATownsColourValueFollowsTheSpecialSwitch) {
  for (const std::uint8_t switch_byte : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(switch_byte));
    FakeNeighbours n;
    LoadArgs args = args_for(0);
    args.save_record.save.set_u8(kSaveSpecialSwitch, switch_byte);
    auto world = WorldState::load(n, std::move(args));
    ASSERT_TRUE(world);
    EXPECT_EQ(world->area_record.special_value, switch_byte ? 3 : 2);
    EXPECT_EQ(n.calls.back(), "flag_race of npcs");
  }
}

TEST(WorldLoad, AFieldRestoresItsKeptStateOrTheFreshOne) {
  FieldSave kept;
  kept.state[3].x = 0x41000000u;
  kept.value = 5;
  struct Case {
    const char* name;
    std::int32_t tag;
    FieldSave want;
  } kCases[] = {{"no kept state", 0, FieldSave::fresh()}, {"a kept state", 1, kept}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    LoadArgs args = args_for(1);
    args.save_record.field_state_tag = c.tag;
    args.save_record.field_state = kept.state;
    args.save_record.field_value = kept.value;
    auto world = WorldState::load(n, std::move(args));
    ASSERT_TRUE(world);
    EXPECT_EQ(static_cast<RecordingArea&>(*world->area).field_state, c.want);
  }
  EXPECT_EQ(FieldSave::fresh().state[0].z, 750u);
  EXPECT_EQ(FieldSave::fresh().state[1].w, 0x3F000000u);
}

// The area's ambient systems come back from the record: a field with its weather block,
// a dungeon with the values only.
TEST(WorldLoad, TheAreasSystemsAreRestoredFromTheRecord) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int32_t tag;
    std::uint32_t roll;
  } kCases[] = {
      {"a field with a kept block", 1, 1, 0x41},
      {"a field takes the fresh block", 1, 0, 750},
      {"a dungeon keeps the built thunder", 2, 1, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    n.area_systems.entries.push_back({21, systems::RoomWater{}});
    n.area_systems.entries.push_back({16, systems::RainState{{std::nullopt, 3, 0, 0}, {}}});
    LoadArgs args = args_for(c.kind);
    args.save_record.system_values[19] = -4;
    args.save_record.field_state_tag = c.tag;
    args.save_record.field_state[0].z = 0x41;
    auto world = WorldState::load(n, std::move(args));
    ASSERT_TRUE(world) << world.error().error;
    const auto& entries = static_cast<RecordingArea&>(*world->area).systems.entries;
    EXPECT_EQ(std::get<systems::RoomWater>(entries[0].state).saved, -4);
    EXPECT_EQ(std::get<systems::RainState>(entries[1].state).thunder.roll, static_cast<std::int32_t>(c.roll));
  }
}

TEST(WorldLoad, AFieldTakesTheSpecialAreaOfItsCode) {
  SpecialArea special{.flag = 1, .override_level = 40, .level_word = 3, .special_value = 7};
  struct Case {
    const char* name;
    std::int32_t code;
    std::uint8_t switch_byte;
    std::int32_t value;
    std::int32_t override_level;
    std::uint8_t flag;
  } kCases[] = {{"a code", 71, 0, 7, 40, 1}, {"code 0", 0, 0, 9, 255, 0}, {"the switch keeps the value", 71, 1, 9, 40, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeNeighbours n;
    n.special = special;
    LoadArgs args = args_for(1);
    args.place.dungeon = c.code;
    args.place.previous_dungeon = c.code;
    args.area_record.special_value = 9;
    args.save_record.save.set_u8(kSaveSpecialSwitch, c.switch_byte);
    auto world = WorldState::load(n, std::move(args));
    ASSERT_TRUE(world);
    EXPECT_EQ(world->area_record.special_value, c.value);
    EXPECT_EQ(world->area_record.override_level, c.override_level);
    EXPECT_EQ(world->area_record.special_flag, c.flag);
    EXPECT_EQ(world->area_record.code, c.code);
  }
}

TEST(WorldLoad, AWorldLoadedFromItsOwnRecordKeepsTheImageAndWarmsFromTheSavedCounter) {
  for (const std::int32_t kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    FakeNeighbours n;
    LoadArgs args = args_for(kind);
    args.save_record.save.set_u32(0x2000, 0x01020304u);
    auto first = WorldState::load(n, std::move(args));
    ASSERT_TRUE(first);
    first->combat.mt_counter = 0x5150;
    first->save_record.save.set_u8(0x3000, 0x66);
    const WorldSaveRecord saved = save_record(*first);

    LoadArgs again = args_for(kind);
    again.save_record = saved;
    auto second = WorldState::load(n, std::move(again));
    ASSERT_TRUE(second);
    EXPECT_TRUE(std::ranges::equal(second->save_record.save.bytes(), saved.save.bytes()));
    EXPECT_EQ(second->save_record.save.u8_at(kSaveLoaded), 1);
    std::uint16_t counter = 0x5150;
    EXPECT_EQ(second->combat.mt, Mt19937::warmed(12, counter));
  }
}

}  // namespace
}  // namespace tovel::world
