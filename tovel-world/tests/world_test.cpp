/*
 * Checks WorldState and the free functions around it: building a world from its parts, merging
 * characters from a file list, deriving entry parameters, finding markers, and applying town
 * changes. Tables of cases put neighbouring inputs side by side, so each rule is pinned at the
 * place where its answer changes. Fakes stand in for areas, casts, marker lookups and entry picks,
 * which keeps the tests free of real game files.
 */
#include "tovel/world/world.h"

#include <gtest/gtest.h>

#include "support/load_fakes.h"

namespace tovel::world {
namespace {

// Entries fill the half from the front in the given order, and the rest stay value-initialised, so
// a short list reads as a table with an empty tail.
FileHalf half_of(std::initializer_list<FileEntry> entries) {
  FileHalf half{};
  std::size_t i = 0;
  for (const FileEntry& e : entries) half[i++] = e;
  return half;
}

TEST(WorldState, TheTownConstructorStartsEveryPartAtItsStart) {
  WorldSaveRecord record;
  record.mt_counter = 0x1234;
  TownParts parts{.save_record = record, .volume = 2, .town = std::make_unique<testing::RecordingArea>(AreaType::Town, 0)};
  parts.place.kind = 0;
  parts.cast = std::make_unique<testing::NamedCast>(CastType::Npc);
  const WorldState world = WorldState::make(std::move(parts));

  // This copy starts from the record's counter and is passed to warmed, then compared after that
  // call. Any change warmed makes to it is therefore part of the expected value, and the two
  // checks must stay in this order.
  std::uint16_t counter = 0x1234;
  EXPECT_EQ(world.combat.mt, Mt19937::warmed(0, counter));
  EXPECT_EQ(world.combat.mt_counter, counter);
  EXPECT_EQ(world.flags.combat_entry_flag, 0);
  EXPECT_EQ(world.flags.party_free, 1);
  EXPECT_EQ(world.talk_gates, (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(world.event_id, -1);
  EXPECT_EQ(world.event_flags, 0u);
  EXPECT_EQ(world.volume, 2);
  EXPECT_EQ(world.loaded_kind, 0u);
  EXPECT_EQ(world.cast.get().type_id(), CastType::Npc);
  EXPECT_EQ(world.party.party_ids, (std::array<std::int32_t, 3>{0, -1, -1}));
  // A new party holds one member, id 0, in the first entry. An id of -1 marks an entry as free.
  EXPECT_EQ(world.party.cast_entries.entries[0], (CastEntry{0, 1, 0}));
  EXPECT_EQ(world.party.cast_entries.entries[4], (CastEntry{-1, 0, 0}));
  EXPECT_EQ(world.party.cast_entries.count, 1u);
  EXPECT_EQ(world.area_record, AreaRecord{});
  EXPECT_TRUE(world.talk.current.is_none());
  EXPECT_FALSE(world.file_list);
}

// The kind is the low five bits of the first word: 0x23 gives 3 and 0x44 gives 4, which count,
// while 0x25 gives 5, which does not.
TEST(WorldState, CountsTheEntriesOfKindsThreeAndFour) {
  struct Case {
    const char* name;
    FileHalf entries;
    std::uint32_t want;
  } kCases[] = {
      {"all empty", half_of({}), 0},
      {"0x23 counts by its low five bits", half_of({{0x0023}}), 1},
      {"0x25 does not", half_of({{0x0025}}), 0},
      {"3 and 4 both count", half_of({{3}, {4}, {2}, {0x44}}), 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(count_kind_three_four(c.entries), c.want);
  }
}

// In a file entry the second number is the id and the fourth the value. The counter moves only
// when a character is added, so updating id 7 to value 42 leaves it at 10.
TEST(WorldState, MergesTheFileListsCharactersIntoTheRegisteredOnes) {
  CastEntries full;
  for (int i = 0; i < 5; ++i) full.entries[static_cast<std::size_t>(i)] = {i, 0, 0};
  full.count = 5;
  CastEntries present = PartyBlock::fresh().cast_entries;
  present.entries[1] = {7, 1, 3};
  present.count = 2;

  struct Case {
    const char* name;
    CastEntries cast;
    FileHalf entries;
    CastEntries want;
    std::uint32_t counter_after;
  } kCases[] = {
      {"a full table changes nothing", full, half_of({{0, 9, 0, 55}}), full, 10},
      {"an id already present only gets its value", present, half_of({{1, 7, 0, 42}}),
       [&] { auto c = present; c.entries[1].value = 42; return c; }(), 10},
      {"a new id takes the first free entry", present, half_of({{2, 9, 0, 5}, {3, 8, 0, 6}}),
       [&] { auto c = present; c.entries[2] = {9, 0, 5}; c.count = 3; return c; }(), 11},
  };
  for (Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mt19937 rng;
    std::uint32_t counter = 10;
    // Without a request there is nothing to pick, so the empty picker is acceptable here and the
    // answer is empty.
    const auto answer = merge_cast_entries(c.cast, c.entries, rng, counter, nullptr, {});
    EXPECT_FALSE(answer);
    EXPECT_EQ(c.cast, c.want);
    EXPECT_EQ(counter, c.counter_after);
  }
}

// Adding id 5 raises the counter from 4 to 5 before the picker runs, so the picker has to see 5.
// What it returns is passed back as the answer.
TEST(WorldState, AMergeWithARequestAnswersThePickOverTheGrownCount) {
  CastEntries cast = PartyBlock::fresh().cast_entries;
  Mt19937 rng;
  std::uint32_t counter = 4;
  const EntryRequest request;
  std::uint32_t seen = 0;
  const EntryPicker pick = [&](const EntryRequest&, Mt19937&, std::uint32_t n) {
    seen = n;
    EntryObject o;
    o.ids[0] = 12;
    return o;
  };
  const auto answer = merge_cast_entries(cast, half_of({{1, 5, 0, 1}}), rng, counter, &request, pick);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->ids[0], 12);
  EXPECT_EQ(seen, 5u);
}

// Each point from the third on closes a triangle with the two before it, so n points give at most
// n - 2 triangles. A skipped point closes none but still serves as a corner of the next: a, b,
// skipped c, d gives only the triangle b, c, d.
TEST(WorldState, BuildsAPolygonFromAStripOfPoints) {
  const PolygonPoint a{{1}}, b{{2}}, c{{3}}, d{{4}};
  PolygonPoint c_skipped = c;
  c_skipped.skip = true;
  struct Case {
    const char* name;
    std::vector<PolygonPoint> points;
    std::size_t vertices;
  } kCases[] = {
      {"two points are none", {a, b}, 0},
      {"three with the third skipped are none", {a, b, c_skipped}, 0},
      {"three make one triangle", {a, b, c}, 3},
      {"four make two", {a, b, c, d}, 6},
      {"a skipped point still opens the next triangle", {a, b, c_skipped, d}, 3},
  };
  const WorldState world;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto item = world.polygon_item(c.points);
    // No triangles means no item at all, which the table counts as 0 vertices.
    EXPECT_EQ(item ? item->vertices.size() : 0u, c.vertices);
  }
  const auto item = world.polygon_item(std::vector<PolygonPoint>{a, b, c, d});
  ASSERT_TRUE(item);
  // The second triangle starts at b, not a, and ends at d, which tells a strip from a fan.
  EXPECT_EQ(item->vertices[3].position.x, 2u);
  EXPECT_EQ(item->vertices[5].position.x, 4u);
}

// Kinds 4, 8, 9 and 10 change class between levels 5 and 6, and all give 4 at level 6. Kinds 9 and
// 10 agree at level 3 but part at level 5, with classes 1 and 5.
TEST(WorldState, TheDisplayClassFollowsTheFieldTypeAndRank) {
  struct Case {
    std::uint32_t kind;
    std::int32_t level;
    std::int32_t want;
  } kCases[] = {{3, 0, 2}, {11, 0, 2},  {4, 5, 3},  {4, 6, 4}, {5, 9, 1}, {6, 0, 1}, {7, 9, 0}, {8, 5, 5},
                {8, 6, 4}, {9, 3, 3},   {9, 5, 1},  {9, 6, 4}, {10, 3, 3}, {10, 5, 5}, {10, 6, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.level);
    EXPECT_EQ(world_display_class(c.kind, c.level), c.want);
  }
}

TEST(WorldState, EntryParametersDeriveTheLevelOutsideTowns) {
  AreaRecord field;
  field.field_type = 4;
  field.rank = 7;
  field.level_a = 2;
  field.level_b = 10;
  // An override of 255 means there is none, so the derived level stays.
  field.override_level = 255;
  AreaRecord overridden = field;
  overridden.override_level = 30;
  AreaRecord below = field;
  below.override_level = -7;
  AreaRecord special_floors = field;
  special_floors.floors = {9, 0, 0};

  TownState in_field;
  in_field.kind = 1;
  TownState coded = in_field;
  coded.dungeon = 3;
  TownState in_dungeon;
  in_dungeon.kind = 2;
  in_dungeon.section = 0;
  in_dungeon.floor = 4;
  TownState in_town;
  in_town.row = 2;

  // Every row differs from a neighbour in one input. The record alone gives 45; a place with a
  // dungeon code switches to encounter kind 6 and may replace the level, with -7 raised to 0. A
  // dungeon at floor 4 adds 4 + 1, giving 50, except when a later volume meets the special floors
  // record.
  struct Case {
    const char* name;
    std::uint8_t volume;
    AreaRecord record;
    TownState place;
    bool derived;
    std::int32_t level;
    std::int32_t kind;
  } kCases[] = {
      {"level words 2 and 10 give 45", 0, field, in_field, true, 45, 4},
      {"a code with override 255 keeps 45 and takes kind 6", 0, field, coded, true, 45, 6},
      {"a code with an override takes it", 0, overridden, coded, true, 30, 6},
      {"a code's level stops at 0", 0, below, coded, true, 0, 6},
      {"a dungeon adds its room row and one", 0, field, in_dungeon, true, 50, 4},
      {"the first volume adds it on a special floor too", 0, special_floors, in_dungeon, true, 50, 4},
      {"the later volumes do not", 2, special_floors, in_dungeon, true, 45, 4},
      {"a town takes no level", 0, field, in_town, false, 0, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const EntryParams p = WorldState::entry_params(c.volume, c.record, c.place, nullptr);
    EXPECT_EQ(p.level_derived, c.derived);
    EXPECT_EQ(p.level, c.level);
    EXPECT_EQ(p.encounter_kind, c.kind);
    EXPECT_EQ(p.town_index, c.place.row);
  }
  FileList files;
  files.halves[1][3] = {4, 1, 2, 3};
  // The file's entries keep both indices on the way into the parameters: half 1, entry 3 comes out
  // as list 1, entry 3.
  EXPECT_EQ(WorldState::entry_params(0, field, in_field, &files).lists[1][3], files.halves[1][3]);
}

TEST(WorldState, FindsAMarkerAndItsNamedValue) {
  // Any non-null file stands for the area's scene file; the lookup below is the fake.
  const auto holder = std::make_shared<int>(0);
  // The aliasing constructor shares ownership of holder while pointing at it as a file. No QrsFile
  // lives there, so the pointer may be tested and passed on but never read through; the fake
  // lookup ignores it.
  const auto scene = std::shared_ptr<const QrsFile>(holder, reinterpret_cast<const QrsFile*>(holder.get()));
  const Marker found{{1, 2, 3, 4}, {5, 5, 5, 5}};
  const MarkerLookup lookup = [&](const QrsFile&, std::uint8_t, std::uint32_t n) -> std::optional<Marker> {
    if (n == 9) return std::nullopt;
    return found;
  };
  // The marker number indexes these names, and the name is then searched among the area's named
  // points. Number 0 finds a point and takes its value, 1 has a name but no point, and 5 is past
  // both names.
  const std::vector<std::string_view> names = {"DMY_evt00", "DMY_evt01"};
  const ps2f::Vec4 named_value{7, 7, 7, 7};

  struct Case {
    const char* name;
    bool has_scene;
    std::uint32_t n;
    // A named point replaces only the marker's second vector; the position still comes from the
    // lookup.
    std::optional<Marker> want;
  } kCases[] = {
      {"no scene file", false, 0, std::nullopt},
      {"no such marker", true, 9, std::nullopt},
      {"a name without a named point keeps the marker's value", true, 1, found},
      {"a named point gives its value", true, 0, Marker{found.point, named_value}},
      {"a number past the names keeps the value", true, 5, found},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::RecordingArea area(AreaType::Town, 0);
    if (c.has_scene) area.scene = scene;
    area.common.named_points = {{"DMY_evt00", named_value}};
    EXPECT_EQ(find_marker(area, 0, c.n, names, lookup), c.want);
  }
}

// A change has to reach both the live place and the save block, or the two would disagree about
// the town. The world starts in town 1, so an empty record leaves 1 in both and raises no event.
TEST(WorldState, ATownChangeTakesTheRecordAndTellsTheHost) {
  TownRecord full{TownRecord::kFull, 0, 3, -2, -2, -2, -2};
  struct Case {
    const char* name;
    TownRecord record;
    std::int32_t town;
    std::size_t events;
  } kCases[] = {
      {"the full record", full, 3, 1},
      {"a change by kind", TownRecord::by_kind(0, 4), 4, 1},
      {"no change", TownRecord::none(), 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WorldState world;
    world.place = TownState::from_save(testing::record_in_town(1).save);
    world.save_record = testing::record_in_town(1);
    world.apply_town_change(c.record);
    EXPECT_EQ(world.place.place, c.town);
    EXPECT_EQ(world.save_record.save.i8_at(TownState::kSaveTown), c.town);
    ASSERT_EQ(world.events.size(), c.events);
    if (c.events) {
      EXPECT_EQ(world.events[0].tag, WorldEvent::kPlaceChanged);
    }
  }
}

// The first number of a note is its kind. Kinds 0 and 1 are dropped, and the rest keep their
// order, so values 3 and 4 remain.
TEST(WorldState, KeepsTheAreasNotesOfKindTwoAndAbove) {
  WorldState world;
  world.store_notes({{0, 1}, {1, 2}, {2, 3}, {5, 4}});
  ASSERT_EQ(world.effect_notes.size(), 2u);
  EXPECT_EQ(world.effect_notes[0].value, 3u);
  EXPECT_EQ(world.effect_notes[1].value, 4u);
}

// The second number of a pair is a slot, and its character leaves only if bits 4 and 1 are both
// set in that slot's status. Slot 0 has just 4 and slot 2 just 1, so only the two characters in
// slot 1 are named, in pair order.
TEST(WorldState, NamesTheCharactersLeavingTheArea) {
  WorldState world;
  world.combat.pairs = {{0, 0}, {3, 1}, {4, 2}, {5, 1}};
  world.combat.slot_status = {4, 4 | 1, 1};
  EXPECT_EQ(world.leaving_characters(), (std::vector<SceneEntry>{{3, 1}, {5, 1}}));
}

TEST(WorldStateDeath, ASlotPastTheSceneStopsTheProcess) {
  WorldState world;
  world.combat.pairs = {{3, 7}};
  world.combat.slot_status = {0};
  // One status exists but the pair names slot 7, and the process must stop with that number in its
  // message. EXPECT_DEATH runs the call in a child process, so the test itself goes on.
  EXPECT_DEATH((void)world.leaving_characters(), "scene slot 7");
}

}  // namespace
}  // namespace tovel::world
