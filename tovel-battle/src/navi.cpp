#include "tovel/battle/navi.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "navi_flood.h"
#include "tovel/data/libm.h"

namespace tovel::battle {

// Named so the helpers keep to themselves when sources are built together.
namespace navi_search {
namespace {

constexpr std::uint32_t kNaviCell = 0x43960000u;   // 300.0
constexpr std::uint32_t kNaviHalfCell = 0x43160000u;   // 150.0
constexpr std::uint32_t kNaviFar = 0x461C4000u;    // 10000.0
constexpr std::uint32_t kNaviHeight = 0x43968000u;  // 301.0
constexpr std::uint8_t kOnPath = 0x80;
constexpr std::uint8_t kCorner = 0x20;

// The six window bytes that node indices -6 to -1 read, lowest byte first.
std::array<std::uint8_t, 6> window_bytes(const Route& r) {
  auto lo = [](std::int16_t v) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFFu); };
  auto hi = [](std::int16_t v) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8); };
  return {lo(r.window_x), hi(r.window_x), lo(r.window_y), hi(r.window_y), lo(r.window_size), hi(r.window_size)};
}

std::int16_t from_bytes(std::uint8_t lo, std::uint8_t hi) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// The neighbour with the smallest non-negative wave number, the earliest on a tie.
std::optional<std::size_t> downhill(const Window& w, std::int64_t x, std::int64_t y) {
  std::int16_t best = 0x7FFF;
  std::optional<std::size_t> dir;
  for (std::size_t d = 0; d < 4; ++d) {
    if (!neighbour_in_window(w, x, y, d)) continue;
    const std::int16_t v = w.dist_at(Window::index(x + kStepX[d], y + kStepY[d]));
    if (v >= 0 && v < best) {
      best = v;
      dir = d;
    }
  }
  return dir;
}

// Downhill from the goal to the start, marking the path; false when it breaks off. A walk
// never takes more steps than the grid has cells, so a wrapped window cannot loop it.
bool trace(Window& w, std::int64_t gx, std::int64_t gy) {
  std::int64_t x = gx, y = gy;
  for (std::size_t steps = 0; steps <= NavGrid::kCells; ++steps) {
    const auto d = downhill(w, x, y);
    if (!d) return false;
    const std::int64_t i = Window::index(x, y);
    if (Window::on_grid(i)) w.walk(i) |= kOnPath;
    x += kStepX[*d];
    y += kStepY[*d];
    const std::int64_t n = Window::index(x, y);
    if (!Window::on_grid(n)) return true;
    if (w.dist(n) == 0) {
      w.walk(n) |= kOnPath;
      return true;
    }
    if ((w.dist(n) & 0x80) != 0) return false;
  }
  return false;
}

std::uint8_t neighbour_mask(const Window& w, std::int64_t x, std::int64_t y) {
  std::uint8_t mask = 0;
  for (std::size_t d = 0; d < 4; ++d) {
    if (!neighbour_in_window(w, x, y, d)) continue;
    const std::int64_t n = Window::index(x + kStepX[d], y + kStepY[d]);
    if (!Window::on_grid(n) || w.dist_at(n) != kUnvisited) mask = static_cast<std::uint8_t>(mask | (1u << d));
  }
  return mask;
}

// The traced path's cells from the goal back to the cell beside the start, marking its
// corners; none when the walk breaks off.
std::optional<std::vector<std::uint16_t>> collect(Window& w, std::int64_t gx, std::int64_t gy) {
  for (std::int64_t x = w.x0; x < std::int64_t{w.x0} + w.size; ++x) {
    for (std::int64_t y = w.y0; y < std::int64_t{w.y0} + w.size; ++y) {
      const std::int64_t i = Window::index(x, y);
      if (Window::on_grid(i) && (w.walk(i) & kOnPath) == 0) w.dist(i) = kUnvisited;
    }
  }
  std::vector<std::uint16_t> back;
  std::int64_t x = gx, y = gy;
  for (std::size_t steps = 0; steps <= NavGrid::kCells; ++steps) {
    const std::int64_t i = Window::index(x, y);
    if (Window::on_grid(i) && w.dist(i) != kUnvisited) {
      const std::uint8_t m = neighbour_mask(w, x, y);
      if (w.dist(i) == kGoal || m == 3 || m == 6 || m == 9 || m == 12) w.walk(i) |= kCorner;
    }
    back.push_back(static_cast<std::uint16_t>((x & 0xFF) | ((y & 0xFF) << 8)));
    const auto d = downhill(w, x, y);
    if (!d) return std::nullopt;
    x += kStepX[*d];
    y += kStepY[*d];
    if (w.dist_at(Window::index(x, y)) == 0) return back;
  }
  return std::nullopt;
}

}  // namespace

