/*
 * Builds a small town out of landmarks, lines and markers, loads it with Navi::load, and checks
 * the routes, nearest landmarks and line lengths that come back. One list of marks feeds both the
 * landmark table and the markers in the town's file, so a position can be traced to the source it
 * was read from. Tests of broken data skip that town and fill a Navi by hand. Routes are byte
 * strings that open with 254, list landmark numbers and close with 255, and they are compared byte
 * for byte.
 */
#include "tovel/world/chara/navi.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "float_bits.h"
#include "hit_fixtures.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/hit.h"

namespace tovel::chara {
namespace {

using test::bits;

// Coordinates are held as raw float bits with a fourth component of one, so positions can be
// compared exactly and not within a tolerance.
ps2f::Vec4 at(float x, float y, float z = 0) { return {bits(x), bits(y), bits(z), ps2f::kOne}; }

// One landmark as the tests describe it. At most eight neighbours and four lines fit into a row;
// row_of drops the rest.
struct Mark {
  std::uint8_t number;
  float x, y, z;
  std::vector<std::uint8_t> neighbours, lines;
  std::int8_t head;
};

// Lays out the 20 bytes first and then copies them into the row. Unused neighbour places hold
// kRouteEnd and unused line places 0xFF. Without table_position the row's position stays zero, so
// a correct position after loading can only have come from a marker.
qrLandmark row_of(const Mark& m, bool table_position) {
  std::array<std::uint8_t, 20> b{};  // the 20 bytes after the position
  b.fill(0);
  for (std::size_t i = 0; i < 8; ++i) b[i] = i < m.neighbours.size() ? m.neighbours[i] : kRouteEnd;
  // Each landmark gets its own goal value, stored low byte first: landmark 4 gives 104, so bytes
  // 104 and 0.
  const std::uint16_t value = static_cast<std::uint16_t>(100 + m.number);
  b[8] = static_cast<std::uint8_t>(value);
  b[9] = static_cast<std::uint8_t>(value >> 8);
  b[12] = static_cast<std::uint8_t>(m.head);
  for (std::size_t i = 0; i < 4; ++i) b[16 + i] = i < m.lines.size() ? m.lines[i] : 0xFF;
  qrLandmark r{};
  if (table_position) {
    r.e0 = m.x;
    r.e1 = m.y;
    r.e2 = m.z;
    r.e3 = 1.0f;
  }
  // The first four neighbours form one word, lowest byte first. Landmark 4 with neighbours 3 and 5
  // gives 0xFFFF0503. The other 16 bytes follow unchanged.
  r.e4 = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  for (std::size_t i = 0; i < 16; ++i) r.e5[i] = b[4 + i];
  return r;
}

using Line = std::vector<std::uint8_t>;
// Two unused bytes, the crossings (other line, landmark), the landmarks.
Line line(std::vector<std::pair<std::uint8_t, std::uint8_t>> crossings, std::vector<std::uint8_t> marks) {
  Line l{0, 0, static_cast<std::uint8_t>(crossings.size())};
  for (auto [other, mark] : crossings) {
    l.push_back(other);
    l.push_back(mark);
  }
  l.push_back(static_cast<std::uint8_t>(marks.size()));
  l.insert(l.end(), marks.begin(), marks.end());
  return l;
}

// A town of two crossing lines (1 along x, 2 along y from landmark 4), landmark 7 off the
// lines joined to landmark 1, landmark 8 high above the ground, and a chain of lines 3 to 7
// each crossing the next.
struct Town {
  // Navi::load reads both the tables and the file, so the constructor fills these two first.
  World tables;
  desktop::QrsFileRef file;
  Navi navi;

