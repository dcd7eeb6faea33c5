// The animation player's evaluation and model items, every frame for every animated
// screen: 64 objects in chains of four parents, rendered and drawn. The peer multiplies
// the same chains of matrices in host floats, the least any evaluation must do. Also the
// shared file's load of a 1 MiB file beside the index read of the same bytes alone.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>

#include "qrs_builder.h"
#include "tovel/desktop/posed_draw.h"

namespace tovel::desktop {
namespace {

// The 64 objects make 16 chains of four: objects 0 to 3 are the first chain, 4 to 7 the second.
constexpr int kObjects = 64, kDepth = 4;

// Builds the scene in memory and parses it. All object ids are collected before the first chunk is
// written, because the chunks refer to objects, parents and the model by id.
QrsFileRef chained_scene() {
  test::QrsBuilder q("bench");
  q.object("ANM_none");
  const std::int32_t anm = q.object("ANM_all");
  std::vector<std::int32_t> ids;
  for (int i = 0; i < kObjects; ++i) ids.push_back(q.object("OBJ_" + std::to_string(i)));
  test::QrsModelPart part;
  part.a = 0;
  part.positions = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
  part.normals = {{0, 0, 64, 1}, {0, 0, 64, 1}, {0, 0, 64, 0}};
  part.colours.assign(3, {0x80, 0x80, 0x80, 0x80});
  part.uvs.assign(3, 0);
  const std::int32_t model = q.model({"MDL_piece", 4096.0f, 0, 0, 0, {part}});
  test::AnimBuilder a(anm, 2);
  a.frame(1);
  for (int i = 0; i < kObjects; ++i) {
    // Every fourth object gets parent 0 and starts a chain, and the others hang on the object
    // before them: 5 on 4, 6 on 5, 7 on 6. Object 0 takes the first branch, so the index i - 1 is
    // never negative.
    const std::int32_t parent = i % kDepth == 0 ? 0 : ids[std::size_t(i - 1)];
    q.chunk(0x0100, test::words({std::uint32_t(ids[std::size_t(i)]), std::uint32_t(parent), std::uint32_t(model), 0}));
    a.stepped(ids[std::size_t(i)], {float(i), 2, 3, 10, 20, 30, 1, 1, 1, 0.75f, 1});
  }
  q.anim(a);
  // A scene that does not parse ends the whole program, since there would be nothing to measure.
  auto f = QrsFile::parse("bench", q.build());
  if (!f) {
    std::fprintf(stderr, "the bench scene does not load: %s\n", f.error().display().c_str());
    std::exit(1);
  }
  return *f;
}

// Results in nanoseconds a pass, kept outside the functions so that the peer can print the ratio.
// Each call overwrites its value, so the last call's stands.
double render_ns = 0, peer_ns = 0;

void BM_RenderAndDraw(benchmark::State& state) {
  AnimPlayer p;
  p.bind(chained_scene(), "ANM_all");
  // The player steps once, before the clock starts, so each pass draws the same pose and the
  // stepping is not in the time.
  p.step();
  std::size_t items = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A new collector each pass keeps the items from piling up; making and destroying it is part
    // of the time.
    Layers layers;
    p.draw(layers);
    items = layers.layers[kPosedLayer].depth_items.size();
    benchmark::DoNotOptimize(layers);
  }
  const auto t1 = std::chrono::steady_clock::now();
  render_ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
  state.counters["items"] = double(items);
}

using M = std::array<float, 16>;
// Row-major product: element (i, j) is row i of a times column j of b.
M mul(const M& a, const M& b) {
  M r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[std::size_t(i * 4 + j)] = a[std::size_t(i * 4)] * b[std::size_t(j)] + a[std::size_t(i * 4 + 1)] * b[std::size_t(4 + j)] +
                                  a[std::size_t(i * 4 + 2)] * b[std::size_t(8 + j)] + a[std::size_t(i * 4 + 3)] * b[std::size_t(12 + j)];
  return r;
}

void BM_HostChainPeer(benchmark::State& state) {
  // Each local matrix is the identity with the translation 1, 2, 3 in its last row.
  std::vector<M> local(kObjects, M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  std::vector<M> world(kObjects);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kObjects; ++i) {
      M w = local[std::size_t(i)];
      // An object multiplies once for each ancestor, so a chain costs 0 + 1 + 2 + 3 = 6 products
      // and the 16 chains 96 a pass.
      for (int k = i % kDepth; k > 0; --k) w = mul(w, local[std::size_t(i - k)]);
      world[std::size_t(i)] = w;
    }
    // Together these two make the compiler treat the world matrices as read, so the products
    // cannot be dropped.
    benchmark::DoNotOptimize(world.data());
    benchmark::ClobberMemory();
  }
  const auto t1 = std::chrono::steady_clock::now();
  peer_ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
  std::printf("render and draw of %d objects: %.1f us, host-float chain peer %.2f us, ratio %.1f\n", kObjects,
              render_ns / 1000, peer_ns / 1000, render_ns / peer_ns);
}

// The image alone is 1 << 20 = 1048576 bytes, and 32 models of 64 vertices come on top, so the
// file is somewhat larger than 1 MiB.
std::vector<std::uint8_t> mebibyte_file() {
  test::QrsBuilder q("big");
  q.indexed8("big", 10, 10, std::vector<std::uint8_t>(1 << 20, 1), {{1, 2, 3, 0x80}});
  for (int i = 0; i < 32; ++i) {
    test::QrsModelPart part;
    part.a = 0;
    for (int v = 0; v < 64; ++v) part.positions.push_back({std::int16_t(v), std::int16_t(2 * v), std::int16_t(i)});
    part.normals.assign(64, {0, 0, 64, 0});
    part.colours.assign(64, {0x80, 0x80, 0x80, 0x80});
    part.uvs.assign(64, 0);
    q.model({"MDL_" + std::to_string(i), 4096.0f, 0, 0, 0, {part}});
  }
  return q.build();
}

double load_ns = 0;

void BM_QrsFileLoad(benchmark::State& state) {
  const auto bytes = mebibyte_file();
  const auto t0 = std::chrono::steady_clock::now();
  // The parsed file is a temporary, so destroying it is timed as well.
  for (auto _ : state) benchmark::DoNotOptimize(QrsFile::parse("big", bytes));
  const auto t1 = std::chrono::steady_clock::now();
  load_ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
  state.counters["bytes"] = double(bytes.size());
}

void BM_IndexReadPeer(benchmark::State& state) {
  // The same builder calls make this input as in the load benchmark, so the two times compare like
  // with like.
  const auto bytes = mebibyte_file();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(qrs::QrsIndex::read(bytes));
  const auto t1 = std::chrono::steady_clock::now();
  const double index_ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(state.iterations());
  std::printf("QrsFile load of %zu bytes: %.1f us, QrsIndex::read of the same %.1f us, ratio %.1f\n", bytes.size(),
              load_ns / 1000, index_ns / 1000, load_ns / index_ns);
}

// Benchmarks run in the order registered, and each peer must follow its partner, whose time it
// prints. If a filter selects a peer alone, the partner's time is still 0 and so is the ratio.
BENCHMARK(BM_RenderAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostChainPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrsFileLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexReadPeer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovel::desktop