// Waves from the start until the budget runs out or the goal has two reached neighbours.
std::int32_t flood(Window& w) {
  const std::int32_t waves = w.size * 14 / 10;
  for (std::int32_t wave = 0; wave < waves; ++wave) {
    for (std::int64_t x = w.x0; x < std::int64_t{w.x0} + w.size; ++x) {
      for (std::int64_t y = w.y0; y < std::int64_t{w.y0} + w.size; ++y) {
        const std::int64_t i = Window::index(x, y);
        if (!Window::on_grid(i)) continue;
        const std::int16_t here = w.dist(i);
        if (here == kGoal) {
          // The console tested the wave number's low bits here, so waves 16, 32, ... of a
          // neighbour do not count.
          int reached = 0;
          for (std::size_t d = 0; d < 4; ++d) {
            const std::int64_t n = Window::index(x + kStepX[d], y + kStepY[d]);
            if (!neighbour_in_window(w, x, y, d) || !Window::on_grid(n)) continue;
            const std::int16_t v = w.dist(n);
            if (v > 0 && (v & 0xF) != 0) ++reached;
          }
          if (reached > 1) return wave + 1;
        } else if (here == wave) {
          const bool open[4] = {y > 0, x <= 254, y <= 254, x > 0};
          for (std::size_t d = 0; d < 4; ++d) {
            if (!open[d]) continue;
            const std::int64_t n = Window::index(x + kStepX[d], y + kStepY[d]);
            if (Window::on_grid(n) && w.dist(n) == kUnvisited && w.walk(n) != 0) {
              w.dist(n) = static_cast<std::int16_t>(wave + 1);
            }
          }
        }
      }
    }
  }
  return waves;
}

// The same waves for a window that lies wholly on the grid, from the cells each wave
// reached rather than a scan of the whole window per wave: a 32-cell window takes some
// forty waves, each of which moves only a thin front. The waves' numbers do not depend on
// the order a front's cells are taken in (every one writes the same number), but the
// goal's count reads the cells the scan had already reached in its wave, so each front is
// taken in the scan's order, x then y, with the goal's count at its place in it.
std::int32_t flood_fronts(Window& w, std::int64_t sx, std::int64_t sy, std::int64_t gx, std::int64_t gy) {
  const std::int32_t waves = w.size * 14 / 10;
  const auto place = [&](std::int64_t x, std::int64_t y) {
    return static_cast<std::int32_t>((x - w.x0) * w.size + (y - w.y0));
  };
  const std::int32_t goal_place = place(gx, gy);
  const auto goal_reached = [&] {
    int reached = 0;
    for (std::size_t d = 0; d < 4; ++d) {
      if (!neighbour_in_window(w, gx, gy, d)) continue;
      const std::int16_t v = w.dist(Window::index(gx + kStepX[d], gy + kStepY[d]));
      if (v > 0 && (v & 0xF) != 0) ++reached;
    }
    return reached > 1;
  };
  // Kept between searches, so a search makes no allocation once they have grown.
  static thread_local std::vector<std::int32_t> front, next;
  front.assign(1, place(sx, sy));
  for (std::int32_t wave = 0; wave < waves; ++wave) {
    // A wave that reaches nothing leaves every later wave the same as this one.
    if (front.empty()) return goal_reached() ? wave + 1 : waves;
    next.clear();
    bool counted = false;
    for (const std::int32_t at : front) {
      if (!counted && at > goal_place) {
        if (goal_reached()) return wave + 1;
        counted = true;
      }
      const std::int64_t x = w.x0 + at / w.size, y = w.y0 + at % w.size;
      const bool open[4] = {y > 0, x <= 254, y <= 254, x > 0};
      for (std::size_t d = 0; d < 4; ++d) {
        if (!open[d]) continue;
        const std::int64_t n = Window::index(x + kStepX[d], y + kStepY[d]);
        if (w.dist(n) == kUnvisited && w.walk(n) != 0) {
          w.dist(n) = static_cast<std::int16_t>(wave + 1);
          if (neighbour_in_window(w, x, y, d)) next.push_back(place(x + kStepX[d], y + kStepY[d]));
        }
      }
    }
    if (!counted && goal_reached()) return wave + 1;
    std::sort(next.begin(), next.end());
    front.swap(next);
  }
  return waves;
}

}  // namespace navi_search

