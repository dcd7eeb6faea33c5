/*
 * Checks how a town's NPC data is gathered from the world's tables, a marker source and the town
 * model, and how a placement is then looked up in it. TownNpcData::make asks the source for the
 * row's markers, finds five stall dummies in the model and copies the text lines into fixed-size
 * arrays, leaving gaps empty. npc_placement takes an NPC number and a column and ends at a marker,
 * a named area point or nothing. The helpers build small models and tables whose numbers reveal
 * the index they came from.
 */
#include "tovel/world/town/npc.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::town {
namespace {

using test::bits;

constexpr ps2f::Vec4 kUnit{0, 0, 0, ps2f::kOne};
ps2f::Vec4 at(float x, float y, float z) { return {bits(x), bits(y), bits(z), ps2f::kOne}; }

// A town model with the stall dummies of the numbers given (and one unrelated dummy, so
// the model always has a dummy map unless `dummies` is false).
desktop::QrsFileRef town_model(std::initializer_list<int> stalls, bool dummies = true) {
  test::QrsBuilder q("town");
  if (dummies) {
    const std::int32_t other = q.object("DMY_marker01");
    // The chunk gives an object its dummy point: the object's index followed by three floats as
    // raw words.
    q.chunk(0x1300, test::words({static_cast<std::uint32_t>(other), bits(1), bits(2), bits(3)}));
  }
  for (int n : stalls) {
    const std::int32_t id = q.object(fmt::format("DMY_merchant{}", n));
    // The name stays in the object table without a point, so a search by name succeeds while the
    // position is missing.
    if (!dummies) continue;
    // The coordinates depend on the stall number, so a mix-up of stalls shows: stall 2 lies at
    // 200, -10, 7.
    q.chunk(0x1300, test::words({static_cast<std::uint32_t>(id), bits(100.0f * n), bits(-5.0f * n), bits(7)}));
  }
  auto parsed = desktop::QrsFile::parse("town", q.build());
  if (!parsed) {
    // Marks the test as failed but still returns a file, since the callers dereference the result
    // straight away.
    ADD_FAILURE() << parsed.error().display();
    return desktop::QrsFile::empty();
  }
  return *parsed;
}

MarkerGraphSource markers_of(std::vector<TownMarker> markers, std::int32_t highest) {
  // The lambda captures copies, so the returned source stays usable after the arguments are gone.
  // It gives the same graph for any row.
  return [markers, highest](std::uint32_t) -> std::expected<TownMarkerGraph, std::string> {
    TownMarkerGraph g;
    g.markers = markers;
    g.highest = highest;
    return g;
  };
}

// The tables are uneven on purpose: three general lines with a gap for four places, and seven shop
// lists where six are read. Each merchant number is row * 10 + index + 1, so row 3 holds 31 to 35.
World tables_with_lines() {
  World w;
  w.rtpc_chat = {"hello", std::nullopt, "bye"};
  for (int s = 0; s < 7; ++s) w.rtpc_chat_shop.push_back({OptText{s == 0 ? "fish" : "wares"}});
  w.rtpc_chat_mes = {{"a0", "a1"}, {}, {"c0"}};
  for (int r = 0; r < 5; ++r)
    for (int i = 0; i < 5; ++i) w.merchan_num[r][i] = static_cast<std::int8_t>(r * 10 + i + 1);
  return w;
}

TEST(TownNpcData, MissingStallDummiesAreNotFoundAndFaceTheUnitPoint) {
  const auto data = TownNpcData::make(World{}, 0, 1, markers_of({}, 0), *town_model({1, 2, 3}));
  ASSERT_TRUE(data) << data.error();
  // Stall dummies are numbered from 1 and the array from 0, so DMY_merchant1 is stall_points[0].
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(data->stall_points[n].found, 1) << n;
    EXPECT_EQ(data->stall_points[n].point, at(100.0f * (n + 1), -5.0f * (n + 1), 7)) << n;
  }
  for (int n = 3; n < 5; ++n) {
    EXPECT_EQ(data->stall_points[n].found, 0) << n;
    EXPECT_EQ(data->stall_points[n].point, kUnit) << n;
  }
}

