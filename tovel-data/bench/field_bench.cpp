// The field area waits for Field::generate and build_field_render when it loads, and the
// characters ask ground_height every frame. BM_FieldLoad times both over 1000 seeds on
// the table the console's generator was made for and reports their median and 99th
// percentile and the draws a field makes; its peer is the bare generator stepping the
// same number of draws ("ratio" is load time over draw time). BM_GroundHeight times one
// query against a host bilinear interpolation of the same cell ("ratio" again).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <vector>

#include "field_fixture.h"
#include "run_once.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/field/render.h"

namespace {

using namespace tovel;
using Clock = std::chrono::steady_clock;

Params params(std::uint32_t i) {
  return {.seed = i * 2654435761u + 1, .field_type = i % 11 == 4 ? 0 : i % 11, .ground = i % 3, .object = i % 3};
}

void BM_FieldLoad(benchmark::State& state) {
  static const FieldTable table = test::render_field_table();
  static const qrs::QrsIndex file = test::FieldScene{}.file();
  std::vector<double> loads;
  double load_ns = 0, draw_ns = 0, draws = 0;
  std::uint32_t i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto field = Field::generate(table, params(i++ % 1000));
    if (!field) {
      state.SkipWithError("a field failed");
      break;
    }
    auto render = build_field_render(*field, table, file, false);
    const auto t1 = Clock::now();
    if (!render) {
      state.SkipWithError("a render failed");
      break;
    }
    Rng peer{field->params.seed, 0};
    while (peer.count < field->rng.count) peer.next();
    benchmark::DoNotOptimize(peer.seed);
    const auto t2 = Clock::now();
    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
    loads.push_back(ns);
    load_ns += ns;
    draw_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    draws += field->rng.count;
    state.SetIterationTime(ns / 1e9);
  }
  std::ranges::sort(loads);
  if (loads.empty()) return;
  state.counters["median_ms"] = loads[loads.size() / 2] / 1e6;
  state.counters["p99_ms"] = loads[std::min(loads.size() - 1, loads.size() * 99 / 100)] / 1e6;
  state.counters["draws"] = draws / double(loads.size());
  state.counters["ratio"] = load_ns / draw_ns;
}
BENCHMARK(BM_FieldLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(tovel::bench::iterations(1000));

float bilinear(const std::vector<float>& h, float x, float y) {
  const int cx = int(x / 600), cy = int(y / 600);
  const float fx = (x - float(cx) * 600) / 600, fy = (y - float(cy) * 600) / 600;
  auto at = [&](int i, int j) { return h[std::size_t((i % 80) * 80 + j % 80)]; };
  return (at(cx, cy) * (1 - fx) + at(cx + 1, cy) * fx) * (1 - fy) + (at(cx, cy + 1) * (1 - fx) + at(cx + 1, cy + 1) * fx) * fy;
}

void BM_GroundHeight(benchmark::State& state) {
  static const FieldTable table = test::expected_field_table();
  static const Field field = *Field::generate(table, params(7));
  std::vector<float> heights;
  for (std::uint32_t h : field.map) heights.push_back(std::bit_cast<float>(h));
  double query_ns = 0, peer_ns = 0;
  std::uint32_t n = 0;
  for (auto _ : state) {
    const float x = float(n * 7919 % 47999), y = float(n * 104729 % 47999);
    ++n;
    const auto t0 = Clock::now();
    for (int k = 0; k < 100; ++k)
      benchmark::DoNotOptimize(field::ground_height(field.map, field.check3, std::bit_cast<std::uint32_t>(x + float(k)),
                                                    std::bit_cast<std::uint32_t>(y)));
    const auto t1 = Clock::now();
    for (int k = 0; k < 100; ++k) benchmark::DoNotOptimize(bilinear(heights, x + float(k), y));
    const auto t2 = Clock::now();
    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / 100;
    query_ns += ns;
    peer_ns += std::chrono::duration<double, std::nano>(t2 - t1).count() / 100;
    state.SetIterationTime(ns / 1e9);
  }
  state.counters["ratio"] = query_ns / peer_ns;
}
BENCHMARK(BM_GroundHeight)->UseManualTime()->Unit(benchmark::kNanosecond);

}  // namespace
