// The town map: its build and errors, the scroll and its edge bars, the places' callouts
// fading in and out, the callout over the arrow, and the large map's party icons.
#include <gtest/gtest.h>

#include "float_bits.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/map/town.h"
#include "town_map_fixture.h"

namespace tovel::map {
namespace {

using test::bits;
using namespace testing;

// Finds the first batch with this slot and turned flag, or null when there is none. The pointer
// leads into the vector passed in, so the caller must keep that vector alive while reading the
// batch.
const MapQuads* batch_of(const std::vector<MapDrawEntry>& entries, std::uint8_t slot, bool turned) {
  for (const MapDrawEntry& e : entries)
    if (const auto* b = std::get_if<MapQuads>(&e); b != nullptr && b->slot == slot && b->turned == turned) return b;
  return nullptr;
}

std::array<float, 2> spot(const MapQuad& q) { return {test::real(q.x), test::real(q.y)}; }

// A frame with the player at world (x, y) and the map value at 1.0. The rest keeps its defaults,
// so no party members are shown unless a test adds them.
TownMapFrame frame_at(float x, float y) {
  TownMapFrame f;
  f.x = bits(x);
  f.y = bits(y);
  f.value = bits(1.0f);
  return f;
}

// One frame drawn into the places given.
std::vector<MapDrawEntry> draw(TownAreaMap& map, const TownMapFrame& f, TownPlaces& places) {
  // The pulse starts again from 0 on each call and is then dropped. What carries over from frame
  // to frame is in the places, so a test of fading must pass the same places each time.
  std::uint32_t pulse = 0;
  return draw_town_map(map, f, pulse, places);
}

TEST(TownMapBuild, FailsWithTheKeyOrThePictureItCouldNotFind) {
  struct Case {
    const char* name;
    // The key's number is the town plus one: town 0 asks for RT01, town 2 for RT03 and town 5 for
    // RT06. short_town picks the town whose key gets too few records, -1 for none.
    std::uint8_t town;
    int short_town;
    bool picture, arrow;
    const char* error;
  } const kCases[] = {
      {"a key of five records", 0, 0, true, true, "RT01ICONPOS"},
      {"another town's short key", 2, 2, true, true, "RT03ICONPOS"},
      {"a town past the keys", 5, -1, true, true, "RT06ICONPOS"},
      {"the town picture missing", 1, -1, false, true, "xtown01::TEX_xtown01"},
      {"the arrow missing", 1, -1, true, false, "xallow0::TEX_xallow0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TownMapRecord record = town_record();
    record.town = c.town;
    const ArchiveRef archive = town_archive(c.picture, c.arrow);
    const auto made = build_town_map(archive.get(), Volume::from_index(0), std::make_shared<TownMapRecord>(record),
                                     town_icons(c.short_town));
    // Has to stop the test here, since reading the error of a build that succeeded is not allowed.
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), c.error);
  }
}

TEST(TownMapBuild, TheLargeMapAddsTheUnderPictureAndMovesTheArrowIntoTheWindow) {
  struct Case {
    const char* name;
    unsigned volume;
    std::uint8_t large, full, arrow_layout;
    // The map is large with the full flag on any volume tested, or with the large flag on a volume
    // after the first. A large map pulls the arrow into the window even when arrow_layout is 1; on
    // a small map that layout sends it to the full screen, on layer 240.
    bool is_large, arrow_in_window;
    std::int16_t picture_layer, arrow_layer;
  } const kCases[] = {
      {"the small map", 0, 0, 0, 0, false, true, 50, 50},
      {"the large flag on the first volume", 0, 1, 0, 0, false, true, 50, 50},
      {"the large flag later", 1, 1, 0, 1, true, true, 40, 50},
      {"the full flag", 0, 0, 1, 1, true, true, 40, 50},
      {"the full-screen arrow", 0, 0, 0, 1, false, false, 50, 240},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TownMapRecord record = town_record();
    record.large = c.large;
    record.full = c.full;
    record.arrow_layout = c.arrow_layout;
    const TownAreaMap map = town_map(record, c.volume);
    EXPECT_EQ(map.large(), c.is_large);
    EXPECT_EQ(map.arrow_in_window(), c.arrow_in_window);
    // The lines below look inside these optionals, so a missing slot must end the test first.
    ASSERT_TRUE(map.slots[0] && map.slots[1] && map.slots[2]);
    EXPECT_EQ(map.slots[0]->layer, c.picture_layer);
    EXPECT_EQ(map.slots[1]->layer, 240);
    EXPECT_EQ(map.slots[2]->layer, c.arrow_layer);
    EXPECT_EQ(map.slots[2]->window, c.arrow_in_window);
    // The fourth slot exists only on a large map. Its layer 45 lies between the picture, moved
    // down to 40, and the arrow at 50.
    EXPECT_EQ(map.slots[3].has_value(), c.is_large);
    if (map.slots[3]) {
      EXPECT_EQ(map.slots[3]->layer, 45);
    }
    EXPECT_EQ(map.slots[0]->texture.file, "xtown01");
    EXPECT_EQ(map.slots[0]->height, 256);
    EXPECT_EQ(map.pens[3].limit, 8u);
    // Place 1 is at (40, 90). The two -1 fields are the callout's position before it has been in
    // view, and the last field is the fade counter, starting at 0.
    EXPECT_EQ(map.places[1], (TownPlace{40, 90, 0, 24, -1, -1, 0, 0, 0}));
  }
}

TEST(TownMapDraw, HiddenDrawsNothing) {
  TownAreaMap map = town_map(town_record());
  // Drawing changes the places handed to it, so the test draws into a copy and can compare it with
  // the map's untouched ones.
  TownPlaces places = map.places;
  TownMapFrame f = frame_at(0, 0);
  f.hide = 1;
  EXPECT_TRUE(draw(map, f, places).empty());
  EXPECT_EQ(places, map.places) << "no place fades";
}

TEST(TownMapDraw, TheScrollFollowsThePlayerAndTheEdgeBarsFadeAtItsEnds) {
  // The player's map y is -y / 100; the scroll row runs 0 to 96 and the arrow takes the
  // rest past either end.
  struct Case {
    const char* name;
    float y;
    // The row is 48 plus the map y, held to 0 to 96. At y -9000 the map y is 90, so 138 becomes 96
    // and the 42 left over moves the arrow from 84 to 126. At y 6000 the sum is -12, so the row is
    // 0 and the arrow goes up to 72.
    std::int32_t row;
    float arrow_y;
    // A bar reaches its full 128 ten rows from its end of the range. Nine rows give 128 x 9 / 10 =
    // 115.2, cut to 115, and at the end itself it is 0.
    std::uint8_t top, bottom;
  } const kCases[] = {
      {"at the top of the range", 4800.0f, 0, 84.0f, 0, 128},
      {"nine rows below it", 3900.0f, 9, 84.0f, 115, 128},
      {"ten rows below it", 3800.0f, 10, 84.0f, 128, 128},
      {"the middle", 0.0f, 48, 84.0f, 128, 128},
      {"nine rows above the bottom", -3900.0f, 87, 84.0f, 128, 115},
      {"the bottom", -4800.0f, 96, 84.0f, 128, 0},
      {"past the bottom", -9000.0f, 96, 126.0f, 128, 0},
      {"past the top", 6000.0f, 0, 72.0f, 0, 128},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TownAreaMap map = town_map(town_record());
    TownPlaces places = map.places;
    const auto entries = draw(map, frame_at(0, c.y), places);
    const MapQuads* picture = batch_of(entries, 0, false);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->quads.size(), 1u);
    // Texture positions count in sixteenths of a texel, hence the row times 16.
    EXPECT_EQ(picture->quads[0].v, c.row * 16);
    EXPECT_EQ(picture->quads[0].texel_width, 140);
    EXPECT_EQ(picture->quads[0].texel_height, 160);
    const MapQuads* arrow = batch_of(entries, 2, true);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(spot(arrow->quads.at(0)), (std::array{68.0f, c.arrow_y}));
    EXPECT_EQ(arrow->quads[0].offset_y, bits(-10.0f));
    // The bars share slot 0 with the picture, and only the turned flag tells the two batches
    // apart.
    const MapQuads* bars = batch_of(entries, 0, true);
    ASSERT_NE(bars, nullptr);
    // Both bars are in the batch even when one has alpha 0, so index 0 is the top bar and index 1
    // the bottom one at any scroll.
    ASSERT_EQ(bars->quads.size(), 2u);
    EXPECT_EQ(bars->quads[0].alpha, c.top);
    EXPECT_EQ(bars->quads[1].alpha, c.bottom);
    EXPECT_EQ(spot(bars->quads[1]), (std::array{71.0f, 148.0f}));
  }
}

