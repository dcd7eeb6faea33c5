// One draw's shadow volume, every frame for every shadowed character: a closed sphere
// of about 500 edges filed once and taken as its target's record. The peer transforms
// and divides the same vertices by the same matrix in host floats, the least any
// volume builder must do.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "tovel/desktop/shadow.h"

namespace tovel::desktop {
namespace {

constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A latitude-longitude sphere of radius two units.
std::shared_ptr<const ShadowMesh> sphere(int slices, int stacks) {
  // Vertices go in as top pole, then the rings from top to bottom, then the bottom pole; the index
  // arithmetic below relies on that order. With 16 slices and 16 stacks that makes 1 + 15 * 16 + 1
  // = 242 vertices and 480 triangles.
  model::ModelPart part;
  part.kind = model::Silhouette;
  // Positions are 16-bit integers in 4096ths of a unit, so 8192 is 2.0 and still fits the type.
  const double r = 8192.0;
  part.positions.push_back({0, 0, std::int16_t(r)});
  for (int t = 1; t < stacks; ++t)
    for (int s = 0; s < slices; ++s) {
      const double th = M_PI * t / stacks, ph = 2 * M_PI * s / slices;
      part.positions.push_back({std::int16_t(std::lround(r * std::sin(th) * std::cos(ph))),
                                std::int16_t(std::lround(r * std::sin(th) * std::sin(ph))),
                                std::int16_t(std::lround(r * std::cos(th)))});
    }
  part.positions.push_back({0, 0, std::int16_t(-r)});
  // The modulo closes the seam: with 16 slices ring(1, 16) is vertex 1 again, not 17, which starts
  // the next ring.
  auto ring = [&](int t, int s) { return std::uint32_t(1 + (t - 1) * slices + (s % slices)); };
  const auto bottom = std::uint32_t(part.positions.size() - 1);
  for (int s = 0; s < slices; ++s) {
    part.triangles.push_back({0, ring(1, s), ring(1, s + 1)});
    for (int t = 1; t + 1 < stacks; ++t) {
      // Both halves of a quad, like the pole caps, wind the same way seen from outside, so each
      // edge is shared by two triangles that run along it in opposite directions.
      part.triangles.push_back({ring(t, s), ring(t + 1, s), ring(t + 1, s + 1)});
      part.triangles.push_back({ring(t, s), ring(t + 1, s + 1), ring(t, s + 1)});
    }
    part.triangles.push_back({ring(stacks - 1, s), bottom, ring(stacks - 1, s + 1)});
  }
  auto mesh = model::build_silhouette_mesh(part);
  if (!mesh) {
    std::fprintf(stderr, "the sphere is no silhouette mesh\n");
    std::exit(1);
  }
  return std::make_shared<const ShadowMesh>(std::move(*mesh));
}

ShadowLight light() {
  ShadowLight l;
  // Read with the translation in the last four values, as the peer reads its matrix, this turns y
  // into 448 - y and leaves w at 1.
  l.matrix = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 4096, 0, 0, 448, 16777216, 1};
  l.rect = {0, 0, 512, 448};
  l.near_depth = 0.5f;
  l.far_depth = 2.0f;
  return l;
}

// The first benchmark leaves its time here for the second to divide by its own.
double volume_ns = 0, shadow_peer_ns = 0;

void BM_TakeItemOfOneDraw(benchmark::State& state) {
  auto mesh = sphere(16, 16);
  auto set = ShadowSet::make({0.3f, 0.2f, -0.9f, 0}, light(), {0x44, 0x11, 0x22});
  const std::array<float, 16> at{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 256, 224, 64, 1};
  std::size_t triangles = 0;
  // The clock is read once around the whole loop, so building the mesh and the set stays out of
  // the time, while releasing each item counts.
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    set.draw(mesh, 16.0f, at, std::monostate{});
    auto item = set.parts[0].take_item({0, 0, 512, 448}, 0x11);
    // A pass that yields no item counts as 0, and the counter shows the last pass.
    triangles = item ? item->shadows[0].triangles.size() : 0;
    benchmark::DoNotOptimize(item);
  }
  const auto t1 = std::chrono::steady_clock::now();
  volume_ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
  state.counters["edges"] = double(mesh->edges.size());
  state.counters["triangles"] = double(triangles);
}

void BM_HostFloatPeer(benchmark::State& state) {
  auto mesh = sphere(16, 16);
  const float m[16] = {8, 0, 0, 0, 0, -8, 0, 0, 0, 0, 4096, 0, 2048, 2048, 1.6e7f, 1};
  // Allocated before the clock starts, so the peer's passes only compute and store.
  std::vector<float> out(mesh->positions.size() * 3);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
      const auto& p = mesh->positions[i];
      const float x = p[0] / 4096.0f, y = p[1] / 4096.0f, z = p[2] / 4096.0f;
      const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
      out[3 * i] = (x * m[0] + y * m[4] + z * m[8] + m[12]) / w;
      out[3 * i + 1] = (x * m[1] + y * m[5] + z * m[9] + m[13]) / w;
      out[3 * i + 2] = (x * m[2] + y * m[6] + z * m[10] + m[14]) / w;
    }
    benchmark::DoNotOptimize(out.data());
    // Makes the stores count as observed, so the compiler can't drop those of earlier passes.
    benchmark::ClobberMemory();
  }
  const auto t1 = std::chrono::steady_clock::now();
  shadow_peer_ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
  // Reads 0 when a filter left the volume benchmark out of the run.
  state.counters["volume_to_peer"] = volume_ns / shadow_peer_ns;
  std::printf("shadow volume of one draw: %.1f us, host-float peer %.2f us, ratio %.1f\n", volume_ns / 1000,
              shadow_peer_ns / 1000, volume_ns / shadow_peer_ns);
}

// Benchmarks run in the order registered, so this one has to stay ahead of the peer.
BENCHMARK(BM_TakeItemOfOneDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostFloatPeer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel::desktop