std::uint8_t Route::node(std::int16_t j) const {
  using namespace navi_search;
  if (j >= 0 && j < 48) return nodes[static_cast<std::size_t>(j)];
  if (j >= 48 && j < 50) return nodes_tail[static_cast<std::size_t>(j - 48)];
  if (j >= 50 && j < 54) {
    const auto u = static_cast<std::uint32_t>(cell_count);
    return static_cast<std::uint8_t>(u >> (8 * (j - 50)));
  }
  if (j >= -6 && j < 0) return window_bytes(*this)[static_cast<std::size_t>(j + 6)];
  return 0;
}

void Route::set_node(std::int16_t j, std::uint8_t value) {
  using namespace navi_search;
  if (j >= 0 && j < 48) {
    nodes[static_cast<std::size_t>(j)] = value;
  } else if (j >= 48 && j < 50) {
    nodes_tail[static_cast<std::size_t>(j - 48)] = value;
  } else if (j >= 50 && j < 54) {
    const std::uint32_t shift = 8u * static_cast<std::uint32_t>(j - 50);
    const std::uint32_t u = (static_cast<std::uint32_t>(cell_count) & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
    cell_count = static_cast<std::int32_t>(u);
  } else if (j >= -6 && j < 0) {
    auto b = window_bytes(*this);
    b[static_cast<std::size_t>(j + 6)] = value;
    window_x = from_bytes(b[0], b[1]);
    window_y = from_bytes(b[2], b[3]);
    window_size = from_bytes(b[4], b[5]);
  }
}

namespace route {

CellXY cell_of(const ps2f::Vec4& point) {
  using namespace navi_search;
  return {ps2f::to_i32(ps2f::div(point.x, kNaviCell)), ps2f::to_i32(ps2f::div(point.y, kNaviCell))};
}

ps2f::Vec4 cell_centre(std::uint16_t code) {
  using namespace navi_search;
  const std::uint32_t x = ps2f::add(ps2f::mul(ps2f::from_i32(code & 0xFF), kNaviCell), kNaviHalfCell);
  const std::uint32_t y = ps2f::add(ps2f::mul(ps2f::from_i32(code >> 8), kNaviCell), kNaviHalfCell);
  return {x, y, 0, ps2f::kOne};
}

GridSearch search_grid(Route& route, std::int16_t& dirty, std::int32_t mode, NavGrid& grid, NaviHost& host,
                       const ps2f::Vec4& start, const ps2f::Vec4& goal) {
  using namespace navi_search;
  // 1-3. The two cells, the grid, the mode.
  const CellXY s = cell_of(start), g = cell_of(goal);
  if (grid.available == 0) return {-1, 0};
  if (mode != kGridRoutes || s == g) return {0, 0};
  if (grid.walk.size() < NavGrid::kCells) grid.walk.resize(NavGrid::kCells, 0);
  if (grid.dist.size() < NavGrid::kCells) grid.dist.resize(NavGrid::kCells, 0);
  // 4-5. Both inside the window, the goal on the grid and walkable.
  Window w{grid, route.window_x, route.window_y, route.window_size};
  if (!w.inside(g.x, g.y) || !w.inside(s.x, s.y)) return {0, 0};
  const std::int64_t goal_index = Window::index(g.x, g.y);
  if (!Window::on_grid(goal_index) || (grid.walk[static_cast<std::size_t>(goal_index)] & 0x0F) == 0) return {-1, 0};
  // 6-8. The host's walk map, a clean window, the two ends.
  host.refresh_walk_map(grid);
  if (grid.walk.size() < NavGrid::kCells) grid.walk.resize(NavGrid::kCells, 0);
  for (std::int64_t x = w.x0; x < std::int64_t{w.x0} + w.size; ++x) {
    for (std::int64_t y = w.y0; y < std::int64_t{w.y0} + w.size; ++y) {
      const std::int64_t i = Window::index(x, y);
      if (!Window::on_grid(i)) continue;
      w.dist(i) = kUnvisited;
      w.walk(i) &= 0x0F;
    }
  }
  const std::int64_t start_index = Window::index(s.x, s.y);
  if (Window::on_grid(start_index)) w.dist(start_index) = 0;
  w.dist(goal_index) = kGoal;
  // 9-11. Flood, trace, collect.
  const bool on_grid =
      w.size > 0 && w.x0 >= 0 && w.y0 >= 0 && w.x0 + w.size <= 256 && w.y0 + w.size <= 256;
  const std::int32_t waves = on_grid ? flood_fronts(w, s.x, s.y, g.x, g.y) : flood(w);
  if (!trace(w, g.x, g.y)) return {0, waves};
  auto back = collect(w, g.x, g.y);
  if (!back || back->empty()) return {0, waves};
  // The console chained the entries by byte indices ending at 255, so a route keeps at
  // most the 255 cells nearest the start.
  std::reverse(back->begin(), back->end());
  if (back->size() > Route::kNoEntry) back->resize(Route::kNoEntry);
  // 12. Store; nodes 50 to 53 land on the cell count's bytes, as on the console.
  route.cells = std::move(*back);
  route.cell_count = static_cast<std::int32_t>(route.cells.size());
  route.count = static_cast<std::int16_t>(route.cells.size());
  for (std::int16_t j = 0; j < route.count; ++j) route.set_node(j, static_cast<std::uint8_t>(j));
  route.last_node = 0;
  route.cursor = 0;
  route.start_cell_x = static_cast<std::int16_t>(s.x);
  route.start_cell_y = static_cast<std::int16_t>(s.y);
  route.goal_cell_x = static_cast<std::int16_t>(g.x);
  route.goal_cell_y = static_cast<std::int16_t>(g.y);
  dirty = 0;
  return {1, waves};
}

void set_window(Route& route, const NavSquare& square) {
  route.window_x = static_cast<std::int16_t>(static_cast<std::uint16_t>(square.row));
  route.window_y = static_cast<std::int16_t>(static_cast<std::uint16_t>(square.column));
  route.window_size = static_cast<std::int16_t>(static_cast<std::uint16_t>(square.size));
}

std::int16_t current_point(const Route& route, std::int32_t mode, const NaviNodes& nodes, ps2f::Vec4& point) {
  if (mode != kGridRoutes && mode != kNodeRoutes) return 0;
  if (route.cursor >= route.count) {
    point = route.goal_point;
    return 0;
  }
  const std::size_t n = route.node(route.cursor);
  if (mode == kGridRoutes) {
    point = cell_centre(n < route.cells.size() ? route.cells[n] : 0);
  } else {
    point = n < nodes.waypoints.size() ? nodes.waypoints[n].point : ps2f::Vec4{0, 0, 0, 0};
  }
  return route.cursor;
}

bool goal_moved(const Route& route, const ps2f::Vec4& point) {
  const CellXY c = cell_of(point);
  const std::size_t last = route.node(static_cast<std::int16_t>(static_cast<std::uint32_t>(route.cell_count) - 1u));
  const std::uint16_t code = last < route.cells.size() ? route.cells[last] : 0;
  return c.x != (code & 0xFF) || c.y != (code >> 8);
}

}  // namespace route

namespace navi_nodes {

std::uint8_t nth_nearest(const NaviNodes& nodes, std::uint8_t selector, const ps2f::Vec4& point, std::int32_t n) {
  using namespace navi_search;
  if (n < 1) return Route::kNoEntry;
  struct Kept {
    std::uint8_t node;
    std::uint32_t distance;
  };
  std::vector<Kept> kept(static_cast<std::size_t>(n), Kept{Route::kNoEntry, kNaviFar});
  for (std::int32_t i = 1; i < nodes.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const ps2f::Vec4 p = at < nodes.waypoints.size() ? nodes.waypoints[at].point : ps2f::Vec4{};
    const std::uint32_t dz = ps2f::sub(p.z, point.z);
    if (ps2f::lt(kNaviHeight, ps2f::abs(dz))) continue;
    const std::uint32_t dx = ps2f::sub(p.x, point.x), dy = ps2f::sub(p.y, point.y);
    const std::uint32_t d = libm::sqrtf_sel(selector, ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)));
    const auto slot = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return ps2f::lt(d, k.distance); });
    if (slot == kept.end()) continue;
    kept.insert(slot, Kept{static_cast<std::uint8_t>(i), d});
    kept.pop_back();
  }
  return kept.back().node;
}

}  // namespace navi_nodes

}  // namespace tovel::battle