TEST(TownMapDraw, TheSmallMapsBatchesComeArrowPictureCallouts) {
  TownAreaMap map = town_map(town_record());
  TownPlaces places = map.places;
  const auto entries = draw(map, frame_at(0, 0), places);
  std::vector<std::pair<int, bool>> order;
  // std::get throws on another kind of entry, so this also checks that the list holds nothing but
  // quad batches.
  for (const MapDrawEntry& e : entries) order.emplace_back(std::get<MapQuads>(e).slot, std::get<MapQuads>(e).turned);
  EXPECT_EQ(order, (std::vector<std::pair<int, bool>>{{2, true}, {0, false}, {0, true}, {1, false}}));
}

// Place 1 (picture (40, 90)) alone; the player at y 0 has the scroll row at 48 and the
// place in view, at y -4800 row 96 and the place above the window.
TEST(TownMapDraw, APlaceFadesInWhileInViewAndOutOverThirtyTwoFramesAtItsLastPosition) {
  TownAreaMap map = town_map(town_record());
  // The other places stay blank at y 0, above the window in both runs, so exactly one callout and
  // its icon can appear.
  TownPlaces places{};
  places[1] = map.places[1];
  std::vector<std::uint8_t> alphas;
  std::vector<std::array<float, 2>> spots;
  // The size assertion inside leaves only this lambda, not the test. The counts checked after each
  // run are what stop the test when a frame went wrong.
  auto run = [&](float y, int frames) {
    for (int n = 0; n < frames; ++n) {
      const auto entries = draw(map, frame_at(0, y), places);
      const MapQuads* callouts = batch_of(entries, 1, false);
      if (callouts == nullptr) {
        // Marks a frame without a callout batch. A real callout's alpha stays at 128 or below
        // here, so 255 cannot be mistaken for one.
        alphas.push_back(255);
        continue;
      }
      ASSERT_EQ(callouts->quads.size(), 2u) << "the callout and its icon";
      alphas.push_back(callouts->quads[0].alpha);
      spots.push_back(spot(callouts->quads[0]));
      EXPECT_EQ(callouts->quads[0].blend, 0x20) << "a place left of the middle has its callout mirrored";
      EXPECT_EQ(spot(callouts->quads[1]), (std::array{spots.back()[0] - 33.0f, spots.back()[1]}));
    }
  };
  run(0, 40);
  ASSERT_EQ(alphas.size(), 40u);
  // The first frame draws at 0, then the alpha climbs by 4 a frame: 4 on the second, 128 after 32
  // steps, and it stays there.
  EXPECT_EQ(alphas[0], 0);
  EXPECT_EQ(alphas[1], 4);
  EXPECT_EQ(alphas[32], 128);
  EXPECT_EQ(alphas[39], 128);
  // Callout left of the place: 6 + 340 + 40 - 54, and 36 + 90 - 48 - 59 down.
  EXPECT_EQ(spots[0], (std::array{332.0f, 19.0f}));
  EXPECT_EQ(places[1].callout_x, 332);
  EXPECT_EQ(places[1].callout_y, 19);
  alphas.clear();
  spots.clear();
  run(-4800.0f, 34);
  ASSERT_EQ(alphas.size(), 34u);
  // Fading out starts from the full 128 and draws 4 at n = 31. The next step would be 0, and from
  // there the callout is left out altogether.
  for (int n = 0; n < 32; ++n) EXPECT_EQ(alphas[static_cast<std::size_t>(n)], 128 - 4 * n) << n;
  EXPECT_EQ(alphas[32], 255) << "gone";
  EXPECT_EQ(alphas[33], 255);
  // The scroll moved from row 48 to 96, so a callout still following its place would stand at 19 -
  // 48 = -29.
  for (const auto& s : spots) EXPECT_EQ(s, (std::array{332.0f, 19.0f})) << "at its last position";
}

