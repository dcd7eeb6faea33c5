// 40 models lit from 16 lights (directional, spot and point lights at four priority
// levels, two lists of eight): `light_matrices` for each. The target is 100 us for the
// 40; the peer is 40 calls of `light::shade` alone on matrices made beforehand ("ratio"
// is our time over the peer's).
#include <benchmark/benchmark.h>

#include <bit>
#include <vector>

#include "bench_timing.h"
#include "tovel/world/combat/lighting.h"

namespace tovel::world {
namespace {

constexpr int kModels = 40;
constexpr std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

std::vector<light::Light> lights(float offset) {
  std::vector<light::Light> out;
  for (int i = 0; i < 8; ++i) {
    light::Light l;
    l.kind = i % 2 == 0 ? light::Directional : light::Point;
    l.direction = {bits(0.0f), bits(-1.0f), bits(0.0f), 0};
    l.position = {bits(offset + 40.0f * float(i)), bits(10.0f), 0, bits(1.0f)};
    l.inner = bits(50.0f);
    l.outer = bits(400.0f);
    l.limit = bits(160000.0f);
    l.colour = {bits(0.5f), bits(0.4f), bits(0.3f), 0};
    l.intensity = bits(1.0f);
    l.switch_byte = static_cast<std::uint8_t>(i % 4);
    out.push_back(l);
  }
  return out;
}

void BM_LightFortyModelsFromSixteenLights(benchmark::State& state) {
  const std::vector<light::Light> first = lights(0.0f), second = lights(20.0f);
  const LightSource source{first, second, 1};
  std::vector<ps2f::Mat4> models(kModels, ps2f::Mat4::identity());
  for (int i = 0; i < kModels; ++i) models[std::size_t(i)][3] = {bits(8.0f * float(i)), 0, bits(5.0f), bits(1.0f)};
  const ps2f::Vec4 ambient{bits(0.2f), bits(0.2f), bits(0.2f), 0};
  double ours = 0, peer = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    ours += bench::time_ns([&] {
      for (const ps2f::Mat4& m : models) {
        light::ShadeMatrices out = light_matrices(0, source, ambient, m);
        benchmark::DoNotOptimize(out);
      }
    });
    peer += bench::time_ns([&] {
      for (const ps2f::Mat4& m : models) {
        light::ShadeMatrices out = light::shade(m, m);
        benchmark::DoNotOptimize(out);
      }
    });
    ++rounds;
    state.SetIterationTime(ours * 1e-9 / static_cast<double>(rounds));
  }
  const double r = static_cast<double>(rounds);
  state.counters["forty_us"] = ours * 1e-3 / r;
  state.counters["shade40_us"] = peer * 1e-3 / r;
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_LightFortyModelsFromSixteenLights)->UseManualTime();

}  // namespace
}  // namespace tovel::world