TEST(TownNpcData, ModelWithoutDummyMapFindsNoStall) {
  // The names are in the object table, but the model has no dummy points at all.
  for (const StallPoint& p : find_stall_points(*town_model({1, 2, 3, 4, 5}, false))) {
    EXPECT_EQ(p.found, 0);
    EXPECT_EQ(p.point, kUnit);
  }
}

TEST(TownNpcData, CopiesTheVolumeTablesAndStartsCountersAtZero) {
  const auto data = TownNpcData::make(tables_with_lines(), 2, 3, markers_of({{}, {at(1, 2, 3), kUnit, 9}}, 1),
                                      *town_model({}));
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->general_lines, (std::array<std::string, 4>{"hello", "", "bye", ""}));
  EXPECT_EQ(data->stall_lines[0][0], "fish");
  EXPECT_EQ(data->stall_lines[5][0], "wares");  // a seventh list is never read
  EXPECT_EQ(data->stall_lines[5][1], "");
  EXPECT_EQ(data->talk_tables[0][1], "a1");
  EXPECT_EQ(data->talk_tables[1][0], "");
  EXPECT_EQ(data->talk_tables[3][12], "");
  EXPECT_EQ(data->announce, 1);
  EXPECT_EQ(data->row, 3u);
  EXPECT_EQ(data->stall_marker(0), 31);
  EXPECT_EQ(data->stall_marker(4), 35);
  // There are five stalls, so index 5 answers kNoStall and does not run into another row.
  EXPECT_EQ(data->stall_marker(5), TownNpcData::kNoStall);
  EXPECT_EQ(data->highest_marker, 1);
  ASSERT_EQ(data->markers.size(), 2u);
  EXPECT_EQ(data->markers[1].value, 9);
  EXPECT_EQ(data->talk_table, 0u);
  EXPECT_EQ(data->active_count, 0);
  EXPECT_EQ(data->talk_line, 0);
  // The three switches are joined with OR, so the result is zero just when all of them are.
  EXPECT_EQ(data->speech_off | data->stall_talk_off | data->race_running, 0);

  // With volume 0 and row 7, which is past the five rows filled above, announce stays 0 and no
  // stall has a marker.
  const auto first = TownNpcData::make(tables_with_lines(), 0, 7, markers_of({}, 0), *town_model({}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->announce, 0);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(first->stall_marker(i), TownNpcData::kNoStall) << i;
}

TEST(TownNpcData, MarkerGraphFailureIsAnsweredAsItIs) {
  // Starts at a value other than the expected row, so the last check proves that the source was
  // really asked, and for row 4.
  std::uint32_t asked = 99;
  const MarkerGraphSource failing = [&](std::uint32_t row) -> std::expected<TownMarkerGraph, std::string> {
    asked = row;
    return std::unexpected(std::string("no markers for row 4"));
  };
  const auto data = TownNpcData::make(World{}, 1, 4, failing, *town_model({1}));
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error(), "no markers for row 4");
  EXPECT_EQ(asked, 4u);
}

