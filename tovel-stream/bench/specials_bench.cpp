// One frame of the heaviest specials at once on a 500-object scene: "str1070" with its
// creators, its parts and two bands, its noise restarted with every block and a wash, and
// an ending special moving a 200-sprite burst (budget 500 us of the frame). Beside it, in
// the same run, the toolkit's Noise::draw of the same eight strips alone; "vs_noise" is
// the specials' time over the toolkit's.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "band_tables.h"
#include "run_once.h"
#include "trace_stream.h"
#include "tovel/desktop/noise.h"
#include "tovel/stream/effect.h"
#include "tovel/stream/ending.h"
#include "tovel/stream/gleamrot.h"

namespace {

using namespace tovel;
using SpecialsClock = std::chrono::steady_clock;

std::vector<stream::StreamFile> specials_scene() {
  std::vector<stream::StreamFile> files;
  auto qrs = desktop::QrsFile::parse(
      "str1070", test::trace_scene("str1070", {.frames = 120, .chains = 50, .depth = 10, .seed = 4, .loops = true}));
  if (qrs) files.push_back(stream::StreamFile::make("str1070", *qrs));
  return files;
}

EventEffect burst_of(std::int32_t count) {
  EventEffect e{};
  e.f0 = 0.5f, e.f6 = -0.01f, e.f8 = 1.0f, e.f9 = 1.0f, e.f12 = 1.0f, e.f14 = 360.0f, e.f15 = 30.0f;
  e.f16 = 10.0f, e.f17 = 5.0f, e.w0 = count, e.w2 = 9;
  return e;
}

void BM_HeaviestSpecialsFrameBesideNoise(benchmark::State& state) {
  const auto files = specials_scene();
  if (files.empty()) {
    state.SkipWithError("the scene file did not parse");
    return;
  }
  auto scene = stream::StreamScene::build(files, 0, 0);
  scene.reset_seek_table(files);
  scene.advance(files);
  const stream::SceneObjectQueries queries{files, &scene};
  const auto tables = stream::bench::band_tables();
  std::uint64_t random = 1;
  const std::vector<std::uint8_t> name{'s', 't', 'r', '1', '0', '7', '0'};
  auto parts = stream::SceneSpecial::create(name, files, scene, tables, random);
  const std::vector<std::uint8_t> ending_name{'s', 't', 'r', '0', '5', '8', '0'};
  auto ending = stream::SceneSpecial::create(ending_name, files, scene, tables, random);
  if (!parts || !ending) {
    state.SkipWithError("no special");
    return;
  }
  // The creators, then the two bands; a held number of parts from then on.
  (void)parts->step(queries, {}, 260, 5000, false, random);
  (void)parts->step(queries, {}, 261, 5000, false, random);
  ending->ending->pieces.burst(burst_of(200), queries.position(scene.objects.front().id), random);
  const stream::StreamCue heavy[] = {{5, 0}, {1, 0}, {3, 0}};  // negative, noise restarted, wash
  std::uint64_t noise_random = 1;
  desktop::LcgRandom source(noise_random);
  auto noise = desktop::Noise::make(source);
  noise.start(1 << 30, source);
  double specials_s = 0, noise_s = 0;
  std::size_t batches = 0;
  for (auto _ : state) {
    if (parts->parts->parts.size() > 200) parts->parts->parts.resize(200);
    const auto t0 = SpecialsClock::now();
    auto a = parts->step(queries, heavy, 1000, 5000, false, random);
    auto b = ending->step(queries, {}, 1000, 5000, false, random);
    const auto t1 = SpecialsClock::now();
    auto strips = noise.draw();
    const auto t2 = SpecialsClock::now();
    batches = a.size() + b.size();
    benchmark::DoNotOptimize(strips.data());
    specials_s += std::chrono::duration<double>(t1 - t0).count();
    noise_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = double(state.iterations());
  state.counters["specials_us"] = specials_s / n * 1e6;
  state.counters["noise_us"] = noise_s / n * 1e6;
  state.counters["vs_noise"] = noise_s > 0 ? specials_s / noise_s : 0;
  state.counters["batches"] = double(batches);
  state.counters["pieces"] = double(parts->parts->parts.size() + ending->ending->pieces.pieces.size());
}
BENCHMARK(BM_HeaviestSpecialsFrameBesideNoise)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(tovel::bench::min_time(1.0));

}  // namespace
