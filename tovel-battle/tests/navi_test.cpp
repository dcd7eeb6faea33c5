/*
 * Checks route finding on the walk grid and the reading of finished routes. A grid search floods
 * outward from the start in numbered waves, then leaves a list of cell codes plus node bytes that
 * index into it; a cursor walks the nodes to give the current point. The node bytes share storage
 * with the window fields before them and the cell count after them, and several tests fix what
 * reads there give. Random rounds check bounds and compare the fast flood with a plain scan of the
 * window. A host counts the refresh requests a search makes.
 */
#include "tovel/battle/navi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <utility>

#include "navi_flood.h"
#include "tovel/battle/party_ai.h"

namespace tovel::battle {
namespace {

// A position at a cell's centre.
ps2f::Vec4 at(std::int32_t x, std::int32_t y) {
  // Cells are 300 units wide, so cell (2, 3) has its centre at (750, 1050).
  return {ps2f::from_i32(x * 300 + 150), ps2f::from_i32(y * 300 + 150), 0, ps2f::kOne};
}

class CountingHost final : public NaviHost {
 public:
  int refreshes = 0;
  // Leaves the grid as it is, so a test's walls survive the search and only the number of requests
  // is recorded.
  void refresh_walk_map(NavGrid&) override { ++refreshes; }
};

// An open grid of `side` cells from the origin, with the given cells walled.
NavGrid open_grid(std::int32_t side, std::initializer_list<std::pair<std::int32_t, std::int32_t>> walls = {}) {
  NavGrid grid;
  grid.available = 1;
  for (std::int32_t x = 0; x < side; ++x) {
    for (std::int32_t y = 0; y < side; ++y) grid.walk[static_cast<std::size_t>(x * 256 + y)] = 0x0F;
  }
  // Only the walled cell's own byte is cleared. Its neighbours keep their bits towards it, so a
  // search on this grid has to judge a cell by its own byte.
  for (auto [x, y] : walls) grid.walk[static_cast<std::size_t>(x * 256 + y)] = 0;
  return grid;
}

Route windowed(std::int16_t x, std::int16_t y, std::int16_t size) {
  Route r;
  r.window_x = x;
  r.window_y = y;
  r.window_size = size;
  return r;
}

// x goes in the low byte and y in the high one, so code(5, 6) is 0x0605; both must lie in 0 to
// 255.
std::uint16_t code(std::int32_t x, std::int32_t y) { return static_cast<std::uint16_t>(x | (y << 8)); }

// Every step of the route moves one cell, from beside the start onto the goal, over
// walkable cells.
void expect_walk(const NavGrid& grid, const Route& r, std::int32_t sx, std::int32_t sy, std::int32_t gx,
                 std::int32_t gy) {
  // A failure here returns from this helper alone, which keeps back() off an empty list; the
  // calling test goes on.
  ASSERT_FALSE(r.cells.empty());
  EXPECT_EQ(r.cells.back(), code(gx, gy));
  std::int32_t x = sx, y = sy;
  for (std::uint16_t c : r.cells) {
    const std::int32_t cx = c & 0xFF, cy = c >> 8;
    EXPECT_EQ(std::abs(cx - x) + std::abs(cy - y), 1) << cx << "," << cy;
    EXPECT_NE(grid.walk[static_cast<std::size_t>(cx * 256 + cy)] & 0x0F, 0);
    x = cx;
    y = cy;
  }
}

TEST(RouteGrid, SearchesFindTheShortestWayOrAnswerWhyNot) {
  std::vector<std::pair<std::int32_t, std::int32_t>> gap_wall, full_wall;
  for (std::int32_t y = 0; y < 16; ++y) {
    if (y != 6) gap_wall.emplace_back(5, y);
    full_wall.emplace_back(5, y);
  }
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> walls;
    std::int16_t window;
    std::uint32_t available;
    std::int32_t mode;
    std::int32_t sx, sy, gx, gy;
    // 1 is a route found, -1 a grid that isn't available or a goal on a walled cell, and 0 the
    // other refusals in the table. Only searches that really run ask the host for a refresh, and
    // the unreachable goal is one of them.
    std::int32_t answer;
    // Cells on the way, without the start but with the goal: 5 + 3 = 8 on open ground, while 6
    // across plus 4 up and 4 back through the gap at y = 6 makes 14.
    std::int16_t count;
    int refreshes;
  } kCases[] = {
      {"open ground", {}, 16, 1, kGridRoutes, 1, 1, 6, 4, 1, 8, 1},
      {"a wall with one gap", gap_wall, 16, 1, kGridRoutes, 2, 2, 8, 2, 1, 14, 1},
      {"an unreachable goal", full_wall, 16, 1, kGridRoutes, 2, 2, 8, 2, 0, 0, 1},
      {"start and goal in one cell", {}, 16, 1, kGridRoutes, 3, 3, 3, 3, 0, 0, 0},
      {"a window of size 0", {}, 0, 1, kGridRoutes, 1, 1, 6, 4, 0, 0, 0},
      {"no grid", {}, 16, 0, kGridRoutes, 1, 1, 6, 4, -1, 0, 0},
      {"node mode", {}, 16, 1, kNodeRoutes, 1, 1, 6, 4, 0, 0, 0},
      {"a goal outside the window", {}, 8, 1, kGridRoutes, 1, 1, 9, 4, 0, 0, 0},
      {"a walled goal", {{6, 4}}, 16, 1, kGridRoutes, 1, 1, 6, 4, -1, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NavGrid grid = open_grid(16);
    for (auto [x, y] : c.walls) grid.walk[static_cast<std::size_t>(x * 256 + y)] = 0;
    grid.available = c.available;
    Route r = windowed(0, 0, c.window);
    // An older route, so that the comparison below can show that a search without a result keeps
    // it and leaves it marked dirty.
    r.cells = {code(9, 9)};
    r.count = 1;
    const Route before = r;
    std::int16_t dirty = 1;
    CountingHost host;
    EXPECT_EQ(route::build_grid(r, dirty, c.mode, grid, host, at(c.sx, c.sy), at(c.gx, c.gy)), c.answer);
    EXPECT_EQ(host.refreshes, c.refreshes);
    if (c.answer != 1) {
      EXPECT_EQ(r, before);
      EXPECT_EQ(dirty, 1);
      continue;
    }
    EXPECT_EQ(dirty, 0);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.cell_count, c.count);
    EXPECT_EQ(r.cursor, 0);
    EXPECT_EQ(r.last_node, 0);
    EXPECT_EQ(std::pair(r.goal_cell_x, r.goal_cell_y), std::pair(std::int16_t(c.gx), std::int16_t(c.gy)));
    expect_walk(grid, r, c.sx, c.sy, c.gx, c.gy);
    // Picks out the gap case by its 15 walls; the others have 0, 1 or 16. Cell (5, 6) is the one
    // way through.
    if (c.walls.size() == gap_wall.size()) {
      EXPECT_NE(std::find(r.cells.begin(), r.cells.end(), code(5, 6)), r.cells.end());
    }
  }
}

TEST(RouteGrid, TheFloodEndsOnceTheGoalHasTwoReachedNeighbours) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> walls;
    // On open ground (5, 4) lies 2 steps from the start and (6, 3) and (6, 5) lie 4, so the second
    // neighbour comes in wave 4. With (5, 4) alone the flood runs to its limit of 14 tenths of the
    // window size: 224 / 10 = 22.
    std::int32_t waves;
  } kCases[] = {
      // Two of the goal's neighbours are reached in the waves of the way there.
      {"open ground", {}, 4},
      // Walled on three sides, the goal's one reached neighbour never ends it early.
      {"a single neighbour", {{6, 3}, {7, 4}, {6, 5}}, 16 * 14 / 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NavGrid grid = open_grid(16);
    for (auto [x, y] : c.walls) grid.walk[static_cast<std::size_t>(x * 256 + y)] = 0;
    Route r = windowed(0, 0, 16);
    std::int16_t dirty = 1;
    CountingHost host;
    const auto s = route::search_grid(r, dirty, kGridRoutes, grid, host, at(3, 4), at(6, 4));
    EXPECT_EQ(s.answer, 1);
    EXPECT_EQ(s.waves, c.waves);
    expect_walk(grid, r, 3, 4, 6, 4);
  }
}