TEST(NpcPlacement, Lookups) {
  TownNpcData data;
  // Markers 0 to 2 listed, 1 to 5 valid: 3 to 5 lie past the list.
  data.markers = {{at(9, 9, 9), kUnit, 0}, {at(1, 0, 0), kUnit, 0}, {at(2, 0, 0), kUnit, 0}};
  data.highest_marker = 5;
  PlacementTable table;
  table.names = {"DMY_a", "DMY_b", "DMY_c", "DMY_d", "DMY_gone"};
  table.entries.resize(3);
  std::vector<PlacementItem> items(8);
  // The first entry belongs to NPC 159. In columns 0 to 4 the number is a marker, and from column
  // 5 on it is an index into the names, so the 2 in column 5 means DMY_c at 20, 0, 0.
  const std::uint8_t marker_by_column[8] = {2, 0, 200, 4, 1, 2, 3, 130};
  for (std::size_t c = 0; c < items.size(); ++c)
    items[c] = {marker_by_column[c], static_cast<std::int16_t>(-100 - c), static_cast<std::uint8_t>(c)};
  table.entries[0] = items;
  table.entries[2] = std::vector<PlacementItem>{{4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {4, 1, 1}};
  const std::vector<AreaPoint> area{{"DMY_b", at(10, 0, 0), at(0, 1, 0)},
                                    {"DMY_c", at(20, 0, 0), at(0, 2, 0)},
                                    {"DMY_d", at(30, 0, 0), at(0, 3, 0)}};

  struct Case {
    std::uint16_t npc, column;
    std::int32_t found;
    ps2f::Vec4 point, second;
  } cases[] = {
      {158, 0, 0, {}, {}},                      // below the first placed NPC
      {159, 8, 0, {}, {}},                      // a column past the item list
      {160, 0, 0, {}, {}},                      // no entry
      {162, 0, 0, {}, {}},                      // past the table
      {159, 0, 1, at(2, 0, 0), kUnit},          // marker 2
      {159, 1, 1, kUnit, kUnit},                // marker 0 is never valid
      {159, 2, 1, kUnit, kUnit},                // 200 is negative as a signed byte
      {159, 3, 1, {}, kUnit},                   // valid but past the marker list
      {159, 4, 1, at(1, 0, 0), kUnit},          // the last marker column
      {159, 5, 1, at(20, 0, 0), at(0, 2, 0)},   // named point 2 keeps its second vector
      {159, 6, 1, at(30, 0, 0), kUnit},         // from 3 on it does not
      {159, 7, 0, {}, {}},                      // marker 130 on a named column
      {161, 5, 0, {}, {}},                      // "DMY_gone" is not in the area
      {161, 4, 1, kUnit, kUnit},                // 8 above the highest marker
  };
  for (const Case& c : cases) {
    const NpcPlacement got = npc_placement(table, data, area, c.npc, c.column);
    EXPECT_EQ(got.found, c.found) << c.npc << " " << c.column;
    if (got.found == 0) {
      // A failed lookup has to leave the whole result at its defaults, not just the found value.
      EXPECT_EQ(got, NpcPlacement{}) << c.npc << " " << c.column;
      continue;
    }
    EXPECT_EQ(got.point, c.point) << c.npc << " " << c.column;
    EXPECT_EQ(got.second, c.second) << c.npc << " " << c.column;
    EXPECT_EQ(got.column, c.column);
  }
  const NpcPlacement item = npc_placement(table, data, area, 159, 6);
  EXPECT_EQ(item.marker, 3);
  EXPECT_EQ(item.facing, -106);
  EXPECT_EQ(item.flags, 6);
}

TEST(NpcPlacement, NamedColumnPastTheNameList) {
  TownNpcData data;
  PlacementTable table;
  table.names = {"DMY_a"};
  // Five blank items take up the marker columns, so the item pushed next lands in column 5, where
  // its 1 is read as a name index. With one name in the list, only index 0 would be valid.
  table.entries = {std::vector<PlacementItem>(5), std::vector<PlacementItem>{}};
  table.entries[0]->push_back({1, 0, 0});
  const std::vector<AreaPoint> area{{"DMY_a", at(1, 1, 1), at(2, 2, 2)}};
  EXPECT_EQ(npc_placement(table, data, area, 159, 5).found, 0);
  EXPECT_EQ(npc_placement(table, data, area, 160, 0).found, 0);  // an entry with no items
}

}  // namespace
}  // namespace tovel::town
