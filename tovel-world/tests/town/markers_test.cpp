// The town's compact markers and its eight named points, with and without a position map.
#include "tovel/world/town/markers.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::town {
namespace {

// Positions are held as the bit patterns of floats, so expected values are converted and compared
// bit for bit.
std::uint32_t marker_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(TownMarkers, CompactMarkersAndTheNamedPointsWhereTheMapPlacesThem) {
  test::QrsBuilder q("xtown1");
  q.object("_");
  const std::int32_t gate = q.object("DMY_gate"), well = q.object("DMY_well");
  const desktop::QrsFileRef town = test::parse_qrs(q, "xtown1");
  TownMarkerGraph graph;
  // The second vector is filled with nines to show that compacting drops it and keeps just the
  // position and the value.
  graph.markers.push_back({{1, 2, 3, 4}, {9, 9, 9, 9}, 5});
  graph.markers.push_back({{6, 7, 8, 9}, {}, -1});
  graph.highest = 2;
  // Nine names for eight points. The ninth repeats DMY_gate, which the map does place, so reading
  // it would not go unnoticed as another origin.
  const std::string_view names[] = {"DMY_gate", "DMY_none", "DMY_well", "DMY_1", "DMY_2", "DMY_3", "DMY_4", "DMY_5", "DMY_gate"};
  std::map<std::int32_t, qrs::DummyPoint> positions;
  positions[gate].position = {10.0f, 20.0f, 30.0f};
  (void)well;  // named and in the file, but the map does not hold it

  const auto got = town_markers(graph, names, *town, &positions);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->markers, (std::vector<CompactMarker>{{{1, 2, 3, 4}, 5}, {{6, 7, 8, 9}, -1}}));
  EXPECT_EQ(got->highest, 2);
  const ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  EXPECT_EQ(got->points[0], (ps2f::Vec4{marker_bits(10.0f), marker_bits(20.0f), marker_bits(30.0f), ps2f::kOne}));
  // Point 1 is not in the file and point 2 is in the file but not in the map. Both fall back to
  // the origin with w at one, without an error.
  for (std::size_t i = 1; i < 8; ++i) EXPECT_EQ(got->points[i], origin) << i << ": the ninth name is not read";

  const auto unmapped = town_markers(graph, names, *town, nullptr);
  ASSERT_TRUE(unmapped);
  for (const ps2f::Vec4& p : unmapped->points) EXPECT_EQ(p, origin) << "without a map the names are only looked up";
  EXPECT_EQ(unmapped->markers.size(), 2u);

  // A failed marker graph is passed on as a failure, whatever the names and the map hold.
  const std::expected<TownMarkerGraph, std::string> failed = std::unexpected(std::string("no markers"));
  EXPECT_FALSE(town_markers(failed, names, *town, &positions));
}

}  // namespace
}  // namespace tovel::town
