// The title's per-frame drawing that other screens share: the screen fade with all four
// layers running beside the collector's own fades of the same four records, and one
// frame of 64 posed cubes, half of them lit, beside the animation player's unlit draw of
// the same frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "posed_scene.h"
#include "tovel/data/model.h"
#include "tovel/demo/screen_fade.h"
#include "tovel/demo/seam.h"
#include "tovel/desktop/posed_draw.h"

namespace tovel::demo {
namespace {

using Clock = std::chrono::steady_clock;
// Mean nanoseconds per iteration. Call it after the benchmark loop, when the iteration count is
// final.
double per_iteration(Clock::time_point t0, Clock::time_point t1, const benchmark::State& state) {
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
}

ScreenFade four_layers() {
  ScreenFade f;
  f.fade_to(30, 0x00000000, 0x80000000);
  f.flash(20, 0x80FFFFFF);
  f.flash_hold(10, 10, 0x80204080);
  f.pulse(8, 8, 4, 0x80000080);
  for (int i = 0; i < 5; ++i) f.step();
  return f;
}

// Written by the two fade benchmarks and read by the report at exit; zero means that the benchmark
// has not run.
double fade_ns = 0, fade_peer_ns = 0;

void BM_ScreenFadeDraw(benchmark::State& state) {
  const ScreenFade start = four_layers();
  const auto t0 = Clock::now();
  for (auto _ : state) {
    // Each iteration draws from a fresh copy, so nothing draw changes in the fade carries over to
    // the next. The copy is part of the measured time.
    ScreenFade f = start;
    desktop::Layers layers;
    f.draw(layers);
    benchmark::DoNotOptimize(layers);
  }
  fade_ns = per_iteration(t0, Clock::now(), state);
}

void BM_FadeScreenPeer(benchmark::State& state) {
  ScreenFade copy = four_layers();
  // One further step, the sixth, yields the records before the clock starts, leaving just the
  // collector's work in the timed loop.
  const std::vector<FadeDraw> records = copy.step();
  const auto t0 = Clock::now();
  for (auto _ : state) {
    desktop::Layers layers;
    for (const FadeDraw& d : records)
      layers.fade_screen(ScreenFade::kLayer, d.from, d.to, std::uint32_t(d.counter), std::uint32_t(d.length));
    benchmark::DoNotOptimize(layers);
  }
  fade_peer_ns = per_iteration(t0, Clock::now(), state);
}

constexpr int kObjects = 64;

// An 8 by 8 grid with x and y running from -210 to 210 in steps of 60: cube 63 has column 7 and
// row 7, so 7 * 60 - 210 = 210 for both. Every third cube gets 0.5 instead of 1, and the 32
// odd-numbered ones have their models flagged as having no normals.
testing::PosedScene half_lit_scene() {
  std::vector<testing::PosedCube> cubes;
  for (int i = 0; i < kObjects; ++i)
    cubes.push_back({float(i % 8) * 60 - 210, float(i / 8) * 60 - 210, -900, i % 3 == 0 ? 0.5f : 1.0f, 0x80});
  testing::PosedScene scene = testing::posed_scene(cubes);
  for (int i = 1; i < kObjects; i += 2) scene.file->models[scene.models[std::size_t(i)]].flags |= model::flag::kNoNormals;
  return scene;
}

double lit_ns = 0, unlit_ns = 0;

void BM_DrawPosedModelsHalfLit(benchmark::State& state) {
  const testing::PosedScene scene = half_lit_scene();
  const desktop::AnimPlayer player = scene.player();
  std::size_t lit = 0;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    desktop::Layers layers;
    draw_posed_models(layers, player);
    benchmark::DoNotOptimize(layers);
    // Reset each frame, so the counter reports one frame's lit batches rather than a sum over the
    // run.
    lit = 0;
    for (const auto& b : layers.layers[kPosedModelLayer].batches)
      lit += std::get<std::unique_ptr<gs::ModelDraw>>(b[0])->light.has_value();
  }
  lit_ns = per_iteration(t0, Clock::now(), state);
  state.counters["lit_batches"] = double(lit);
}

// Draws the same scene into the same layer through the player's own draw, as the base for the
// ratio.
void BM_DrawPosedObjectUnlitPeer(benchmark::State& state) {
  const testing::PosedScene scene = half_lit_scene();
  const desktop::AnimPlayer player = scene.player();
  const auto t0 = Clock::now();
  for (auto _ : state) {
    desktop::Layers layers;
    player.draw_in(layers, kPosedModelLayer, layers.view);
    benchmark::DoNotOptimize(layers);
  }
  unlit_ns = per_iteration(t0, Clock::now(), state);
}

// The figures of the last (longest) run of each benchmark, printed once when the run ends.
struct Report {
  // Runs when static objects are destroyed at normal exit, after the benchmarks have finished.
  ~Report() {
    // The peer's time is the divisor, so a run that filters the peer out prints no line instead of
    // dividing by zero. Times are kept in nanoseconds and printed in microseconds: 2500 becomes
    // 2.50.
    if (fade_peer_ns > 0)
      std::printf("screen fade of 4 layers: %.2f us, Layers::fade_screen of the same records %.2f us, ratio %.2f\n",
                  fade_ns / 1000, fade_peer_ns / 1000, fade_ns / fade_peer_ns);
    if (unlit_ns > 0)
      std::printf("posed models, %d objects half lit: %.1f us, the unlit draw of the same frame %.1f us, ratio %.2f\n",
                  kObjects, lit_ns / 1000, unlit_ns / 1000, lit_ns / unlit_ns);
  }
} report;

BENCHMARK(BM_ScreenFadeDraw);
BENCHMARK(BM_FadeScreenPeer);
BENCHMARK(BM_DrawPosedModelsHalfLit);
BENCHMARK(BM_DrawPosedObjectUnlitPeer);

}  // namespace
}  // namespace tovel::demo
