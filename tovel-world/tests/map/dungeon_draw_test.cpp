// The dungeon map's frame: hiding, repaints, the scroll, which dots and tags are drawn,
// the exit's marker against the floor's name, the pens' limits and the emitted sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "float_bits.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/map/dungeon.h"

namespace tovel::map {
namespace {

using test::bits;

// One floor: room 0 seen (the start room), room 1 not (the exit room), its name "B1".
DungeonAreaMap one_floor(bool single_floor) {
  // The one floor has index 0, so a frame that asks for any other floor finds neither rooms nor a
  // name here.
  DungeonAreaMap map;
  MapFloor floor;
  // Fifteen slots, so valid room numbers run from 0 to 14; the dots test uses -1 and 15 to step
  // just outside them.
  floor.rooms.resize(15);
  // Beside their places, the fourth value is what sets the two rooms apart: 1 here lets room 0's
  // tag and dots through, 0 below holds back room 1's.
  floor.rooms[0] = {{bits(3000.0f), bits(3000.0f)}, 0, 1, 1, 0};
  floor.rooms[1] = {{bits(9000.0f), bits(3000.0f)}, 0, 1, 0, 0};
  floor.start_room = 0;
  // The entry lies off the room's centre, so the start tag's place tells the two apart: 2950 / 300
  // and 3310 / 300 give cell (9, 11), where the centre would give (10, 10).
  floor.start_entry = {bits(2950.0f), bits(3310.0f), 0, ps2f::kOne};
  floor.exit_room = 1;
  floor.exit_entry = {bits(9000.0f), bits(3000.0f), 0, ps2f::kOne};
  map.floors = {floor};
  // Cells of kind 0 are painted as 1 by a full repaint, over a picture of zeros; a 1 in the
  // picture is therefore the sign that a repaint ran.
  map.cells.assign(DungeonAreaMap::kFloorCells, 0);
  map.picture.assign(DungeonAreaMap::kPicture, 0);
  map.floor_names = {{'B', '1'}};
  map.name_colour = 0x80102030u;
  map.single_floor = single_floor;
  return map;
}

// The player at (3000, 4500): cell (10, 15), so the scroll is (300, -50).
DungeonMapFrame frame_at_start() {
  DungeonMapFrame f;
  f.player = {bits(3000.0f), bits(4500.0f), 0, ps2f::kOne};
  f.facing = bits(1.5f);
  // Passes through unchanged and comes out twice, as the arrow quad's value and as the name's
  // scale.
  f.value = 0x1234;
  return f;
}

// Throws when the index is past the end or the entry is a text, so a wrong order fails the test.
// The reference points into d; on a temporary draw it may be used only within the same full
// expression, as the pen test does.
const MapQuads& batch(const DungeonMapDraw& d, std::size_t i) { return std::get<MapQuads>(d.entries.at(i)); }

// Quad places are float bits held in integers; whole numbers let the expectations be written as
// sums over cells.
std::array<std::int32_t, 2> at(const MapQuad& q) { return {ps2f::to_i32(q.x), ps2f::to_i32(q.y)}; }

TEST(DungeonMapDraw, HiddenOrUnderTheDungeonsOwnMusicNothingIsDrawnAndTheRepaintWaits) {
  // Either condition is enough alone: hide set with bgm at -1, or hide clear with bgm at 3.
  for (const auto& [hide, bgm] : {std::pair{1u, -1}, std::pair{0u, 3}}) {
    DungeonAreaMap map = one_floor(false);
    map.refresh = 1;
    // Kind 2 in cell (0, 0) would be painted as 254 at row 243, column 211, so a 0 there
    // afterwards shows that the painter did not run.
    map.cells[0] = 2;
    DungeonMapFrame f = frame_at_start();
    f.hide = hide;
    f.bgm = bgm;
    const DungeonMapDraw d = draw_dungeon_map(map, f);
    EXPECT_TRUE(d.entries.empty());
    EXPECT_FALSE(d.changed);
    EXPECT_EQ(map.refresh, 1) << "still pending";
    EXPECT_EQ(map.picture[243 * 256 + 211], 0) << "not painted";
  }
}

TEST(DungeonMapDraw, ARepaintIsReportedAfterACellEventUnlessQuietButNotAfterAFloorChange) {
  struct Case {
    std::uint8_t refresh, quiet;
    // A refresh of 1 paints and reports unless quiet is set, 2 paints without a report, and 0
    // leaves the picture alone. The field ends at 0 in each case, so one request gives one
    // repaint.
    bool changed, painted;
  } const kCases[] = {{0, 0, false, false}, {1, 0, true, true}, {1, 1, false, true}, {2, 0, false, true}};
  for (const Case& c : kCases) {
    DungeonAreaMap map = one_floor(false);
    map.refresh = c.refresh;
    DungeonMapFrame f = frame_at_start();
    f.quiet = c.quiet;
    const DungeonMapDraw d = draw_dungeon_map(map, f);
    EXPECT_EQ(d.changed, c.changed) << int(c.refresh) << " " << int(c.quiet);
    EXPECT_EQ(map.picture[243 * 256 + 211], c.painted ? 1 : 0) << "a full repaint marks dark cells";
    EXPECT_EQ(map.refresh, 0);
  }
}

TEST(DungeonMapDraw, TheArrowTheMarksThePictureAndTheBackgroundComeInThatOrderThenTheName) {
  DungeonAreaMap map = one_floor(false);
  const DungeonMapDraw d = draw_dungeon_map(map, frame_at_start());
  ASSERT_EQ(d.entries.size(), 5u);
  const MapQuads& arrow = batch(d, 0);
  EXPECT_TRUE(arrow.turned);
  EXPECT_EQ(arrow.slot, 3);
  ASSERT_EQ(arrow.quads.size(), 1u);
  // The arrow stands at the centre while the map scrolls under it: for the player's cell (10, 15),
  // 400 - 2 * 10 - 300 and 2 * 15 + 50 both come to 80.
  EXPECT_EQ(arrow.quads[0].x, bits(80.0f));
  EXPECT_EQ(arrow.quads[0].angle, bits(1.5f));
  EXPECT_EQ(arrow.quads[0].offset_x, bits(-8.0f));
  EXPECT_EQ(arrow.quads[0].offset_y, bits(-4.0f));
  EXPECT_LE(arrow.quads[0].alpha, 128);
  EXPECT_EQ(arrow.quads[0].value, 0x1234u) << "the host's map value";

  // Only the start room is seen: its tag, not the exit room's.
  const MapQuads& marks = batch(d, 1);
  EXPECT_EQ(marks.slot, 1);
  ASSERT_EQ(marks.quads.size(), 1u);
  // Map x runs against world x and map y runs with world y, two units per cell. The entry's cell
  // (9, 11) gives 400 - 18 - 300 = 82 and 22 + 50 = 72.
  EXPECT_EQ(at(marks.quads[0]), (std::array<std::int32_t, 2>{400 - 2 * 9 - 300, 2 * 11 + 50}));
  EXPECT_EQ(marks.quads[0].offset_x, bits(-6.0f));
  EXPECT_EQ(marks.quads[0].u, 233 * 16);

  // The picture and the background put the player's cell at the window's centre.
  for (const std::size_t i : {2u, 3u}) {
    const MapQuads& b = batch(d, i);
    EXPECT_EQ(b.slot, i == 2 ? 2 : 0);
    ASSERT_EQ(b.quads.size(), 1u);
    // Taking the scroll (300, -50) off a corner at (-24, -24) gives -324 and 26. The 224 texels
    // are stretched over 448 units, so one texel covers the two units of one cell.
    EXPECT_EQ(at(b.quads[0]), (std::array<std::int32_t, 2>{-324, 26}));
    EXPECT_EQ(b.quads[0].width, bits(448.0f));
    EXPECT_EQ(b.quads[0].texel_width, 224);
    EXPECT_EQ(b.quads[0].alpha, i == 2 ? 128 : 44);
  }
  const MapText& name = std::get<MapText>(d.entries[4]);
  EXPECT_EQ(name.text, (std::vector<std::uint8_t>{'B', '1'}));
  EXPECT_EQ(name.x, bits(350.0f));
  EXPECT_EQ(name.y, bits(34.0f));
  EXPECT_EQ(name.colour, 0x80102030u);
  EXPECT_EQ(name.scale, 0x1234u);
  EXPECT_EQ(name.style, 4u);
}

TEST(DungeonMapDraw, DotsOnlyInSeenRoomsOfTheFloorAndOnlyForTheirKinds) {
  DungeonAreaMap map = one_floor(false);
  // A dot gives its place, floor and room, and for objects a kind and a shown flag. The room
  // numbers -1 and 15 have to be turned away before they index the room list.
  const std::vector<MapDot> points{{bits(3000.0f), bits(3000.0f), 0, 0},  // dotted
                                   {bits(9000.0f), bits(3000.0f), 0, 1},  // room not seen
                                   {bits(3000.0f), bits(3000.0f), 1, 0},  // another floor
                                   {bits(3000.0f), bits(3000.0f), 0, -1},
                                   {bits(3000.0f), bits(3000.0f), 0, 15}};
  std::vector<MapDot> objects;
  // Ten kinds in both states make 20 objects. The 13 that must not appear are both states of 6,
  // 16, 18, 37 and 45, and the unshown 17, 38 and 44.
  for (const std::int32_t kind : {0, 5, 6, 16, 17, 18, 37, 38, 44, 45})
    for (const bool shown : {false, true}) objects.push_back({bits(3300.0f), bits(3600.0f), 0, 0, kind, shown});
  DungeonMapFrame f = frame_at_start();
  f.points = points;
  f.objects = objects;
  const DungeonMapDraw d = draw_dungeon_map(map, f);
  const MapQuads& marks = batch(d, 1);
  // 1 point, kinds 0 and 5 twice, 17, 38 and 44 once shown, then the start tag.
  ASSERT_EQ(marks.quads.size(), 1u + 4u + 3u + 1u);
  EXPECT_EQ(marks.quads[0].u, 239 * 16) << "a point dot";
  EXPECT_EQ(at(marks.quads[0]), (std::array<std::int32_t, 2>{399 - 20 - 300, 18 + 50}));
  EXPECT_EQ(marks.quads[1].u, 243 * 16) << "an object dot";
  EXPECT_EQ(at(marks.quads[1]), (std::array<std::int32_t, 2>{399 - 22 - 300, 24 - 2 + 50}));
  EXPECT_EQ(marks.quads[8].u, 233 * 16) << "the tag comes last";
}

TEST(DungeonMapDraw, ASingleFloorMarksItsExitAndShowsNoName) {
  for (const bool single : {false, true}) {
    DungeonAreaMap map = one_floor(single);
    // Both objects have the same kind, so the room alone decides between them; if the second got
    // through, the count on a single floor would be 3.
    const std::vector<MapDot> objects{{bits(3000.0f), bits(3000.0f), 0, 0, 20, false},
                                      {bits(9000.0f), bits(3000.0f), 0, 1, 20, false}};  // room not seen
    DungeonMapFrame f = frame_at_start();
    f.objects = objects;
    const DungeonMapDraw d = draw_dungeon_map(map, f);
    const MapQuads& marks = batch(d, 1);
    ASSERT_EQ(marks.quads.size(), single ? 2u : 1u);
    if (single) {
      EXPECT_EQ(marks.quads[0].u, 225 * 16);
      EXPECT_EQ(marks.quads[0].v, 70 * 16);
      // The marker's corner is 8 less in x and 7 less in y than a plain dot's in the same cell
      // (10, 10): 391 against 399, and 20 - 9 against 20 - 2.
      EXPECT_EQ(at(marks.quads[0]), (std::array<std::int32_t, 2>{391 - 20 - 300, 20 - 9 + 50}));
    }
    EXPECT_EQ(std::holds_alternative<MapText>(d.entries.back()), !single);
  }
}

TEST(DungeonMapDraw, TheMarkPenKeepsFiftyQuadsAndAFloorPastTheMapDrawsOnlyThePlayer) {
  DungeonAreaMap map = one_floor(false);
  // These 80 dots and the start tag ask for 81 quads. The dots are pushed first and fill all 50
  // places, so the tag is among those dropped.
  const std::vector<MapDot> points(80, MapDot{bits(3000.0f), bits(3000.0f), 0, 0});
  DungeonMapFrame f = frame_at_start();
  f.points = points;
  EXPECT_EQ(batch(draw_dungeon_map(map, f), 1).quads.size(), 50u);
  EXPECT_EQ(batch(draw_dungeon_map(map, f), 1).quads.size(), 50u) << "the pens are emptied each frame";

  f.floor = 3;
  const DungeonMapDraw past = draw_dungeon_map(map, f);
  ASSERT_EQ(past.entries.size(), 3u) << "the arrow, the picture and the background; no marks, no name";
  EXPECT_EQ(batch(past, 0).slot, 3);
  EXPECT_EQ(batch(past, 1).slot, 2);
  EXPECT_EQ(batch(past, 2).slot, 0);
}

TEST(DungeonMapDraw, APlayerAndDotsFarOffTheFloorArePinnedToTheWindowsEdges) {
  DungeonAreaMap map = one_floor(false);
  // Divided into cells, these values are still far beyond 32 bits, so the conversion to whole
  // numbers has to stop at the limits rather than wrap.
  const std::uint32_t huge = bits(3.0e38f), low = bits(-3.0e38f);
  const std::vector<MapDot> dots{{huge, low, 0, 0, 1, false}, {low, huge, 0, 0, 20, false}};
  map.single_floor = true;
  DungeonMapFrame f = frame_at_start();
  f.player = {huge, low, 0, ps2f::kOne};
  f.points = dots;
  f.objects = dots;
  const DungeonMapDraw d = draw_dungeon_map(map, f);
  ASSERT_EQ(d.entries.size(), 4u);
  const MapQuad& background = batch(d, 3).quads.at(0);
  // A huge world x and a very low world y push the background the same way, to large positive
  // values, because map x falls as world x grows while map y rises with world y.
  EXPECT_GE(at(background)[0], INT32_MAX / 2) << "far past the window's right edge";
  EXPECT_GE(at(background)[1], INT32_MAX / 2);
}

TEST(DungeonMapDraw, ThePulseStaysWithinItsRange) {
  DungeonAreaMap map = one_floor(false);
  std::uint8_t low = 255, high = 0;
  // The same map goes through all 40 calls while the frame is made anew, and the run is long
  // enough to meet both ends of the pulse.
  for (int i = 0; i < 40; ++i) {
    const DungeonMapDraw d = draw_dungeon_map(map, frame_at_start());
    const std::uint8_t a = batch(d, 0).quads[0].alpha;
    low = std::min(low, a);
    high = std::max(high, a);
  }
  EXPECT_EQ(high, 128);
  EXPECT_LE(low, 20);
  EXPECT_GE(low, 16);
}

TEST(DungeonMapDraw, TheFrameUploadsThePictureAndDrawsOnlyKnownSlots) {
  DungeonAreaMap map = one_floor(false);
  // Row 255 is the last stored row but the first uploaded one, so the upload turns the rows over.
  map.picture[255 * 256 + 3] = 77;
  map.palette = {0x11223344u, 0x55667788u};
  map.marks = {"xdun1", 4, 5};
  map.arrow = {"xallow0", 1, 2};
  // Emitting reads the entries from the map, so the drawn ones have to be stored there first.
  map.entries = draw_dungeon_map(map, frame_at_start()).entries;
  MapQuad stray;
  map.entries.emplace_back(MapQuads{{stray}, false, 7});
  desktop::Layers layers;
  emit_dungeon_map(map, layers);
  ASSERT_EQ(layers.textures.size(), 1u);
  EXPECT_EQ(layers.textures[0].data[3], 77) << "texel (3, 0) in the top row";
  EXPECT_EQ(layers.textures[0].palette.size(), 2u);
  EXPECT_EQ(layers.batch_counts(), (std::vector<std::pair<std::int16_t, std::uint64_t>>{{50, 4}}))
      << "the four pens' batches; slot 7 and the name draw nothing here";
}

}  // namespace
}  // namespace tovel::map
