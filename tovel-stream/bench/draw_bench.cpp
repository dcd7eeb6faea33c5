// One frame's drawing of a 500-object scene (chains 10 deep, every model of four parts,
// one of them translucent) lit by three of six point lights. Beside it, in the same run,
// the world matrices of the same objects alone, which the drawing computes once per
// object and does not cache: "world_share" is their time over the drawing's.
#include <benchmark/benchmark.h>

#include <chrono>

#include "lit_scene.h"
#include "run_once.h"
#include "tovel/stream/draw.h"

namespace {

using namespace tovel;
using DrawClock = std::chrono::steady_clock;

using bench_stream::LitScene;

void BM_DrawSceneOf500LitObjects(benchmark::State& state) {
  auto made = bench_stream::lit_scene("str3000", 50, 10);
  if (!made) {
    state.SkipWithError("the scene file did not parse");
    return;
  }
  const LitScene& s = *made;
  double draw_s = 0, world_s = 0;
  std::size_t items = 0;
  for (auto _ : state) {
    const auto t0 = DrawClock::now();
    desktop::Layers layers;
    stream::draw_scene(layers, s.files, s.scene);
    const auto t1 = DrawClock::now();
    for (std::size_t i = 0; i < s.scene.objects.size(); ++i) benchmark::DoNotOptimize(s.scene.world_matrix(i));
    const auto t2 = DrawClock::now();
    items = layers.take_frame().size();
    draw_s += std::chrono::duration<double>(t1 - t0).count();
    world_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["draw_us"] = draw_s / n * 1e6;
  state.counters["world_us"] = world_s / n * 1e6;
  state.counters["world_share"] = draw_s > 0 ? world_s / draw_s : 0;
  state.counters["items"] = double(items);
}
BENCHMARK(BM_DrawSceneOf500LitObjects)->Unit(benchmark::kMicrosecond)->MinTime(tovel::bench::min_time(1.0));

}  // namespace
