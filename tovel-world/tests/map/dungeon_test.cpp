// The dungeon map: ground kinds, revealing a room with downward rays, painting the
// picture, the map positions of dots, world combat's grid and the map's build.
#include "tovel/world/map/dungeon.h"

#include <gtest/gtest.h>

#include "archive_builder.h"
#include "body_fixture.h"
#include "dungeon_build_fixture.h"
#include "float_bits.h"
#include "hit_fakes.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::map {
namespace {

// One floor with a small room (kind 0) at (3000, 3000) and a medium one far in the corner.
DungeonAreaMap two_rooms() {
  DungeonAreaMap map;
  MapFloor floor;
  floor.rooms.resize(15);
  floor.rooms[0] = {{test::bits(3000.0f), test::bits(3000.0f)}, 0, 1, 0, 0};
  // A floor is 200 cells of 300 units, or 60000 wide, so a medium room centred at 59500 reaches
  // past its edge.
  floor.rooms[1] = {{test::bits(59500.0f), test::bits(3000.0f)}, 1, 1, 0, 0};
  map.floors = {floor};
  map.cells.assign(DungeonAreaMap::kFloorCells, 0);
  map.picture.assign(DungeonAreaMap::kPicture, 0);
  return map;
}

TEST(DungeonMap, GroundKindsComeFromTheHitsAttribute) {
  struct Case {
    std::uint32_t attribute;
    // With 0x80000 set the kind is 2, or 3 when 0x20000 is set too. The other rows are told apart
    // by the rest of the value, and an attribute of 0 gives 1, the same as 0x101010.
    std::uint8_t kind;
  } const kCases[] = {{0x20000 | 0x80000, 3}, {0x80000, 2}, {0x00C0C0, 4}, {0x303030, 0}, {0x101010, 1}, {0, 1}};
  for (const Case& c : kCases) EXPECT_EQ(ground_kind(c.attribute), c.kind) << std::hex << c.attribute;
}

TEST(DungeonMap, ARoomIsRevealedOnceWithDownwardRaysOverItsSquare) {
  DungeonAreaMap map = two_rooms();
  world::testing::RecordingHitSet hits;
  // Each ray gets this same hit. Attribute 0x80000 makes the ground kind 2, and the w of 2.0
  // differs from the usual 1.0, so it can be followed into the next ray.
  hits.sweep_answer = {true, {0, 0, 0, test::bits(2.0f)}, 0, 0x80000};
  EXPECT_FALSE(reveal_room(map, hits, 0, 15)) << "outside every room";
  EXPECT_FALSE(reveal_room(map, hits, 3, 0)) << "no such floor";
  EXPECT_TRUE(hits.sweeps.empty());

  // A cell already known keeps its kind.
  const std::size_t first = (3000 - 1800) / 300 * 200 + (3000 - 1800 + 15) / 300;
  map.cells[first] = 4;
  ASSERT_TRUE(reveal_room(map, hits, 0, 0));
  // The count includes the cell preset above: its ray is cast as well, and only the storing of the
  // kind is skipped.
  ASSERT_EQ(hits.sweeps.size(), 144u) << "12 x 12 samples for a small room";
  // Twelve samples 300 apart span 3600, so the square starts 1800 before the centre, at 1200. The
  // first sample lies half a cell in, at 1350, and y carries 15 more. The ray drops from height
  // 1500 to -500.
  EXPECT_EQ(hits.sweeps[0].from,
            (ps2f::Vec4{test::bits(1350.0f), test::bits(1365.0f), test::bits(1500.0f), ps2f::kOne}));
  EXPECT_EQ(hits.sweeps[0].to, (ps2f::Vec4{test::bits(1350.0f), test::bits(1365.0f), test::bits(-500.0f), ps2f::kOne}));
  EXPECT_EQ(hits.sweeps[1].to.w, test::bits(2.0f)) << "the ray ends at the last hit's w";
  EXPECT_EQ(hits.sweeps[0].mask, 0xFFFFFFFFu);
  EXPECT_EQ(map.cells[first], 4);
  EXPECT_EQ(map.cells[first + 200], 2) << "the next column";
  EXPECT_TRUE(map.floors[0].rooms[0].visited);
  EXPECT_FALSE(reveal_room(map, hits, 0, 0)) << "a second reveal does nothing";
  EXPECT_EQ(hits.sweeps.size(), 144u);

  // The medium room in the corner: 22 x 22 samples, those past cell 199 without a ray.
  hits.sweeps.clear();
  ASSERT_TRUE(reveal_room(map, hits, 0, 1));
  // Twenty-two samples span 6600, so the first x is 59500 - 3300 + 150 = 56350, in cell 187. Cells
  // 187 to 199 leave 13 columns with rays, each with its full 22.
  EXPECT_EQ(hits.sweeps.size(), 22u * 13u);
}

TEST(DungeonMap, OnlyTheRoomThePlayerStandsInIsRevealedAndPaintedAndOnlyOnce) {
  DungeonAreaMap map = two_rooms();
  world::testing::RecordingHitSet hits;
  hits.sweep_answer = {true, {0, 0, 0, ps2f::kOne}, 0, 0x80000};
  // The flag overrules the room number: room 0 is valid and unseen, yet with false it stays that
  // way.
  EXPECT_FALSE(reveal_current_room(map, hits, 0, false, 0)) << "outside every room";
  EXPECT_TRUE(hits.sweeps.empty());
  EXPECT_FALSE(map.floors[0].rooms[0].visited);
  ASSERT_TRUE(reveal_current_room(map, hits, 0, true, 0));
  // Both come to 4, so the texel is row 239, column 207.
  const std::size_t m = (3000 - 1800 + 150) / 300, r = (3000 - 1800 + 15) / 300;
  EXPECT_EQ(map.picture[(243 - r) * 256 + (211 - m)], 254) << "kind 2 painted";
  // Filling the picture with 9, which is neither a painted kind nor the dark value 1, makes any
  // later write visible.
  map.picture.assign(DungeonAreaMap::kPicture, 9);
  EXPECT_FALSE(reveal_current_room(map, hits, 0, true, 0)) << "seen already";
  EXPECT_EQ(map.picture, std::vector<std::uint8_t>(DungeonAreaMap::kPicture, 9)) << "and nothing painted";
}

TEST(DungeonMap, PaintingWritesGroundKindsAndAFullRepaintTheDarkCellsToo) {
  DungeonAreaMap map = two_rooms();
  map.cells[0] = 1;
  // Cell (5, 7) lands at column 211 - 5 and row 243 - 7: both axes are mirrored. Its kind 4
  // becomes 251 while 1 and 2 become 255 and 254, so the colour is not simply 256 minus the kind.
  map.cells[5 * 200 + 7] = 4;
  map.cells[9] = 9;
  map.picture.assign(DungeonAreaMap::kPicture, 77);
  paint_floor(map, 0, false);
  EXPECT_EQ(map.picture[243 * 256 + 211], 255);
  EXPECT_EQ(map.picture[(243 - 7) * 256 + (211 - 5)], 251);
  EXPECT_EQ(map.picture[(243 - 9) * 256 + 211], 77) << "an invalid kind is left alone";
  EXPECT_EQ(map.picture[(243 - 1) * 256 + 211], 77);
  // The full repaint treats the invalid kind 9 like a dark cell, so both texels that kept 77 above
  // now hold 1.
  paint_floor(map, 0, true);
  EXPECT_EQ(map.picture[(243 - 9) * 256 + 211], 1);
  EXPECT_EQ(map.picture[(243 - 1) * 256 + 211], 1);
  // The 200 x 200 cells cover columns 12 to 211 and rows 44 to 243, which leaves texel 0 in the
  // margin.
  EXPECT_EQ(map.picture[0], 77) << "outside the floor's cells";
}

TEST(DungeonMap, DotPositionsAndWorldCombatsGrid) {
  EXPECT_EQ(dungeon_map_cell(test::bits(0.0f), test::bits(0.0f)), (std::array<std::int32_t, 2>{399, -2}));
  EXPECT_EQ(dungeon_map_cell(test::bits(450.0f), test::bits(550.0f)), (std::array<std::int32_t, 2>{397, 2}));
  // A place is not just cut down to its cell: 599 / 300 would give 1 and so 397, but 599 counts as
  // cell 2, giving 399 - 4 = 395. The 450 above, exactly halfway, still counts as 1.
  EXPECT_EQ(dungeon_map_cell(test::bits(599.0f), test::bits(300.0f)), (std::array<std::int32_t, 2>{395, 0}));

  // The wrong size and the old 9s show that the grid is resized and cleared, even without a map.
  std::vector<std::uint8_t> grid(5, 9);
  map_grid(nullptr, 0, grid);
  EXPECT_EQ(grid, std::vector<std::uint8_t>(65536, 0));
  DungeonAreaMap map = two_rooms();
  map.cells[3 * 200 + 4] = 2;
  map_grid(&map, 0, grid);
  // The row length changes from 200 to 256 on the way, so index 604 in the cells becomes 772 in
  // the grid.
  EXPECT_EQ(grid[3 * 256 + 4], 2);
  // The grid still holds the 2 from the call before, so a floor that does not exist has to clear
  // it, not just return.
  map_grid(&map, 1, grid);
  EXPECT_EQ(grid, std::vector<std::uint8_t>(65536, 0)) << "past the floors";
}

TEST(DungeonMap, TheMapIsBuiltOverTheModelsPictures) {
  // Each flag leaves one picture out, and the texel values 3 and 5 tell which picture was used
  // where.
  auto file = [](bool first, bool second) {
    test::QrsBuilder q;
    q.object("_");
    if (first) q.indexed8("xdsmap01", 2, 2, std::vector<std::uint8_t>(16, 3), {{1, 2, 3, 4}});
    if (second) q.indexed8("xdsmap02", 2, 2, std::vector<std::uint8_t>(16, 5), {{1, 2, 3, 4}});
    return test::parse_qrs(q);
  };
  const ArchiveRef assets = dungeon::testing::archive();
  const auto made = build_dungeon_map(assets.get(), *file(true, true), true, {MapFloor{}, MapFloor{}},
                                      {{"B1", "B2"}, 0x80010203u});
  ASSERT_TRUE(made) << made.error();
  // The colour's first byte ends up lowest: 1, 2, 3, 4 becomes 0x04030201.
  EXPECT_EQ(made->palette, (std::vector<std::uint32_t>{0x04030201u}));
  EXPECT_EQ(made->marks.texture, *file(true, true)->object_index("TEX_xdsmap01"));
  EXPECT_EQ(made->marks.file, file(true, true)->name);
  EXPECT_EQ(made->arrow.file, "xallow0");
  EXPECT_EQ(made->floor_names, (std::vector<std::vector<std::uint8_t>>{{'B', '1'}, {'B', '2'}}));
  EXPECT_EQ(made->name_colour, 0x80010203u);
  // Two floors of 200 x 200 cells.
  EXPECT_EQ(made->cells.size(), 80000u);
  ASSERT_EQ(made->picture.size(), 65536u);
  EXPECT_EQ(made->picture[15], 5);
  EXPECT_EQ(made->picture[16], 0) << "padded with zeros";
  EXPECT_TRUE(made->single_floor);
  EXPECT_EQ(build_dungeon_map(assets.get(), *file(false, true), false, {}, {}).error(), "TEX_xdsmap01");
  EXPECT_EQ(build_dungeon_map(assets.get(), *file(true, false), false, {}, {}).error(), "TEX_xdsmap02");
  // No archive at all and an archive that lacks the arrow end in the same error text.
  EXPECT_EQ(build_dungeon_map(nullptr, *file(true, true), false, {}, {}).error(), "xallow0::TEX_xallow0");
  test::ArchiveBuilder without_arrow;
  without_arrow.add("other.bin", "x");
  const ArchiveRef bare = Archive::open(without_arrow.build()).value();
  EXPECT_EQ(build_dungeon_map(bare.get(), *file(true, true), false, {}, {}).error(), "xallow0::TEX_xallow0");
}

}  // namespace
}  // namespace tovel::map
