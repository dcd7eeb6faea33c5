#pragma once
// The benchmarks' lit scene: a trace scene file's parent chains, every object given a
// model of four parts (one of them translucent) and drawn in one layer list, under six
// point lights of which three reach every object and three none.
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "trace_stream.h"
#include "tovel/stream/scene.h"

namespace tovel::bench_stream {

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct LitScene {
  std::vector<stream::StreamFile> files;
  stream::StreamScene scene;
};

inline std::optional<LitScene> lit_scene(std::string_view name, std::uint32_t chains, std::uint32_t depth) {
  auto qrs = desktop::QrsFile::parse(
      name, test::trace_scene(name, {.frames = 120, .chains = chains, .depth = depth, .seed = 4, .loops = true}));
  if (!qrs) return std::nullopt;
  LitScene s;
  s.files.push_back(stream::StreamFile::make(name, *qrs));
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

}  // namespace tovel::bench_stream