  explicit Town(bool with_dummies = true) {
    // The index in this list is also the landmark's number, which the neighbour lists, the lines
    // and the expected routes refer to.
    const std::vector<Mark> marks{
        {0, 0, 0, 0, {}, {}, 0},
        {1, 0, 0, 0, {2, 7}, {1}, 1},
        {2, 1000, 0, 0, {1, 3}, {1}, 2},
        {3, 2000, 0, 0, {2, 4}, {1}, 3},
        {4, 3000, 0, 0, {3, 5}, {1, 2}, 4},
        {5, 3000, 1000, 0, {4, 6}, {2}, 5},
        {6, 3000, 2000, 0, {5}, {2}, 6},
        {7, 0, -1000, 0, {1}, {}, -1},
        {8, -5000, -5000, 400, {}, {}, 8},
        {9, -9000, -9000, 0, {}, {}, 9},
        {10, 0, 8000, 0, {}, {3}, 10},
        {11, 1000, 8000, 0, {}, {3, 4}, 11},
        {12, 2000, 8000, 0, {}, {4, 5}, 12},
        {13, 3000, 8000, 0, {}, {5, 6}, 13},
        {14, 4000, 8000, 0, {}, {6, 7}, 14},
        {15, 5000, 8000, 0, {}, {7}, 15},
    };
    test::QrsBuilder q("town");
    std::vector<qrLandmark> rows;
    for (const Mark& m : marks) {
      // With markers in use, landmark 9 alone carries its position in the table; the other rows
      // hold zeros there.
      rows.push_back(row_of(m, !with_dummies || m.number == 9));
      // Landmarks 0 and 9 get no marker: 9 shows the fallback to the table, and 0 lies at the
      // origin anyway.
      if (!with_dummies || m.number == 0 || m.number == 9) continue;
      // The number is padded to two digits, so landmark 5 is DMY_marker05. The chunk names its
      // object by the id returned here, so the object has to be added first.
      const std::int32_t id = q.object(fmt::format("DMY_marker{:02}", m.number));
      q.chunk(0x1300, test::words({static_cast<std::uint32_t>(id), bits(m.x), bits(m.y), bits(m.z)}));
    }
    // The count must match the 16 rows; it comes back as navi.limit.
    tables.navi_marks = {16};
    tables.navi_landmarks = {rows};
    tables.navi_lines = {{
        Line{},
        line({{2, 4}}, {1, 2, 3, 4}),
        line({{1, 4}}, {4, 5, 6}),
        line({{4, 11}}, {10, 11}),
        line({{3, 11}, {5, 12}}, {11, 12}),
        line({{4, 12}, {6, 13}}, {12, 13}),
        line({{5, 13}, {7, 14}}, {13, 14}),
        line({{6, 14}}, {14, 15}),
    }};
    auto parsed = desktop::QrsFile::parse("town", q.build());
    if (!parsed) ADD_FAILURE() << parsed.error().display();
    // A failed parse is reported but leaves an empty file, so the load below still has something
    // to dereference.
    file = parsed ? *parsed : desktop::QrsFile::empty();
    navi = Navi::load(tables, 0, *file, 0);
  }
};

// Copies up to and including the first end byte, so whatever lies behind it in the fixed array
// does not affect the comparison.
std::vector<std::uint8_t> route_of(const NaviRoute& r) {
  std::vector<std::uint8_t> out;
  for (std::uint8_t b : r.route) {
    out.push_back(b);
    if (b == kRouteEnd) break;
  }
  return out;
}

// Landmark 5 proves that the marker's position is used, as its table row holds zeros. Landmark 4
// sits on two lines and checks how the neighbour, goal value, head and line bytes are unpacked.
TEST(Navi, LoadPutsTheLandmarksAtTheTownsMarkers) {
  const Town town;
  ASSERT_EQ(town.navi.landmarks.size(), 16u);
  EXPECT_EQ(town.navi.limit, 16);
  EXPECT_EQ(town.navi.lines.size(), 8u);
  EXPECT_EQ(town.navi.landmarks[5].position, at(3000, 1000));
  // Landmark 9 has no marker and keeps the table's position.
  EXPECT_EQ(town.navi.landmarks[9].position, at(-9000, -9000));
  const Landmark& four = town.navi.landmarks[4];
  EXPECT_EQ(four.neighbours, (std::array<std::uint8_t, 8>{3, 5, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(four.goal_value, 104);
  EXPECT_EQ(four.head, 4);
  EXPECT_EQ(four.lines, (std::array<std::uint8_t, 4>{1, 2, 0xFF, 0xFF}));
  EXPECT_EQ(town.navi.landmarks[7].head, -1);
}

TEST(Navi, PlansRoutesOverTheLines) {
  struct Case {
    const char* name;
    ps2f::Vec4 start, goal;
    std::vector<std::uint8_t> route;
    std::uint32_t result;
  };
  const Case kCases[] = {
      {"next door", at(10, 0), at(990, 0), {254, 1, 2, 255}, 1},
      {"along one line", at(10, 0), at(3000, 10), {254, 1, 2, 3, 4, 255}, 1},
      {"along one line backwards", at(3000, 10), at(10, 0), {254, 4, 3, 2, 1, 255}, 1},
      {"over a crossing", at(10, 0), at(3000, 2000), {254, 1, 2, 3, 4, 5, 6, 255}, 1},
      {"from off the lines through its head", at(0, -1000), at(2000, 0), {254, 7, 1, 2, 3, 255}, 1},
      {"three crossings down the chain", at(0, 8000), at(4000, 8000), {254, 10, 11, 12, 13, 14, 255}, 1},
      {"four crossings apart go head to head", at(0, 8000), at(5000, 8000), {254, 10, 15, 255}, 1},
  };
  const Town town;
  // An empty hit set, so no wall influences these routes.
  hit::HitSet hits = hit::HitSet::make(0, {});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NaviRoute r;
    EXPECT_EQ(town.navi.step(r, c.start, c.goal, hits), c.result);
    EXPECT_EQ(route_of(r), c.route);
    // The length counts the opening 254 but not the closing 255: {254, 1, 2, 255} has length 3.
    EXPECT_EQ(r.length, c.route.size() - 1);
    EXPECT_EQ(r.active, 1);
    EXPECT_EQ(r.cursor, 0);
    EXPECT_EQ(r.goal, c.goal);
    // The byte before the end is the last landmark, whose goal value is 100 plus its number; a
    // route ending at 2 gives 102.
    EXPECT_EQ(r.goal_value, 100 + c.route[c.route.size() - 2]);
  }
}

// Start and goal both have landmark 1 as their nearest, so the route is the same in either case
// and only the result tells a clear line (0) from a blocked one (1).
TEST(Navi, OneLandmarksReachIsTheStraightLineUnlessAWallStandsInIt) {
  const Town town;
  struct Case {
    const char* name;
    bool wall;
    std::uint32_t result;
  };
  for (const Case& c : {Case{"a clear line", false, 0}, Case{"a wall between", true, 1}}) {
    SCOPED_TRACE(c.name);
    std::vector<hit::HitTri> tris;
    // A wall across x = 0 facing the start (mask bit 1).
    if (c.wall) tris.push_back(hit::testing::tri({0, -100, 0, 0, 0, 300, 0, 100, 0}, 1));
    hit::HitSet hits = hit::testing::set_of(std::move(tris));
    NaviRoute r;
    EXPECT_EQ(town.navi.step(r, at(-100, 0), at(100, 0), hits), c.result);
    EXPECT_EQ(route_of(r), (std::vector<std::uint8_t>{254, 1, 255}));
    EXPECT_EQ(r.length, 2);
    // The first leg runs to landmark 1 at the origin: 100 long, heading a quarter turn.
    EXPECT_EQ(r.distance, bits(100.0f));
    // These are the bits of pi / 2 as a float, the heading for a leg along positive x.
    EXPECT_EQ(r.heading, 0x3FC90FDBu);
  }
}

TEST(Navi, TheNearestLandmarkStaysWithin301InHeight) {
  const Town town;
  struct Case {
    const char* name;
    ps2f::Vec4 point;
    std::int32_t expected;
  };
  const Case kCases[] = {
      {"beside landmark 3", at(2100, 50), 3},
      {"under landmark 8, 400 below it", at(-5000, -5000, 0), 9},
      {"301 below landmark 8 still counts", at(-5000, -5000, 99), 8},
      {"just over 301 does not", at(-5000, -5000, 98.9f), 9},
      {"nothing within 10000", at(40000, 40000), -1},
      {"halfway between two, the earlier", at(500, 0), 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(town.navi.nearest_landmark(c.point), c.expected);
  }
  Navi small = town.navi;
  // A limit of 1 leaves only landmark 0, which is never an answer even though it lies exactly at
  // the point asked for.
  small.limit = 1;
  EXPECT_EQ(small.nearest_landmark(at(0, 0)), -1);
  // A landmark past the list lies at the origin.
  small.limit = 18;
  small.landmarks.resize(2);
  small.landmarks[1].position = at(5000, 5000);
  EXPECT_EQ(small.nearest_landmark(at(10, 10)), 2);
}

// Lengths are sums over the stretches between landmarks: 1 to 3 is 1000 + 1000, in either
// direction. The same landmark twice, or a line that does not exist, gives zero.
TEST(Navi, LineLengthsRunAlongTheLine) {
  const Town town;
  EXPECT_EQ(town.navi.line_length(1, 1, 3), bits(2000.0f));
  EXPECT_EQ(town.navi.line_length(1, 3, 1), bits(2000.0f));
  EXPECT_EQ(town.navi.line_length(1, 2, 2), 0u);
  EXPECT_EQ(town.navi.line_length(40, 1, 3), 0u);
  EXPECT_EQ(town.navi.line_length(1, 9, 3), bits(1000.0f));  // from 3 to the string's end
}

// The appended count goes on after the list is full, so it measures how long the walk ran. A goal
// that is met ends it early: from 1 back to 4 in {4, 1, 5} appends 2. A goal that is never met
// ends it at 257.
TEST(Navi, MalformedLinesEndWithinTheirBounds) {
  struct Case {
    const char* name;
    Line line;
    std::uint8_t a, b;
    std::size_t appended;
  };
  const Case kCases[] = {
      {"an empty string walks 256 zeros", {}, 1, 2, 257},
      {"a short string reads zeros", {0, 0}, 1, 0, 1},
      {"a crossing count past the end", {0, 0, 255, 1}, 1, 2, 257},
      {"a landmark count past the end", {0, 0, 0, 200, 1, 2}, 1, 2, 2},
      {"walking back to an earlier landmark", {0, 0, 0, 3, 4, 1, 5}, 1, 4, 2},
      {"walking forward off the end", {0, 0, 0, 2, 1, 2}, 1, 9, 257},
      {"a missing landmark starts after the list", {0, 0, 0, 2, 1, 2}, 7, 9, 257},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Navi navi;
    navi.lines = {c.line};
    navi.landmarks.resize(3);
    NaviList out;
    navi.append_line(0, c.a, c.b, out);
    EXPECT_EQ(out.appended, c.appended);
    // The stored bytes stay within the route's size even when 257 were appended.
    EXPECT_LE(out.size, kRouteBytes);
    // A line that does not exist reads as an empty one.
    NaviList missing;
    navi.append_line(5, c.a, c.b, missing);
    // An empty line reads as zeros, so a goal of 0 is met at the first byte, while another goal is
    // never met.
    EXPECT_EQ(missing.appended, c.b == 0 ? 1u : 257u);
  }
}

// The lines refer back to each other, so a search that followed every crossing would not end.
// Depth is kept in the search state and has to be back at its starting value on return.
TEST(Navi, TheSearchStopsFourLinesDeepAndOnVisitedLines) {
  Navi navi;
  navi.landmarks.resize(8);
  // Lines that cross themselves and each other in a ring, and one past the list.
  navi.lines = {line({{0, 1}, {1, 2}, {9, 3}}, {1, 2}), line({{0, 2}, {1, 3}, {2, 4}}, {2, 3}),
                line({{2, 4}, {1, 4}, {0, 5}}, {4, 5})};
  NaviSearch state;
  NaviPath path;
  navi.search_lines(state, 0, 40, 1, 5, path);
  EXPECT_EQ(state.depth, 0);
  EXPECT_EQ(path.count, 0u);
  state.depth = 4;
  // At depth 4 the search answers -1 at once, even with the same line given as both ends, and
  // leaves the depth as it was.
  EXPECT_EQ(navi.search_lines(state, 0, 0, 1, 5, path), bits(-1.0f));
  EXPECT_EQ(state.depth, 4);
  // A route over broken neighbour lists and heads past the list still ends.
  navi.limit = 8;
  for (std::size_t i = 1; i < 8; ++i) {
    navi.landmarks[i].position = at(static_cast<float>(i) * 1000, 0);
    // Landmark 1 names 3 in all eight places, while 6 and 7 name 8 and 9, which are past the list
    // of eight.
    navi.landmarks[i].neighbours.fill(static_cast<std::uint8_t>(i + 2));
    navi.landmarks[i].head = static_cast<std::int8_t>(-100);
    navi.landmarks[i].lines = {0, 1, 2, 9};
  }
  hit::HitSet hits = hit::HitSet::make(0, {});
  NaviRoute r;
  EXPECT_EQ(navi.step(r, at(1000, 0), at(7000, 0), hits), 1u);
  EXPECT_EQ(r.route[0], kRouteStart);
  EXPECT_LE(r.length, kRouteBytes);
}

// A byte equal to the one before it is dropped, but the 1 after the 2 stays because only direct
// repeats collapse. Once 255 is in, the 3 behind it is refused.
TEST(Navi, TheRouteListKeepsOneOfEachRunAndStopsAtTheEnd) {
  NaviList list;
  for (std::uint8_t b : {254, 254, 1, 1, 2, 1, 255, 3}) list.push(b);
  EXPECT_EQ(std::vector<std::uint8_t>(list.bytes.begin(), list.bytes.begin() + list.size),
            (std::vector<std::uint8_t>{254, 1, 2, 1, 255}));
  NaviList full;
  // Alternating 0 and 1 keeps the repeat rule out of play, so only the size limit stops the list.
  for (int i = 0; i < 100; ++i) full.push(static_cast<std::uint8_t>(i % 2));
  EXPECT_EQ(full.size, kRouteBytes);
  NaviPath path;
  // The count goes on to 17, but only the first 15 values are kept: index 14 reads 15, and index
  // 15 reads 0 where 16 would have been.
  for (std::uint8_t i = 1; i <= 17; ++i) path.push(i);
  EXPECT_EQ(path.count, 17u);
  EXPECT_EQ(path.at(14), 15);
  EXPECT_EQ(path.at(15), 0);
}

}  // namespace
}  // namespace tovel::chara
