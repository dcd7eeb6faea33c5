// One frame's drawing of a 500-object scene (chains 10 deep, every model of four parts,
// one of them translucent) lit by three of six point lights. Beside it, in the same run,
// the world matrices of the same objects alone, which the drawing computes once per
// object and does not cache: "world_share" is their time over the drawing's.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "run_once.h"
#include "trace_stream.h"
#include "tovel/stream/draw.h"

namespace {

using namespace tovel;
using DrawClock = std::chrono::steady_clock;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct LitScene {
  std::vector<stream::StreamFile> files;
  stream::StreamScene scene;
};

std::optional<LitScene> lit_scene() {
  auto qrs = desktop::QrsFile::parse(
      "str3000", test::trace_scene("str3000", {.frames = 120, .chains = 50, .depth = 10, .seed = 4, .loops = true}));
  if (!qrs) return std::nullopt;
  LitScene s;
  s.files.push_back(stream::StreamFile::make("str3000", *qrs));
  s.scene = stream::StreamScene::build(s.files, 0, 0);
  s.scene.reset_seek_table(s.files);
  s.scene.advance(s.files);
  // Every object's model gets four parts; the trace file has none of its own.
  auto models = std::make_shared<desktop::QrsFile>(**qrs);
  desktop::ModelInfo info;
  for (int i = 0; i < 4; ++i) {
    desktop::MeshMaterial m;
    m.material_value = i == 3 ? 0.5f : 1.0f;
    m.texture_byte_a = 128;
    info.materials.push_back(m);
  }
  for (auto& o : s.scene.objects) {
    if (!o.model) o.model = stream::ObjectRef{0, o.id};
    o.draw_flags = 3;
    models->models[o.model->id] = info;
  }
  s.files[0].qrs = models;
  s.scene.layer_lists = {{0, {}}};
  for (std::size_t i = 0; i < s.scene.objects.size(); ++i) s.scene.layer_lists[0].second.push_back(i);
  s.scene.lights.clear();
  for (int i = 0; i < 6; ++i) {
    stream::SceneLight l;
    l.light.kind = light::Point;
    l.light.position = {bits(float(100 * i)), bits(50), bits(-200), ps2f::kOne};
    l.light.colour = {bits(0.5f), bits(0.5f), bits(0.5f), 0};
    l.light.intensity = bits(1.0f);
    l.light.inner = bits(10.0f);
    l.light.outer = bits(i < 3 ? 1.0e6f : 0.001f);  // three reach every object, three none
    l.light.limit = ps2f::mul(l.light.outer, l.light.outer);
    s.scene.lights.push_back(l);
  }
  return s;
}

void BM_DrawSceneOf500LitObjects(benchmark::State& state) {
  auto made = lit_scene();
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
