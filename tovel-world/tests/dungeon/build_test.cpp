// Building a random dungeon over a synthetic dungeon group and model files: the type and
// model file it picks, the colour variants and dummy colours of the model, the fog row,
// the generator continuing the layout's, and every error the build can end with.
#include "tovel/world/dungeon/build.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "archive_builder.h"
#include "body_fixture.h"
#include "dungeon_blob.h"
#include "dungeon_build_fixture.h"
#include "float_bits.h"
#include "world_fakes.h"
#include "tovel/data/archive.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/dungeon/random.h"
#include "tovel/data/savedata.h"
#include "tovel/data/store.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/area.h"
#include "tovel/world/dungeon/place.h"
#include "tovel/world/save_record.h"
#include "tovel/world/town.h"
#include "tovel/world/world_parts.h"

namespace tovel::dungeon {
namespace {

using testing::archive;
using testing::Group;
using testing::dungeon_blob;
using testing::model_file;
using testing::random_input;
using testing::shared_group;

// Takes the layout generator as the reference: whatever the build adds on top, its floors and its
// generator have to be those that generate_layout gives for the same parameters.
TEST(DungeonBuild, ARandomDungeonContinuesItsLayoutAndEntersItsFirstRoom) {
  const auto files = archive();
  const BuildInput in = random_input();
  auto built = build_dungeon(shared_group().table(), *files, in, nullptr);
  ASSERT_TRUE(built) << built.error();
  const DungeonArea& area = *built;

  // The layout grown alone from the same seed and table gives the same floors and rng.
  LayoutParams p{.seed = 11, .floor_count = 3, .room_base = 6, .table_row = 1, .volume = 2, .dungeon_type = 1};
  // Seed and count are compared further down. A draw made by the build after the layout would
  // raise the count and shift everything the dungeon draws later.
  const auto layout = generate_layout(p, shared_group().table(), GimmickCounts{});
  ASSERT_TRUE(layout);
  // The generator is optional in the area, so it has to be present before the next lines read
  // through it.
  ASSERT_TRUE(area.rng);
  EXPECT_EQ(area.rng->seed, layout->rng.seed);
  EXPECT_EQ(area.rng->count, layout->rng.count);
  ASSERT_EQ(area.floors.size(), layout->floors.size());
  EXPECT_TRUE(std::ranges::equal(area.floors[0].cells, layout->floors[0].grid.cells()));

  EXPECT_EQ(area.dungeon_type, 1);
  EXPECT_EQ(area.models->model_name, "xdun1");
  EXPECT_EQ(area.type_a, 3);
  EXPECT_EQ(area.models->type_a, 3);
  EXPECT_EQ(area.models->floor_model, area.models->model.file->object_index("OBJ_f_8s40_"));
  EXPECT_FALSE(area.single_floor);
  EXPECT_EQ(area.exit_value, 0u);
  EXPECT_EQ(area.sqrt_sel, 1);
  EXPECT_EQ(area.slot, 0);
  EXPECT_EQ(area.used_doors[3], (std::array<std::int32_t, 4>{1, -2, 3, -4}));
  EXPECT_EQ(area.special_room, (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  EXPECT_EQ(area.floor, 0u);
  EXPECT_EQ(area.moved, 1);
  EXPECT_EQ(area.bgm, -1);
  EXPECT_EQ(area.entry_point, area.floors[0].start_entry);

  // Type 1 of the fog choice (3, 0): block 1 of the numbered set.
  EXPECT_EQ(area.fog_row.near, test::bits(1001.0f));
  EXPECT_EQ(area.fog_row.far, test::bits(2000.0f));
  EXPECT_EQ(area.fog_row.density, test::bits(40.0f));
  // The current fog starts out equal to the row chosen for the dungeon.
  EXPECT_EQ(area.fog, area.fog_row);
  ASSERT_NE(area.light_set, nullptr);
  EXPECT_EQ(area.light_set->value, 7);
  EXPECT_EQ(area.light_block, 1u);
  ASSERT_EQ(area.base_lights.lights.size(), 1u);
  EXPECT_EQ(area.base_lights.lights[0].colour.x, test::bits(0.7f));
  EXPECT_EQ(area.base_lights.lights[0].intensity, test::bits(1.0f));
  // The colour on the 0-1 scale packs to (1, 0, 0).
  EXPECT_EQ(area.base_lights.values.fog_colour, 1u);
}

// The chosen row gives the pair (a, b). With b at 0 the file comes from the xdun names, with b at
// 1 from the ydun names, and the dungeon type ends the name: type 8 with b at 0 gives xdun8.
// Dungeon 120 overrides the row, since row 2 alone would give (4, 1).
TEST(DungeonBuild, TheTypeRowPicksTheModelFileList) {
  struct Case {
    const char* what;
    std::int32_t row, dungeon, section;
    std::uint8_t type, a, b;
    std::string_view file;
  } const kCases[] = {
      {"row 1 gives (3, 0)", 1, 0, 0, 1, 3, 0, "xdun1"},
      {"row 2 gives (4, 1): the second list", 2, 0, 0, 1, 4, 1, "ydun1"},
      {"a negative row reads row 0", -3, 0, 0, 1, 0, 0, "xdun1"},
      {"row 5 gives (2, 0)", 5, 0, 0, 1, 2, 0, "xdun1"},
      {"dungeon 120 gives (2, 0)", 2, 120, 0, 1, 2, 0, "xdun1"},
      {"a section above 0 takes the other floors' type", 1, 0, 1, 8, 3, 0, "xdun8"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh input, so the numbers set by one case do not reach the next.
    BuildInput in = random_input();
    in.row = c.row;
    in.dungeon = c.dungeon;
    in.section = c.section;
    const auto choice = choose_dungeon(shared_group().table(), in);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->type, c.type);
    EXPECT_EQ(choice->a, c.a);
    EXPECT_EQ(choice->b, c.b);
    EXPECT_EQ(choice->model_file, c.file);
  }
}

// The variants are pairs of object indices, the base object first and its coloured counterpart
// second. The type, a and Q decide which suffix is looked for, c1 or c2. Combinations without
// variants give an empty list and not an error.
TEST(DungeonBuild, ColourVariantsAndDummyColoursOfTheModel) {
  const auto with = desktop::QrsFile::parse("m", model_file("m", true)).value();
  const auto without = desktop::QrsFile::parse("m", model_file("m", false)).value();
  // The lookups return optionals and are read directly, so the model built with the colour objects
  // has to contain all four names.
  const std::uint32_t a = std::uint32_t(*with->object_index("CLT_a"));
  const std::uint32_t ac2 = std::uint32_t(*with->object_index("CLT_ac2"));
  const std::uint32_t b = std::uint32_t(*with->object_index("CLT_b"));
  const std::uint32_t bc1 = std::uint32_t(*with->object_index("CLT_bc1"));
  using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  const auto& table = shared_group().table();
  EXPECT_EQ(colour_variants(table, *with, 8, 0, 2), (Pairs{{a, ac2}})) << "types 8 and 9 take c2 for Q 2";
  // With suffix c1 the answer holds the pair of CLT_b alone, and with c2 that of CLT_a alone.
  EXPECT_EQ(colour_variants(table, *with, 1, 3, 1), (Pairs{{b, bc1}})) << "a type 0-3 takes c1 for a = 3";
  EXPECT_EQ(colour_variants(table, *with, 1, 4, 1), (Pairs{{a, ac2}})) << "and c2 for a = 4";
  EXPECT_TRUE(colour_variants(table, *with, 5, 3, 2).empty()) << "types 4 to 7 have no variants";
  EXPECT_TRUE(colour_variants(table, *with, 8, 0, 4).empty()) << "nor Q above 3";
  EXPECT_TRUE(colour_variants(table, *without, 1, 4, 1).empty()) << "a missing first base name ends the walk";

  const auto colours = dummy_colours(*with);
  using Key = std::vector<std::uint16_t>;
  // The key is the whole list of numbers, so {1, 2} is one entry and not two. The numbers need 16
  // bits, as 300 does not fit in a byte, while the four colour parts are bytes.
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours.at(Key({1, 2})), (std::array<std::uint8_t, 4>{50, 60, 70, 80}));
  EXPECT_EQ(colours.at(Key({300})), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

TEST(DungeonBuild, EveryFailureEndsTheBuildWithItsMessage) {
  // A second group, the same but for one fixed entry for dungeon 4, floor 1, and blank room and
  // foot tables. It lets the lookup of a fixed dungeon succeed, so the build gets as far as
  // refusing it.
  test::DungeonBlob fixed = dungeon_blob();
  fixed.room_tables = {{}};
  fixed.foot_tables = {{}};
  fixed.floors = {{.dungeon = 4, .floor = 1, .name = "f"}};
  const Group fixed_group{store::decode_group<DungeonTable>(fixed.bytes(), "fixed", &DungeonTable::read)};
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each changes the
    // input it is given in place.
    void (*change)(BuildInput&);
    const char* message;
    // Both flags have defaults that suit most cases. The fixed dungeon asks for the other table,
    // and the missing model file for an archive without the second list.
    bool use_fixed = false;
    bool second_list = true;
  } const kCases[] = {
      {"a type byte above 9", [](BuildInput& in) { in.field_type = 2; }, "dungeon type 12"},
      {"no fog block for type 8 at Q 4", [](BuildInput& in) { in.section = 1, in.area_value = 4; },
       "dungeon type 8: no fog row"},
      {"a field type above 10", [](BuildInput& in) { in.field_type = 11, in.row = 7; }, "field type 11"},
      {"a missing model file", [](BuildInput& in) { in.row = 2; }, "not found: ydun1", false, false},
      {"no model file named", [](BuildInput& in) { in.row = 0, in.field_type = 5; },
       "dungeon type 9: the dungeon group names no model file"},
      {"a fixed dungeon", [](BuildInput& in) { in.dungeon = 4, in.section = 1; },
       "fixed dungeon 4 is not ported yet", true},
  };
  const auto files = archive();
  const auto first_list_only = archive(false);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    BuildInput in = random_input();
    c.change(in);
    const DungeonTable& table = c.use_fixed ? fixed_group.table() : shared_group().table();
    const auto built = build_dungeon(table, c.second_list ? *files : *first_list_only, in, nullptr);
    // The build has to have failed before error() is read, as a successful result holds no error.
    ASSERT_FALSE(built);
    // The message is searched for as a part of the error, so the build may put more text around
    // it.
    EXPECT_NE(built.error().find(c.message), std::string::npos) << built.error();
  }
  // A dungeon number of 0 or less, or a section 0 in a field type whose flag is clear,
  // never looks a fixed entry up.
  BuildInput in = random_input();
  // The same dungeon and section are asked about twice: field type 4 refuses the fixed entry at
  // section 0 and field type 0 allows it. Dungeon 0 then refuses it under the field type that had
  // just allowed it.
  in.dungeon = 4;
  in.section = 0;
  in.field_type = 4;
  EXPECT_FALSE(wants_fixed_entry(in));
  in.field_type = 0;
  EXPECT_TRUE(wants_fixed_entry(in));
  in.dungeon = 0;
  EXPECT_FALSE(wants_fixed_entry(in));
}

}  // namespace
}  // namespace tovel::dungeon

namespace tovel::dungeon {
namespace {

// Goes through one area in a fixed order, because the later parts need the earlier ones: the map
// has to load before it is drawn, and the grid is read both before the map exists and after its
// rooms are revealed.
TEST(DungeonPlace, TheBuiltDungeonAnswersAsTheWorldsArea) {
  auto made = make_dungeon_area(shared_group().table(), archive(), random_input());
  ASSERT_TRUE(made) << made.error();
  world::Area& area = **made;
  // This points at the same object as area, so fields read through it show the effect of the calls
  // made on the area.
  DungeonArea* dungeon = dungeon_of(area);
  ASSERT_NE(dungeon, nullptr);
  EXPECT_EQ(area.type_id(), world::AreaType::Dungeon);
  EXPECT_TRUE(area.is_dungeon());
  EXPECT_EQ(area.base().volume, 1);
  EXPECT_EQ(area.scene_file(), dungeon->models->model.file);
  EXPECT_EQ(area.request_value({}), -1);
  EXPECT_EQ(area.place_code(), 1u) << "the fog row's colour, packed";

  const world::TownState place;
  const world::EntryPlace entry = area.entry_place({place, 0, 0});
  EXPECT_EQ(entry.position.x, dungeon->entry_point.x);
  EXPECT_EQ(entry.position.w, ps2f::kOne);

  // The grid starts with the wrong size and a nonzero value on purpose: the call has to resize it
  // to 65536 cells and overwrite what was there.
  std::vector<std::uint8_t> grid(3, 7);
  area.combat_grid(grid);
  EXPECT_EQ(grid, std::vector<std::uint8_t>(65536, 0)) << "no map: every cell unrevealed";
  // The first call has no assets and fails on the arrow. The failure leaves the area usable, so
  // the second call, given an archive, succeeds, and the third needs no archive because the map is
  // already loaded.
  EXPECT_EQ(area.load_map({}).error(), "xallow0::TEX_xallow0") << "the arrow is in the assets";
  ASSERT_TRUE(area.load_map({archive(), Volume::from_index(1)})) << "the map's pictures are in the main model";
  EXPECT_TRUE(area.load_map({})) << "and a later call keeps the map";
  {
    desktop::Layers layers;
    world::MapFrame frame;
    frame.player = dungeon->entry_point;
    frame.layers = &layers;
    EXPECT_EQ(area.draw_map(frame), 0u) << "nothing to repaint";
    EXPECT_EQ(layers.textures.size(), 1u) << "the picture's upload";
    const auto counts = layers.batch_counts();
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].first, 50);
    EXPECT_GE(counts[0].second, 3u) << "at least the arrow, the picture and the background";
    // The hidden frame draws into a fresh set of layers, since the first one still holds the
    // batches of the visible frame.
    desktop::Layers hidden;
    frame.hide = 1;
    frame.layers = &hidden;
    (void)area.draw_map(frame);
    EXPECT_TRUE(hidden.batch_counts().empty());
  }
  world::testing::FixedRoomCheck free_rooms{true};
  SaveData save = SaveData::zeroed();
  std::uint32_t parked = 0;
  Mt19937 random;
  world::RoomContext context{place, free_rooms, save, parked, random, dungeon->entry_point};
  int revealed = 0;
  while (!area.show_map(0, context) && revealed < 100) ++revealed;
  std::size_t rooms = 0;
  // The set numbers are added up as they are, which gives a count of rooms because a placed room
  // adds 1 here and an empty one 0.
  for (const DungeonRoom& room : dungeon->floors[0].rooms) rooms += room.set;
  // The call that finally returns true is not counted, so the number of calls before it equals the
  // number of rooms. The limit of 100 ends the loop if the floor is never reported as shown.
  EXPECT_EQ(revealed, int(rooms)) << "one room a call until the floor is shown";
  area.combat_grid(grid);
  EXPECT_EQ(grid.size(), 65536u);