TEST(RouteGrid, AFiftyTwoCellPathSpillsItsNodesIntoTheCellCount) {
  NavGrid grid = open_grid(64);
  Route r = windowed(0, 0, 64);
  std::int16_t dirty = 1;
  CountingHost host;
  ASSERT_EQ(route::build_grid(r, dirty, kGridRoutes, grid, host, at(0, 0), at(52, 0)), 1);
  EXPECT_EQ(r.count, 52);
  EXPECT_EQ(r.cells.size(), 52u);
  // Node i holds index i here. Nodes 50 and 51 share storage with the two low bytes of cell_count,
  // so the field reads 51 * 256 + 50 = 13106 rather than 52.
  EXPECT_EQ(r.cell_count, 51 * 256 + 50);
  EXPECT_EQ(r.node(50), 50);
  EXPECT_EQ(r.node(51), 51);
  EXPECT_EQ(r.node(47), 47);
  EXPECT_EQ(r.node(49), 49);
  // The last node read through that count is past every index, so it reads node 0: the
  // cell beside the start.
  EXPECT_FALSE(route::goal_moved(r, at(1, 0)));
  EXPECT_TRUE(route::goal_moved(r, at(52, 0)));
}

TEST(RouteNodes, CursorsBelowZeroReadTheWindowsBytes) {
  Route r = windowed(0x0102, 0x0304, 0x0506);
  r.nodes[0] = 7;
  r.nodes_tail = {48, 49};
  struct Case {
    // Index -6 is the low byte of window_x and -1 the high byte of window_size: 0x0506 gives 6 at
    // -2 and 5 at -1. Before these bytes, at -7, and past cell_count, at 54, a read gives 0.
    std::int16_t j;
    std::uint8_t value;
  } kCases[] = {{-6, 2}, {-5, 1}, {-4, 4}, {-3, 3}, {-2, 6}, {-1, 5}, {-7, 0}, {0, 7}, {48, 48}, {49, 49}, {54, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.j);
    EXPECT_EQ(r.node(c.j), c.value);
  }
  // A cursor of -7 walks to the cell that node 0 names; -1 to the one the window's byte
  // names.
  r.cells = {code(4, 5), 0, 0, 0, 0, code(9, 1)};
  r.count = 3;
  // Node -7 reads 0 and so names cells[0]; node -1 reads 5, the high byte of 0x0506, and names
  // cells[5].
  for (auto [cursor, cell] : {std::pair<std::int16_t, std::uint16_t>{-7, code(4, 5)}, {-1, code(9, 1)}}) {
    r.cursor = cursor;
    ps2f::Vec4 p;
    EXPECT_EQ(route::current_point(r, kGridRoutes, {}, p), cursor);
    EXPECT_EQ(p, route::cell_centre(cell));
  }
  r.set_node(-1, 9);
  EXPECT_EQ(r.window_size, 0x0906);
}

