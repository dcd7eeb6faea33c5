// The display pass with a window open and the HUD layers filled (noise off), rendering
// into layers included, against pushing the same items as prebuilt batches timed in the
// same run ("ratio" is the pass's time over the push's). A soak of 10,000 frames with a
// menu open reports the 99th percentile of the frame (run and render) and the drain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "fieldui_fixture.h"
#include "run_once.h"
#include "tovel/desktop/layers.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

constexpr std::size_t kHudLayers[] = {0, 3, 4, 5, 7, 10, 11, 14, 17, 18};

// A menu that fills the HUD layers as the panels and the list window would.
void fill_hud(FieldUiState& s, FieldUiFrame&) {
  for (const std::size_t n : kHudLayers) {
    SprList& l = s.ctrl.layers.plain[n];
    l.pen.width = 14, l.pen.height = 16, l.pen.cell_w = 14, l.pen.cell_h = 16, l.pen.page = 18;
    for (int i = 0; i < 24; ++i) {
      l.pen.x = float(16 * (i % 12)), l.pen.y = float(20 * (i / 12) + 20 * int(n));
      l.push_sprite(std::uint8_t(i));
    }
  }
  const Bytes row{'I', 't', 'e', 'm', 's', ' ', 'x', '9'};
  s.ctrl.layers.plain[5].push_text(row);
  s.ctrl.layers.texts[5] = row;
}
std::optional<MenuStep> idle_menu(FieldUiState&, FieldUiFrame&) { return std::nullopt; }

struct Open {
  ArchiveRef archive = testing::field_archive();
  std::unique_ptr<FieldUiState> ui = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  std::uint64_t value = 5;
  HostInput input = testing::town_input();
  PadFrame pad;

  Open() {
    const std::pair<std::string, std::string> faces[] = {{"xface01", "TEX_xface01"}};
    ui->textures = TextureSet::load(*archive, faces, std::nullopt);
    ui->handlers.menus[5] = {&idle_menu, &fill_hud};
    ui->ctrl.lists.resize(93);
    ui->ctrl.started = true;
    ui->ctrl.current = ui->ctrl.requested = 5;
    ui->ctrl.window_state = 2;
    ui->ctrl.levels.menu_shown = 1;
  }
};

void BM_DisplayPassAgainstPrebuiltBatches(benchmark::State& state) {
  Open o;
  FieldUiFrame frame = FieldUiFrame::build(o.input);
  o.ui->fill_context(frame, o.pad, o.context, 0);
  const desktop::PlayerNames names;
  // As a frame runs it: last frame's list is emptied for reuse and this frame's takes its place.
  auto pass = [&](desktop::Layers& layers) {
    o.ui->ctrl.batches.clear();
    fieldui_disp(*o.ui, frame);
    recycle_draw_list(o.ui->draw, o.ui->ctrl.layers);
    std::swap(o.ui->draw, o.ui->ctrl.batches);
    o.ui->render(layers, names);
    o.ui->events.clear();
  };
  // The peer: the pass's own batches, pushed as they are.
  std::vector<std::pair<std::int16_t, desktop::Batch>> prebuilt;
  {
    desktop::Layers layers;
    pass(layers);
    for (auto& [n, layer] : layers.layers)
      for (auto& batch : layer.batches) {
        desktop::Batch copy;
        for (auto& item : batch) copy.push_back(std::get<gs::GsBatch>(item));
        prebuilt.emplace_back(n, std::move(copy));
      }
  }
  constexpr int kPasses = 64;
  double pass_ns = 0, push_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    pass_ns += time_ns([&] {
      for (int i = 0; i < kPasses; ++i) {
        desktop::Layers layers;
        pass(layers);
        benchmark::DoNotOptimize(layers.layers.size());
      }
    });
    push_ns += time_ns([&] {
      for (int i = 0; i < kPasses; ++i) {
        desktop::Layers layers;
        for (const auto& [n, batch] : prebuilt) {
          desktop::Batch copy;
          for (const auto& item : batch) copy.push_back(std::get<gs::GsBatch>(item));
          layers.push(n, std::move(copy));
        }
        benchmark::DoNotOptimize(layers.layers.size());
      }
    });
    done += kPasses;
    state.SetIterationTime(pass_ns * 1e-9 / static_cast<double>(done / kPasses));
  }
  state.counters["pass_ns"] = pass_ns / static_cast<double>(done);
  state.counters["push_ns"] = push_ns / static_cast<double>(done);
  state.counters["ratio"] = pass_ns / push_ns;
}
BENCHMARK(BM_DisplayPassAgainstPrebuiltBatches)->UseManualTime();

void BM_SoakWithAMenuOpen(benchmark::State& state) {
  // A tenth of the frames when the tests run the benchmark once, to see it run cleanly.
  const std::int32_t frames = bench::run_once() ? 1000 : 10000;
  for (auto _ : state) {
    Open o;
    std::vector<double> frame_ns, drain_ns;
    frame_ns.reserve(frames);
    drain_ns.reserve(frames);
    std::vector<FieldUiEvent> drained;
    for (std::int32_t f = 0; f < frames; ++f) {
      frame_ns.push_back(time_ns([&] {
        desktop::Layers layers;
        o.ui->run_and_render(o.pad, o.input, o.context, o.value, f, &layers);
        benchmark::DoNotOptimize(layers.layers.size());
      }));
      drain_ns.push_back(time_ns([&] {
        drained.clear();
        for (FieldUiEvent& e : o.ui->events) drained.push_back(std::move(e));
        o.ui->events.clear();
      }));
    }
    auto p99 = [](std::vector<double>& v) {
      std::sort(v.begin(), v.end());
      return v[v.size() * 99 / 100];
    };
    state.counters["frame_p99_ns"] = p99(frame_ns);
    state.counters["drain_p99_ns"] = p99(drain_ns);
  }
}
BENCHMARK(BM_SoakWithAMenuOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel::fieldui