  auto bare = make_dungeon_area(shared_group().table(), archive(true, false), random_input());
  ASSERT_TRUE(bare);
  // The call has no assets either, yet the error names the picture and not the arrow, so the main
  // model's pictures are looked up before the assets.
  EXPECT_EQ((*bare)->load_map({}).error(), "TEX_xdsmap01");
  // The dungeon does return a record, but one without entities, points or items, so a caller can
  // read it without a special case.
  const auto placed = area.host_record(2);
  ASSERT_TRUE(placed);
  EXPECT_TRUE(placed->entities.empty() && placed->points.empty() && placed->items.empty());

  world::WorldSaveRecord record;
  record.system_values.fill(5);
  area.save(record);

  // Frames with and without the world's step run the systems and draw into the layers,
  // and only read the save block.
  battle::Camera camera;
  desktop::Layers layers;
  // Copied after the rooms were revealed, because those calls were handed the same save block; the
  // comparison at the end then covers the updates alone.
  const SaveData before = save;
  for (const bool step : {true, false}) {
    world::AreaFrame frame{camera, save, dungeon->entry_point, random};
    frame.step = step;
    frame.layers = &layers;
    area.update(frame);
    EXPECT_TRUE(frame.requests.empty()) << "the pieces' sounds are not ported";
  }
  EXPECT_TRUE(std::ranges::equal(save.bytes(), before.bytes()));
}

// The first argument of town_request tells the two ways out apart: false gives a record of kind 1
// with the dungeon number, true gives a record that depends on the section.
TEST(DungeonPlace, ExitChangesAndParking) {
  auto made = make_dungeon_area(shared_group().table(), archive(), random_input());
  ASSERT_TRUE(made) << made.error();
  world::Area& area = **made;
  using world::TownRecord;
  world::TownState place;
  // A negative number is raised to 0, while 6 passes unchanged. The 9 does not show in either of
  // these records.
  place.dungeon = -4;
  EXPECT_EQ(area.town_request(false, place, 9), TownRecord::by_kind(1, 0));
  place.dungeon = 6;
  EXPECT_EQ(area.town_request(false, place, 9), TownRecord::by_kind(1, 6));
  place.section = 0;
  EXPECT_EQ(area.town_request(true, place, 9), std::nullopt) << "slot value 0: no record";
  place.section = 1;
  // Set beforehand so that the check below can see the request clear it. The 9 given to the call
  // comes back as the last number of the record.
  dungeon_of(area)->battle_ready = 1;
  EXPECT_EQ(area.town_request(true, place, 9),
            (TownRecord{TownRecord::kFull, 2, TownRecord::kKeep, TownRecord::kKeep, 0, 0, 9}));
  EXPECT_EQ(dungeon_of(area)->battle_ready, 0);

  dungeon_of(area)->slot = 5;
  // park takes over the area it is called on, so the plain pointer is fetched before the owner is
  // moved away. Afterwards the kept floors own the object, which keeps the pointer valid for the
  // comparison.
  world::Area* raw = made->get();
  world::KeptArea kept = raw->park(std::move(*made), {});
  auto* floors = std::get_if<world::ParkedFloors>(&kept);
  ASSERT_NE(floors, nullptr);
  EXPECT_EQ(floors->floors[2].get(), raw) << "slot 5 parks in slot 2";
  EXPECT_FALSE(floors->floors[0]);
}

}  // namespace
}  // namespace tovel::dungeon