TEST(TownMapDraw, APlaceNeverInViewDrawsNothing) {
  TownAreaMap map = town_map(town_record());
  TownPlaces places{};
  // The counter starts at 77 with no callout position stored. Unlike a place that has just left
  // the view, this one has no last position to fade out at, so nothing is drawn and the counter
  // goes back to 0.
  places[0] = {20, 0, 0, 0, -1, -1, 0, 0, 77};  // above every scroll row
  for (int n = 0; n < 3; ++n) EXPECT_EQ(batch_of(draw(map, frame_at(0, 0), places), 1, false), nullptr);
  EXPECT_EQ(places[0].counter, 0) << "its fade is reset";
}

TEST(TownMapDraw, TheCalloutOverTheArrowIsDrawnAtSixtyFour) {
  // The arrow stands at (340, 22) on the full screen; place 2 moved to (60, 60) has its
  // callout at (352, -11).
  struct Case {
    const char* name;
    std::uint8_t box;
    // The box lies around the callout's corner. With left -12 it spans x from 352 - 12 = 340 to
    // 352 and y from -11 to 29, so the arrow at (340, 22) is just on its edge and counts as
    // inside. With left -11 it begins at 341 and misses.
    std::int32_t left, right;
    std::uint8_t alpha;
  } const kCases[] = {
      {"the box off", 0, -100, 100, 128},
      {"the box over the arrow", 1, -12, 0, 64},
      {"the box beside it", 1, -11, 0, 128},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TownMapRecord record = town_record();
    record.box_flag = c.box;
    record.box_left = c.left;
    record.box_right = c.right;
    record.box_top = 0;
    record.box_bottom = 40;
    TownAreaMap map = town_map(record);
    TownPlaces places{};
    places[2] = map.places[2];
    places[2].x = 60;
    places[2].y = 60;
    // A place already at full fade shows its final alpha on the first draw, so 64 or 128 comes
    // from the box alone.
    places[2].counter = 128;
    const auto entries = draw(map, frame_at(0, 0), places);
    const MapQuads* callouts = batch_of(entries, 1, false);
    ASSERT_NE(callouts, nullptr);
    EXPECT_EQ(spot(callouts->quads.at(0)), (std::array{352.0f, -11.0f}));
    EXPECT_EQ(callouts->quads[0].alpha, c.alpha);
    EXPECT_EQ(callouts->quads[1].alpha, c.alpha) << "its icon with it";
  }
}