TEST(RouteNodes, TheWorldsSquareBecomesTheWindowByItsLowHalves) {
  struct Case {
    NavSquare square;
    // The low 16 bits taken as signed: 0x12345 keeps 0x2345, and 0x18000 keeps 0x8000, which is
    // -32768.
    std::int16_t x, y, size;
  } kCases[] = {
      {{3, 4, 32}, 3, 4, 32},
      {{-1, 0x12345, 0}, -1, 0x2345, 0},
      {{0, 0, 0x18000}, 0, 0, -0x8000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    Route r;
    route::set_window(r, c.square);
    EXPECT_EQ(r.window_x, c.x);
    EXPECT_EQ(r.window_y, c.y);
    EXPECT_EQ(r.window_size, c.size);
  }
}

TEST(RouteNodes, TheCurrentPointFollowsTheMode) {
  NaviNodes nodes;
  nodes.waypoints = {{}, {{1, 2, 3, 4}, 0}};
  nodes.count = 2;
  Route r;
  r.cells = {code(2, 3)};
  r.goal_point = {5, 6, 7, 8};
  struct Case {
    const char* name;
    std::int32_t mode;
    std::int16_t count, cursor;
    std::uint8_t node;
    // A used-up route answers 0, not its cursor, and gives goal_point. Mode 1 also answers 0 but
    // leaves the point as it was, which the 11s show.
    std::int16_t answer;
    ps2f::Vec4 point;
  } kCases[] = {
      {"a grid cell", kGridRoutes, 1, 0, 0, 0, route::cell_centre(code(2, 3))},
      {"a grid node past the cells", kGridRoutes, 1, 0, 4, 0, route::cell_centre(0)},
      {"a navigation point", kNodeRoutes, 1, 0, 1, 0, {1, 2, 3, 4}},
      {"a node past the points", kNodeRoutes, 1, 0, 9, 0, {0, 0, 0, 0}},
      {"a node route used up", kNodeRoutes, 2, 2, 0, 0, {5, 6, 7, 8}},
      {"a grid route used up", kGridRoutes, 1, 1, 0, 0, {5, 6, 7, 8}},
      {"no routes", 1, 1, 0, 0, 0, {11, 11, 11, 11}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    r.count = c.count;
    r.cursor = c.cursor;
    r.nodes[static_cast<std::size_t>(c.cursor)] = c.node;
    ps2f::Vec4 p{11, 11, 11, 11};
    EXPECT_EQ(route::current_point(r, c.mode, nodes, p), c.answer);
    EXPECT_EQ(p, c.point);
  }
}

TEST(NaviNodes, TheNthNearestPointKeepsTheEarlierOnATie) {
  NaviNodes nodes;
  auto point = [](std::int32_t x, std::int32_t z) {
    return Waypoint{{ps2f::from_i32(x), 0, ps2f::from_i32(z), ps2f::kOne}, 0};
  };
  // Entry 0 is nearest but never chosen; entry 3 is too high; 4 ties with 1.
  nodes.waypoints = {point(0, 0), point(100, 0), point(50, 0), point(10, 400), point(100, 0), point(300, 0)};
  nodes.count = 6;
  struct Case {
    std::int32_t n, usable;
    // 255 means there is no such point. From the origin the order is entry 2 at 50, then 1 and 4
    // at 100, then 5 at 300. With a count of 2, entry 1 is the sole candidate, so no second
    // exists; with a count of 9, entry 6 is past the list and reads as the origin, at distance 0.
    std::uint8_t node;
  } kCases[] = {{1, 6, 2}, {2, 6, 1}, {3, 6, 4}, {4, 6, 5}, {5, 6, 255}, {2, 2, 255}, {0, 6, 255}, {1, 9, 6}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.n * 100 + c.usable);
    nodes.count = c.usable;
    EXPECT_EQ(navi_nodes::nth_nearest(nodes, 0, {}, c.n), c.node);
  }
}

// Any bytes in a route, any window on any grid: nothing reads outside, nothing stops.
TEST(RouteGrid, RandomRoutesAndWindowsStayInBounds) {
  std::mt19937 random(168);
  auto any16 = [&] { return static_cast<std::int16_t>(random() & 0xFFFF); };
  NavGrid grid;
  grid.available = 1;
  for (auto& b : grid.walk) b = (random() % 4 == 0) ? 0 : 0x0F;
  for (int round = 0; round < 300; ++round) {
    Route r;
    r.cells.resize(random() % 80);
    for (auto& c : r.cells) c = static_cast<std::uint16_t>(random());
    r.count = any16();
    r.cursor = any16();
    r.cell_count = static_cast<std::int32_t>(random());
    // A few windows past the grid's edge; the rest small enough to search quickly.
    const std::int16_t size = static_cast<std::int16_t>(round % 100 == 0 ? 260 : random() % 70);
    r.window_x = static_cast<std::int16_t>(static_cast<std::int32_t>(random() % 300) - 30);
    r.window_y = static_cast<std::int16_t>(static_cast<std::int32_t>(random() % 300) - 30);
    r.window_size = size;
    ps2f::Vec4 p;
    (void)route::current_point(r, round % 3, {}, p);
    (void)route::goal_moved(r, p);
    std::int16_t dirty = 1;
    CountingHost host;
    const auto cell = [&] { return static_cast<std::int32_t>(random() % 300) - 30; };
    // The offsets run from -30 to 39 whatever the window's size, so a start can land outside the
    // window or off the grid.
    const std::int32_t sx = r.window_x + cell() % 40, sy = r.window_y + cell() % 40;
    (void)route::build_grid(r, dirty, kGridRoutes, grid, host, at(sx, sy), at(sx + cell() % 20, sy + cell() % 20));
    EXPECT_LE(r.cells.size(), 255u);
  }
}

// The flood of a window on the grid goes from each wave's front; it must leave every
// cell's number and give the count of waves just as the scan of the whole window does,
// the goal's count included (it reads only the cells reached before it in a wave), on
// open and walled grids, windows at the grid's edges, and stale numbers outside the window.
TEST(RouteGrid, TheFrontsFloodMatchesTheWholeWindowScan) {
  std::mt19937 random(207);
  int stopped_at_goal = 0, ran_out = 0;
  for (int round = 0; round < 400; ++round) {
    NavGrid grid;
    const std::uint32_t walls = round % 5 == 0 ? 0 : 1 + random() % 3;
    for (auto& b : grid.walk) b = (walls != 0 && random() % 8 < walls) ? 0 : 0x0F;
    for (auto& d : grid.dist) d = static_cast<std::int16_t>(static_cast<std::int32_t>(random() % 40) - 2);
    const std::int32_t size = round % 50 == 0 ? 256 : 2 + static_cast<std::int32_t>(random() % 60);
    const auto below = [&](std::int32_t n) {
      return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(n));
    };
    // A start of at most 256 - size keeps the whole window on the grid; every seventh round pushes
    // it against the high y edge.
    const std::int32_t x0 = below(257 - size), y0 = round % 7 == 0 ? 256 - size : below(257 - size);
    const auto cell = [&](std::int32_t from) { return from + below(size); };
    const std::int32_t sx = cell(x0), sy = cell(y0);
    std::int32_t gx = cell(x0), gy = cell(y0);
    // Start and goal must differ. The goal moves one cell in x, up from x0 or down from anywhere
    // else, and stays in the window because the size is at least 2.
    if (gx == sx && gy == sy) gx = gx == x0 ? gx + 1 : gx - 1;
    for (std::int32_t x = x0; x < x0 + size; ++x) {
      for (std::int32_t y = y0; y < y0 + size; ++y) {
        grid.dist[static_cast<std::size_t>(x * 256 + y)] = navi_search::kUnvisited;
      }
    }
    grid.dist[static_cast<std::size_t>(sx * 256 + sy)] = 0;
    grid.dist[static_cast<std::size_t>(gx * 256 + gy)] = navi_search::kGoal;
    // Copied once the start, goal and unvisited cells are set, since both floods write into dist
    // and need the same input.
    NavGrid scanned = grid;
    navi_search::Window by_scan{scanned, x0, y0, size}, by_fronts{grid, x0, y0, size};
    const std::int32_t want = navi_search::flood(by_scan);
    SCOPED_TRACE(round);
    ASSERT_EQ(navi_search::flood_fronts(by_fronts, sx, sy, gx, gy), want);
    ASSERT_EQ(grid.dist, scanned.dist);
    (want < size * 14 / 10 ? stopped_at_goal : ran_out) += 1;
  }
  // Both ends of the flood are met often.
  EXPECT_GT(stopped_at_goal, 100);
  EXPECT_GT(ran_out, 50);
}

TEST(PartyAiRoute, TheRouteStepSearchesTheSlotsOwnRoute) {
  PartyAi party;
  MemberAi& member = party.member_ais[2];
  member.route = windowed(0, 0, 16);
  NavGrid grid = open_grid(16);
  CountingHost host;
  // No window was set for slot 3's route, and the step for it leaves slot 2 dirty and unsearched.
  EXPECT_EQ(party.route_step(3, kGridRoutes, grid, host, at(1, 1), at(4, 1)), 0);
  EXPECT_EQ(host.refreshes, 0);
  EXPECT_EQ(member.route_dirty, 1);
  EXPECT_EQ(party.route_step(2, kGridRoutes, grid, host, at(1, 1), at(4, 1)), 1);
  EXPECT_EQ(member.route_dirty, 0);
  EXPECT_EQ(member.route.cells, (std::vector<std::uint16_t>{code(2, 1), code(3, 1), code(4, 1)}));
}

}  // namespace
}  // namespace tovel::battle