namespace tovel::dungeon {
namespace {

// Nearly every field gets a value of its own, so that one copied to the wrong place shows.
TEST(DungeonPlace, TheBuildReadsTheAreaRecordTownStateAndUsedDoors) {
  world::AreaRecord record;
  // The build takes three seeds from the four draws and leaves the first out, hence 2, 3 and 4.
  record.draws = {1, 2, 3, 4};
  record.field_type = 6;
  record.level_a = 4;
  record.rank = 7;
  // The first number becomes the room base and the second the type selector. The base is unsigned
  // in the input, so -3 wraps to 4294967293.
  record.dungeon_entry = {-3, 3};
  record.code = 131;
  world::TownState place;
  place.row = 2;
  place.dungeon = 5;
  place.section = 1;
  std::array<std::int32_t, 128> doors{};
  // Door i holds i - 64. The 128 numbers become 32 groups of four, and group 31 starts at door
  // 124, which is 124 - 64 = 60. The negative values show that signs survive.
  for (std::size_t i = 0; i < doors.size(); ++i) doors[i] = std::int32_t(i) - 64;
  const BuildInput in = dungeon_input(2, record, place, doors);
  EXPECT_EQ(in.volume_index, 2);
  EXPECT_EQ(in.seeds, (std::array<std::uint32_t, 3>{2, 3, 4}));
  EXPECT_EQ(in.field_type, 6u);
  EXPECT_EQ(in.area_value, 4u);
  EXPECT_EQ(in.floor_count, 7u);
  EXPECT_EQ(in.room_base, 0xFFFFFFFDu) << "a negative room base arrives as a large one";
  EXPECT_EQ(in.type_selector, 3);
  EXPECT_EQ(in.special_code, 131u);
  EXPECT_EQ(in.row, 2);
  EXPECT_EQ(in.dungeon, 5);
  EXPECT_EQ(in.section, 1);
  EXPECT_EQ(in.used_doors[0], (std::array<std::int32_t, 4>{-64, -63, -62, -61}));
  EXPECT_EQ(in.used_doors[31], (std::array<std::int32_t, 4>{60, 61, 62, 63}));

  // The archive is a good one, so the failure comes from the volume index alone; 2 was accepted
  // above.
  const auto bad = dungeon_neighbour(archive(), 4, record, place, doors);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "volume index 4");
  // A null archive is turned into an error message before anything is read from it.
  const auto none = make_dungeon_area(shared_group().table(), nullptr, random_input());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no disc archive to build the dungeon from");
}

}  // namespace
}  // namespace tovel::dungeon
