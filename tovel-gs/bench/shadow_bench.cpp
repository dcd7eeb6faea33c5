// The shadow passes of one 256 x 256 record over a full-frame ground, against the
// same frame's plain full-frame draw alone, both headless on the same device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

#include "bench_renderer.h"
#include "tovel/gs/renderer.h"

namespace tovel::gs {
namespace {

GsFrame shadow_bench_frame(bool shadowed) {
  GsFrame f;
  GsBatch ground;
  ground.prim = 0;
  ground.z_write = 1;
  ground.vertices.resize(2);
  ground.vertices[1].x = 512;
  ground.vertices[1].y = 448;
  for (auto& v : ground.vertices) v.z = 0x10000000u;
  f.items.emplace_back(std::move(ground));
  if (!shadowed) return f;
  auto record = std::make_unique<GsShadow>();
  record->rect = {128, 96, 384, 352};
  record->width = record->height = 256;
  record->darkness = 0x30;
  // A character-sized volume: a front and a back face over a quarter of the buffer.
  ShadowPolys polys;
  polys.alpha = 128;
  const std::int32_t a = 64 * 16, b = 192 * 16;
  for (std::uint32_t z : {0x11000000u, 0x0F000000u}) {
    const std::uint8_t front = z > 0x10000000u;
    polys.triangles.push_back({{a, a, b, a, a, b}, {z, z, z}, front});
    polys.triangles.push_back({{b, a, b, b, a, b}, {z, z, z}, front});
  }
  record->shadows.push_back(std::move(polys));
  f.items.emplace_back(std::move(record));
  return f;
}

std::map<int, double> shadowed_ms;

double timed_frame_ms(benchmark::State& state, bool shadowed) {
  return time_frames(state, [&] { return shadow_bench_frame(shadowed); });
}

void BM_ShadowedFrame(benchmark::State& state) { shadowed_ms[int(state.range(0))] = timed_frame_ms(state, true); }

void BM_PlainFullFrame(benchmark::State& state) {
  const double plain = timed_frame_ms(state, false);
  const int s = int(state.range(0));
  if (!shadowed_ms.contains(s)) return;
  state.counters["shadowed_to_plain"] = shadowed_ms[s] / plain;
  std::printf("scale %d: frame with one shadow record %.3f ms, plain full-frame draw %.3f ms, ratio %.2f\n", s,
              shadowed_ms[s], plain, shadowed_ms[s] / plain);
}

BENCHMARK(BM_ShadowedFrame)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFullFrame)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel::gs
