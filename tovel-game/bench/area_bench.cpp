// The area scene's own work per frame, with the world's step and the field UI's run left
// out: taking the world's event list and turning it into requests, lending the two
// generators to the field UI and taking them back, and assembling a 5,000-item frame
// from its layers. The lending's peer, in the same run, is a plain copy of the same
// bytes both ways; the ratio is printed, and so is the whole against the 0.3 ms budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "area_fixture.h"
#include "bench_fixtures.h"
#include "tovel/desktop/layers.h"
#include "tovel/game/area_scene.h"
#include "tovel/world/world.h"

namespace tovel {
namespace {

using Clock = std::chrono::steady_clock;

double us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

// A frame's worth of world events: sound commands, music, a start and the end marker.
std::vector<world::WorldEvent> frame_events() {
  return {{.tag = 4, .first = 0}, {.tag = 4, .first = 4}, {.tag = 6}, {.tag = 0, .byte = 1},
          {.tag = 3, .half = 7}, {.tag = 7},            {.tag = 255}};
}

// The 5,000 items of a big frame, pushed into layers the way the drawing stages do.
desktop::Layers layers_of(const gs::GsFrame& source) {
  desktop::Layers layers;
  gs::GsFrame copy = copy_frame(source);
  float depth = 0;
  for (gs::GsItem& item : copy.items) {
    const std::int16_t layer = depth > 2500 ? 11 : 10;
    layers.push_depth(layer, std::move(item), depth);
    depth += 1;
  }
  return layers;
}

void BM_AreaSceneWorkAgainstAPlainCopy(benchmark::State& state) {
  const bench_fixtures::AreaDisc disc;
  auto scene = testing::assembled_town();
  world::WorldState& w = *scene->world;
  w.step_phase = 2;
  const gs::GsFrame source = bench_fixtures::big_frame();
  // The plain copy's bytes: the Mersenne twister's 624 words and its index, both ways.
  std::vector<std::uint32_t> from(625, 7), to(625, 0);

  double scene_total = 0, lend_total = 0, copy_total = 0, take_total = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    w.events = frame_events();
    desktop::Layers layers = layers_of(source);
    auto t0 = Clock::now();
    scene->lend_generators();
    scene->take_back_generators();
    auto t1 = Clock::now();
    std::vector<ModeRequest> requests = scene->take_requests();
    auto t1b = Clock::now();
    gs::GsFrame frame = std::move(layers).into_frame();
    auto t2 = Clock::now();
    take_total += us(t1, t1b);
    std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
    std::memcpy(from.data(), to.data(), to.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(to.data());
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(frame.items.data());
    benchmark::DoNotOptimize(requests.data());
    lend_total += us(t0, t1), scene_total += us(t0, t2), copy_total += us(t2, t3);
    ++n;
  }
  const double scene_us = scene_total / n, lend_us = lend_total / n, copy_us = copy_total / n;
  state.counters["scene_us"] = scene_us;
  state.counters["lend_us"] = lend_us;
  state.counters["copy_us"] = copy_us;
  const double take_us = take_total / n;
  std::printf("area scene work %.1f us a frame (budget 300 us, %.3f of it; requests %.2f us, the frame %.1f us); "
              "lending %.2f us, a plain copy %.2f us, ratio %.2f (target 2)\n",
              scene_us, scene_us / 300.0, take_us, scene_us - lend_us - take_us, lend_us, copy_us,
              copy_us > 0 ? lend_us / copy_us : 0.0);
}
BENCHMARK(BM_AreaSceneWorkAgainstAPlainCopy)->Unit(benchmark::kMicrosecond);

// The frame assembly alone when the drawing stages push their depths in no order (the
// world's objects sort by distance, not by the order they are drawn in): the same 5,000
// items, their depths shuffled, against a plain copy of the frame in the same run.
void BM_AreaFrameOfShuffledDepthsAgainstACopy(benchmark::State& state) {
  const gs::GsFrame source = bench_fixtures::big_frame();
  std::vector<float> depths(source.items.size());
  std::uint32_t seed = 1;
  for (std::size_t i = 0; i < depths.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    depths[i] = static_cast<float>(seed >> 20);  // 4,096 values: some depths repeat
  }
  double frame_total = 0, copy_total = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    desktop::Layers layers;
    gs::GsFrame copy = copy_frame(source);
    for (std::size_t i = 0; i < copy.items.size(); ++i) layers.push_depth(10, std::move(copy.items[i]), depths[i]);
    auto t0 = Clock::now();
    gs::GsFrame frame = std::move(layers).into_frame();
    auto t1 = Clock::now();
    gs::GsFrame peer = copy_frame(source);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(frame.items.data());
    benchmark::DoNotOptimize(peer.items.data());
    frame_total += us(t0, t1), copy_total += us(t1, t2);
    ++n;
  }
  const double frame_us = frame_total / n, copy_us = copy_total / n;
  state.counters["frame_us"] = frame_us;
  state.counters["copy_us"] = copy_us;
  std::printf("a 5,000-item frame of shuffled depths %.1f us, a plain copy of it %.1f us, ratio %.2f\n", frame_us,
              copy_us, copy_us > 0 ? frame_us / copy_us : 0.0);
}
BENCHMARK(BM_AreaFrameOfShuffledDepthsAgainstACopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel
