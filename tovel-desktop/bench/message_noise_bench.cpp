// One frame of a screen with an open four-line question box and the whole noise effect
// (eight strips, the echo and the flash): the box's update and draw, the noise items and
// the collector's frame, against the 16.7 ms of a frame. The peer pushes the same items,
// built beforehand, into a collector and takes its frame: what carrying them costs at all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bench_timing.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/message.h"
#include "tovel/desktop/noise.h"

namespace tovel::desktop {
// Named apart from the other benchmarks', which share a unity batch with these.
namespace message_bench {

struct Scene {
  testing::QuestionFrame question;
  LcgRandom random{5};
  Noise noise = Noise::make(random);

  gs::GsFrame frame() {
    Layers layers;
    question.draw(layers);
    noise.start_all(1000, 1000, 1000, random);
    layers.push(250, noise.draw());
    return std::move(layers).into_frame();
  }
};

double g_frame_ns = 0, g_peer_ns = 0;

using testing::time_passes;

void BM_QuestionAndNoiseFrame(benchmark::State& state) {
  Scene scene;
  g_frame_ns = time_passes(state, [&] {
    auto frame = scene.frame();
    benchmark::DoNotOptimize(frame);
  });
  state.counters["us_per_frame"] = g_frame_ns / 1000.0;
}
BENCHMARK(BM_QuestionAndNoiseFrame)->Unit(benchmark::kMicrosecond);

void BM_PrebuiltItemsFrame(benchmark::State& state) {
  Scene scene;
  const gs::GsFrame made = scene.frame();
  g_peer_ns = time_passes(state, [&] {
    Layers layers;
    std::vector<gs::GsItem> copy;
    for (const auto& item : made.items)
      if (const auto* b = std::get_if<gs::GsBatch>(&item)) copy.push_back(*b);
    layers.textures = made.file_textures;
    layers.push(250, std::move(copy));
    auto frame = std::move(layers).into_frame();
    benchmark::DoNotOptimize(frame);
  });
  state.counters["us_per_frame"] = g_peer_ns / 1000.0;
}
BENCHMARK(BM_PrebuiltItemsFrame)->Unit(benchmark::kMicrosecond);

// The frame's budget: a small share of the 16.7 ms, since a screen draws much more.
constexpr double kGoalUs = 50;

// Runs after both, once: the ratio to the peer and to the goal, and the share of a 60 Hz frame.
void BM_FrameRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_frame_ns);
  std::printf(
      "question box and noise frame: %.2f us, prebuilt items: %.2f us, ratio %.2f; goal %.0f us, ratio to it %.2f; "
      "%.3f%% of 16.7 ms\n",
      g_frame_ns / 1000, g_peer_ns / 1000, g_frame_ns / g_peer_ns, kGoalUs, g_frame_ns / 1000 / kGoalUs,
      g_frame_ns / 167000.0);
}
BENCHMARK(BM_FrameRatio)->Iterations(1);

}  // namespace message_bench
}  // namespace tovel::desktop