TEST(TownMapDraw, TheSelectedPlacesCalloutStandsOutAndItsLeftIconDrops) {
  TownMapRecord record = town_record();
  record.selected_flag = 1;
  record.selected = 1;
  TownAreaMap map = town_map(record);
  TownPlaces places{};
  places[1] = map.places[1];
  places[3] = map.places[3];  // (80, 150): right of the middle
  const auto entries = draw(map, frame_at(0, 0), places);
  const MapQuads* callouts = batch_of(entries, 1, false);
  ASSERT_NE(callouts, nullptr);
  // Two quads for each place, callout then icon, in the order of the places: 0 and 1 belong to
  // place 1, 2 and 3 to place 3.
  ASSERT_EQ(callouts->quads.size(), 4u);
  EXPECT_EQ(callouts->quads[0].blend, 0x60);
  // The icon is 33 left of the callout (332 - 33 = 299) as for an unselected place, but 6 lower:
  // 19 + 6 = 25.
  EXPECT_EQ(spot(callouts->quads[1]), (std::array{299.0f, 25.0f}));
  EXPECT_EQ(callouts->quads[2].blend, 0);
  // Right of the middle the callout is not mirrored. It starts 6 left of the place's 6 + 340 + 80
  // = 426, and its icon sits 15 to the right of it. Down, 36 + 150 - 48 - 59 = 79.
  EXPECT_EQ(spot(callouts->quads[2]), (std::array{420.0f, 79.0f}));
  EXPECT_EQ(spot(callouts->quads[3]), (std::array{435.0f, 79.0f}));
  EXPECT_EQ(callouts->quads[3].u, 0);
  EXPECT_EQ(callouts->quads[3].v, 72 * 16) << "the place's own icon";
}

TEST(TownMapDraw, TheLargeMapShowsThePartyFadingAtTheWindowsEdgesAndNoCallouts) {
  TownMapRecord record = town_record();
  record.full = 1;
  record.hold = 1;
  TownAreaMap map = town_map(record);
  // A member's icon y is 24 + 80 + 36 + my - 48 - 0 with the scroll at its middle:
  // 212 (below the window), 97 and 40.
  constexpr std::array<float, 3> kYs{-12000.0f, -500.0f, 5200.0f};
  std::array<MapMember, 3> members{};
  for (std::size_t k = 0; k < 3; ++k) members[k] = {true, bits(1000.0f), bits(kYs[k]), bits(1.0f)};
  TownPlaces places = map.places;
  TownMapFrame f = frame_at(0, 0);
  f.members = members;
  const auto entries = draw(map, f, places);
  std::vector<std::pair<int, bool>> order;
  for (const MapDrawEntry& e : entries) order.emplace_back(std::get<MapQuads>(e).slot, std::get<MapQuads>(e).turned);
  EXPECT_EQ(order, (std::vector<std::pair<int, bool>>{{2, true}, {3, false}, {0, false}, {0, true}}))
      << "no callouts while the party shows";
  const MapQuads* party = batch_of(entries, 3, false);
  ASSERT_NE(party, nullptr);
  // Member 0, at 212, gets no quad at all, so quad 0 is member 1 and quad 1 is member 2. Quads
  // must not be matched to members by index.
  ASSERT_EQ(party->quads.size(), 2u);
  // The icon is drawn 12 above the y worked out for the member.
  EXPECT_EQ(spot(party->quads[0]), (std::array{406.0f, 97.0f - 12.0f}));
  EXPECT_EQ(party->quads[0].alpha, 128);
  EXPECT_EQ(party->quads[0].v, 168 * 16) << "member 1's icon";
  EXPECT_EQ(party->quads[1].alpha, 48) << "four pixels into the top fade";
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(places[i].counter, 0) << "the hold flag keeps the fades";
  // The hold flag stops the counters but not the position update, so the two steps have to stay
  // separate.
  EXPECT_NE(places[1].callout_x, -1) << "positions are still kept";
}

TEST(TownMapDraw, AMemberPastTheLowerFadeIsDrawnClear) {
  TownMapRecord record = town_record();
  record.full = 1;
  TownAreaMap map = town_map(record);
  // Y = 92 + my: 180 at my 88, past 172 where the fade's distance turns negative.
  const std::array<MapMember, 1> members{{{true, 0, bits(-8800.0f), bits(1.0f)}}};
  TownPlaces places = map.places;
  TownMapFrame f = frame_at(0, 0);
  f.members = members;
  const auto entries = draw(map, f, places);
  const MapQuads* party = batch_of(entries, 3, false);
  ASSERT_NE(party, nullptr);
  // Alpha is an unsigned byte, so a distance of 172 - 180 = -8 has to end at 0 and not wrap to a
  // large value. The quad is still in the batch, unlike that of a member wholly below the window.
  EXPECT_EQ(party->quads.at(0).alpha, 0);
}

}  // namespace
}  // namespace tovel::map
