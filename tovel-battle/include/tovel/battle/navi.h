#pragma once
// A party member's route: the cells of a wavefront search over the battle's grid, or the
// node indices the world's path follower writes, and the point the member walks to next.
// Floats are console float bit patterns.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/battle/nav.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

// The area's navigation points; `count` is how many a search may visit.
using NaviNodes = WaypointRoute;

// How an area routes its members: node routes, grid routes, or straight at the target.
inline constexpr std::int32_t kNodeRoutes = 0;
inline constexpr std::int32_t kGridRoutes = 2;

struct Route {
  static constexpr std::uint8_t kNoEntry = 255;

  // Grid routes: cell x in the low byte, cell y in the high, in walking order.
  std::vector<std::uint16_t> cells;
  // Answered once the route is used up.
  ps2f::Vec4 goal_point{0, 0, 0, ps2f::kOne};
  std::array<std::uint8_t, 48> nodes{};
  // The world's path follower's own bytes.
  std::array<std::uint8_t, 8> follower_state{};
  // Its four bytes double as node indices 50 to 53.
  std::int32_t cell_count = 0;
  std::int16_t start_cell_x = 0, start_cell_y = 0, goal_cell_x = 0, goal_cell_y = 0;
  std::int16_t last_node = -1;
  std::int16_t count = 0;
  std::int16_t cursor = 0;
  // The square the search may use, in cells; the world writes it each frame.
  std::int16_t window_x = 0, window_y = 0, window_size = 0;
  std::array<std::uint8_t, 2> nodes_tail{};
  bool operator==(const Route&) const = default;

  // The console kept node indices in the bytes around the 48-byte list, so an index past
  // it reads the tail, the cell count and, below 0, the window; anything else reads 0 and
  // is not stored.
  std::uint8_t node(std::int16_t j) const;
  void set_node(std::int16_t j, std::uint8_t value);
};

// The member's host: it fills the grid's walkable bits for a grid search, runs the world's
// path follower over the area's navigation points (writing the route's goal point, nodes,
// follower bytes, last node, count, cursor and dirty flag; nothing without them) and
// answers a node's point ((0, 0, 0, 1.0) without one).
class NaviHost {
 public:
  virtual void refresh_walk_map(NavGrid& grid) = 0;
  virtual void follow_route(Route&, std::int16_t& /*dirty*/, const ps2f::Vec4& /*from*/, const ps2f::Vec4& /*to*/) {}
  virtual ps2f::Vec4 node_point(std::uint16_t) const { return {0, 0, 0, ps2f::kOne}; }

 protected:
  ~NaviHost() = default;
};

namespace route {
// The cell of a position: x and y over 300.0, truncated.
struct CellXY {
  std::int32_t x = 0, y = 0;
  bool operator==(const CellXY&) const = default;
};
CellXY cell_of(const ps2f::Vec4& point);
ps2f::Vec4 cell_centre(std::uint16_t code);

// The search's answer, and how many waves its flood ran.
struct GridSearch {
  std::int32_t answer = 0;
  std::int32_t waves = 0;
};
// -1 no grid or a goal off the grid or not walkable; 0 no new route (wrong mode, same
// cell, outside the window, no path); 1 a new route is stored and `dirty` cleared.
GridSearch search_grid(Route& route, std::int16_t& dirty, std::int32_t mode, NavGrid& grid, NaviHost& host,
                       const ps2f::Vec4& start, const ps2f::Vec4& goal);
inline std::int32_t build_grid(Route& route, std::int16_t& dirty, std::int32_t mode, NavGrid& grid, NaviHost& host,
                               const ps2f::Vec4& start, const ps2f::Vec4& goal) {
  return search_grid(route, dirty, mode, grid, host, start, goal).answer;
}
// The square the route may search: its low 16 bits of row, column and size, the row as
// cell x.
void set_window(Route& route, const NavSquare& square);
// The entry being walked to (0 once used up, or for a mode without routes) and its point.
std::int16_t current_point(const Route& route, std::int32_t mode, const NaviNodes& nodes, ps2f::Vec4& point);
// Whether the point's cell is no longer the cell of the route's last entry.
bool goal_moved(const Route& route, const ps2f::Vec4& point);
}  // namespace route

namespace navi_nodes {
// The node of the n-th nearest usable point (entry 0 never) within 301.0 of its height,
// through the selected root; 255 when there are fewer than n.
std::uint8_t nth_nearest(const NaviNodes& nodes, std::uint8_t selector, const ps2f::Vec4& point, std::int32_t n);
}  // namespace navi_nodes

}  // namespace tovel::battle
