// A member's grid search as a dirty route asks for it, against the battle grid's refresh of
// the same window in the same run ("ratio" is the search's time over the refresh's): a
// 64 x 64 window with the goal in the far corner (target: under 1 ms), a 32 x 32 window
// with walls (target: under 100 us) and the worst window, 256 x 256, as a frame spike.
#include <benchmark/benchmark.h>

#include "wall_timer.h"
#include "tovel/battle/navi.h"

namespace tovel::battle {
namespace {

using tovel::bench::time_ns;

class QuietHost final : public NaviHost {
 public:
  void refresh_walk_map(NavGrid&) override {}
};

class OpenMap final : public NavWorld {
 public:
  explicit OpenMap(std::int32_t size) : size_(size) {}
  std::vector<std::uint8_t> map = std::vector<std::uint8_t>(NavGrid::kCells, 1);
  NavSquare nav_square() const override { return {0, 0, size_}; }
  std::span<const std::uint8_t> walk_map() const override { return map; }

 private:
  std::int32_t size_;
};

ps2f::Vec4 at(std::int32_t x, std::int32_t y) {
  return {ps2f::from_i32(x * 300 + 150), ps2f::from_i32(y * 300 + 150), 0, ps2f::kOne};
}

struct Scenario {
  std::int32_t size;
  std::int32_t sx, sy, gx, gy;
  bool walls;
};

void search_against_refresh(benchmark::State& state, const Scenario& s) {
  NavGrid grid;
  grid.available = 1;
  for (std::int32_t x = 0; x < s.size; ++x) {
    for (std::int32_t y = 0; y < s.size; ++y) {
      // Two walls across the window, each with one gap, so the wave bends twice.
      const bool wall = s.walls && ((x == 10 && y != 18) || (x == 20 && y != 14));
      grid.walk[static_cast<std::size_t>(x * 256 + y)] = wall ? 0 : 0x0F;
    }
  }
  NavGrid refreshed;
  const OpenMap map(s.size);
  QuietHost host;
  Route route;
  route.window_size = static_cast<std::int16_t>(s.size);
  double ours = 0, peer = 0;
  std::int64_t rounds = 0;
  route::GridSearch last;
  for (auto _ : state) {
    std::int16_t dirty = 1;
    ours += time_ns([&] { last = route::search_grid(route, dirty, kGridRoutes, grid, host, at(s.sx, s.sy), at(s.gx, s.gy)); });
    benchmark::DoNotOptimize(route.cells.data());
    peer += time_ns([&] { nav_grid::refresh(refreshed, kGridRoutes, map); });
    benchmark::DoNotOptimize(refreshed.walk.data());
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  state.counters["search_us"] = ours * 1e-3 / static_cast<double>(rounds);
  state.counters["refresh_us"] = peer * 1e-3 / static_cast<double>(rounds);
  state.counters["ratio"] = ours / peer;
  state.counters["waves"] = last.waves;
  state.counters["answer"] = last.answer;
}

void BM_RouteSearch64FarCorner(benchmark::State& state) { search_against_refresh(state, {64, 0, 0, 63, 63, false}); }
void BM_RouteSearch32Walls(benchmark::State& state) { search_against_refresh(state, {32, 1, 16, 30, 16, true}); }
void BM_RouteSearch256Worst(benchmark::State& state) { search_against_refresh(state, {256, 0, 0, 255, 255, false}); }
BENCHMARK(BM_RouteSearch64FarCorner)->UseManualTime();
BENCHMARK(BM_RouteSearch32Walls)->UseManualTime();
BENCHMARK(BM_RouteSearch256Worst)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
