#pragma once
// The grid search's window and its flood, which the search and its tests share.
#include <array>
#include <cstdint>

#include "tovel/battle/nav.h"

namespace tovel::battle::navi_search {

inline constexpr std::int16_t kUnvisited = -1;
inline constexpr std::int16_t kGoal = -2;

// The search's window and the grid it reads; every index is checked before use, and a
// cell past the grid reads as the start (dist 0), as the console's trace treated it.
struct Window {
  NavGrid& grid;
  std::int32_t x0, y0, size;

  static std::int64_t index(std::int64_t x, std::int64_t y) { return x * 256 + y; }
  static bool on_grid(std::int64_t i) { return i >= 0 && i <= 65535; }
  bool inside(std::int64_t x, std::int64_t y) const {
    return x >= x0 && x < std::int64_t{x0} + size && y >= y0 && y < std::int64_t{y0} + size;
  }
  std::int16_t dist_at(std::int64_t i) const { return on_grid(i) ? grid.dist[static_cast<std::size_t>(i)] : 0; }
  std::int16_t& dist(std::int64_t i) { return grid.dist[static_cast<std::size_t>(i)]; }
  std::uint8_t& walk(std::int64_t i) { return grid.walk[static_cast<std::size_t>(i)]; }
};

inline constexpr std::array<std::int32_t, 4> kStepX{0, 1, 0, -1};
inline constexpr std::array<std::int32_t, 4> kStepY{-1, 0, 1, 0};

// Whether neighbour `d` (y-1, x+1, y+1, x-1) of (x, y) lies in the window, as the trace
// and the goal's count test it.
inline bool neighbour_in_window(const Window& w, std::int64_t x, std::int64_t y, std::size_t d) {
  return w.inside(x + kStepX[d], y + kStepY[d]);
}

// The waves from the start (wave 0) until the budget of 1.4 times the window's size runs
// out, or the goal has two reached neighbours; gives the number of waves taken.
std::int32_t flood(Window& w);
// The same waves and numbers for a window that lies wholly on the grid, from each wave's
// front; (sx, sy) and (gx, gy) are the start and the goal, both inside the window.
std::int32_t flood_fronts(Window& w, std::int64_t sx, std::int64_t sy, std::int64_t gx, std::int64_t gy);

}  // namespace tovel::battle::navi_search
