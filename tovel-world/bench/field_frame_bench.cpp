// A field frame must stay under 0.8 ms: `Area::update` on a step frame of a field with
// 300 placed objects, 144 cell pieces in sight, 80 covers and systems that do nothing,
// drawn into a collector. Beside it the field's build, with the generator's share timed
// on its own so that the build's own cost can be read off.
#include <benchmark/benchmark.h>

#include "bench_timing.h"
#include "field_area_fixture.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/hit.h"

namespace {

using namespace tovel;
using tovel::world::bench::time_ns;

std::uint32_t f32(float v) { return std::bit_cast<std::uint32_t>(v); }

struct BusyField {
  world::AreaRecord record = field::testing::field_record(1);
  std::unique_ptr<world::Area> area;
  field::FieldState* state = nullptr;
  ps2f::Vec4 focus{f32(24000.0f), f32(24000.0f), 0, ps2f::kOne};

  BusyField() {
    auto made = field::build_field_area(field::testing::field_table(),
                                        field::testing::field_build(field::testing::field_archive(), record));
    if (!made) return;
    area = std::move(*made);
    state = field::field_of(*area);
    field::FieldState& s = *state;
    s.systems = {};
    // 300 objects copied from the generated ones, spread over the 12 x 12 cells in sight:
    // every fourth one stands in a cell, the rest in the plain list.
    const std::vector<field::FieldObject> kinds = s.objects;
    s.objects.clear();
    s.plain.clear();
    s.cell_objects.fill(-1);
    for (std::size_t i = 0; i < 300; ++i) {
      field::FieldObject o = kinds[i % kinds.size()];
      const std::uint32_t cx = 14 + i % 12, cy = 14 + (i / 12) % 12;
      o.position = {ps2f::from_i32(static_cast<std::int32_t>(cx * 1200 + 300)),
                    ps2f::from_i32(static_cast<std::int32_t>(cy * 1200 + 500)), 0, ps2f::kOne};
      o.cell = {static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
      const std::size_t index = s.objects.size();
      if (i % 4 == 0) {
        o.kind = 3;
        s.cell_objects[cx * field::kCells + cy] = static_cast<std::int32_t>(index);
      } else {
        if (o.kind >= 3 && o.kind <= 6) o.kind = 2;
        s.plain.push_back(index);
      }
      s.objects.push_back(std::move(o));
    }
    s.active.assign(s.hits.size(), 0);
    s.covers.clear();
    for (std::uint32_t cx = 14; cx < 26; ++cx)
      for (std::uint32_t cy = 14; cy < 26; ++cy) {
        const ps2f::Vec4 at{ps2f::from_i32(static_cast<std::int32_t>(cx * 1200 + 600)),
                            ps2f::from_i32(static_cast<std::int32_t>(cy * 1200 + 600)), 0, ps2f::kOne};
        s.pieces[cx * field::kCells + cy] = {true, at};
        if (s.covers.size() < 80) s.covers.push_back({1, at, {std::int32_t(cx), std::int32_t(cy)}, s.objects[0].ids[0]});
      }
    s.piece_object = s.objects[0].ids[0];
    area->note_entry_xy(focus.x, focus.y);
  }
};

void BM_FieldFrame(benchmark::State& state) {
  BusyField f;
  if (f.state == nullptr || f.state->objects[0].ids.empty()) {
    state.SkipWithError("the field did not build");
    return;
  }
  battle::Camera camera;
  SaveData save = SaveData::zeroed();
  Mt19937 random;
  double frame_ns = 0;
  std::size_t drawn = 0;
  const hit::HitSet& walk_set = *f.area->hit_set();
  const std::uint64_t swaps = walk_set.mesh_swaps();
  for (auto _ : state) {
    desktop::Layers layers;
    world::AreaFrame frame{camera, save, f.focus, random};
    frame.step = true;
    frame.layers = &layers;
    frame_ns += time_ns([&] { f.area->update(frame); });
    drawn = f.state->plan.size();
    benchmark::DoNotOptimize(layers.layers.size());
  }
  state.counters["frame_us"] = frame_ns / static_cast<double>(state.iterations()) / 1000.0;
  state.counters["models"] = static_cast<double>(drawn);
  // The near meshes stand still under a still focus: the walking set's meshes are swapped
  // on the first frame at most, not on every one.
  state.counters["set_swaps"] = static_cast<double>(walk_set.mesh_swaps() - swaps);
  state.counters["frames"] = static_cast<double>(state.iterations());
}
BENCHMARK(BM_FieldFrame);

void BM_FieldBuildAndItsGeneration(benchmark::State& state) {
  const world::AreaRecord record = field::testing::field_record(1);
  const ArchiveRef archive = field::testing::field_archive();
  double build_ns = 0, generate_ns = 0;
  for (auto _ : state) {
    build_ns += time_ns([&] {
      auto made = field::build_field_area(field::testing::field_table(), field::testing::field_build(archive, record));
      benchmark::DoNotOptimize(made);
    });
    generate_ns += time_ns([&] {
      auto made = Field::generate(field::testing::field_table(), field::field_params(record));
      benchmark::DoNotOptimize(made);
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["build_us"] = build_ns / n / 1000.0;
  state.counters["generate_us"] = generate_ns / n / 1000.0;
  state.counters["own_us"] = (build_ns - generate_ns) / n / 1000.0;
}
BENCHMARK(BM_FieldBuildAndItsGeneration);

}  // namespace
