// One frame of the system menu: its update, its drawing and the collector's frame, on
// page 0 (opening over the dimmed picture, the trail running) and on the save page's
// slot list (twelve used slots). Each is held against the question-and-noise frame of
// message_noise_bench.cpp measured in the same run, and against its goal of 0.2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "menu_fixture.h"
#include "question_frame.h"
#include "tovel/desktop/dtmenu.h"
#include "tovel/desktop/layers.h"
#include "wall_timer.h"

namespace tovel::desktop {
namespace message_bench {
// message_noise_bench.cpp's frame's time, registered before these.
extern double g_frame_ns;
}  // namespace message_bench

namespace system_menu_bench {

struct Menu {
  testing::MenuTable table;
  testing::MenuRun run{table.table};
  KanjiFont font = testing::busy_font();
  SaveSys sys;

  Menu() { run.menu.frame_picture = ClutTexture{"xwindow", 1, 2, 256}; }
  gs::GsFrame frame(bool with_save) {
    DtMenuInput input{testing::kNames, run.context, run.codes, 0, 0};
    if (with_save) input.save_sys = &sys;
    run.menu.update(input);
    run.codes.clear();
    Layers layers;
    run.menu.draw(layers, font, testing::kNames, 1);
    return std::move(layers).into_frame();
  }
};

// Page 0 as Start opens it: the window, the rows, the trail and the dimming.
void open_page_zero(Menu& m) {
  m.run.menu.requested = 0;
  for (int i = 0; i < 3; ++i) m.frame(false);
}

// The save page on its slot list with twelve used slots.
void open_slot_list(Menu& m) {
  DtMenuScreen& menu = m.run.menu;
  menu.current = menu.target = 9;
  menu.phase = 5, menu.panel = 2, menu.window = 2, menu.openness = 128;
  DtMenuPage& p = menu.pages[9];
  p.disp = 4, p.width = 24, p.count = 12, p.slot_cursor = 3;
  m.sys.step = 25, m.sys.request = 10;
  for (std::size_t i = 0; i < kSlots; ++i) {
    std::uint8_t* r = m.sys.directory.data() + i * kRecordBytes;
    r[0] = 1, r[1] = std::uint8_t(10 + i);
    const std::string_view name = "Coryl of the gate";
    std::copy(name.begin(), name.end(), r + 4);
    const std::uint32_t time = 216000u * std::uint32_t(i) + 7000u;
    for (int b = 0; b < 4; ++b) r[24 + b] = std::uint8_t(time >> (8 * b));
  }
  m.frame(true);
}

double g_page_zero_ns = 0, g_slots_ns = 0;

// Nanoseconds a pass, the clock read around the whole loop.
template <class Pass>
double time_passes(benchmark::State& state, Pass pass) {
  const double spent = bench::time_ns([&] {
    for (auto _ : state) pass();
  });
  return spent / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_SystemMenuPageZeroFrame(benchmark::State& state) {
  Menu m;
  open_page_zero(m);
  g_page_zero_ns = time_passes(state, [&] {
    // The dimming holds at its last step; the trail keeps stepping.
    auto frame = m.frame(false);
    benchmark::DoNotOptimize(frame);
  });
  state.counters["us_per_frame"] = g_page_zero_ns / 1000.0;
}
BENCHMARK(BM_SystemMenuPageZeroFrame)->Unit(benchmark::kMicrosecond);

void BM_SystemMenuSlotListFrame(benchmark::State& state) {
  Menu m;
  open_slot_list(m);
  g_slots_ns = time_passes(state, [&] {
    auto frame = m.frame(true);
    benchmark::DoNotOptimize(frame);
  });
  state.counters["us_per_frame"] = g_slots_ns / 1000.0;
}
BENCHMARK(BM_SystemMenuSlotListFrame)->Unit(benchmark::kMicrosecond);

constexpr double kGoalUs = 200;

void BM_SystemMenuRatio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_slots_ns);
  const double peer = message_bench::g_frame_ns;
  const auto line = [&](const char* name, double ns) {
    if (peer > 0) {
      std::printf("system menu %s: %.2f us, question box and noise frame: %.2f us, ratio %.2f; goal %.0f us, ratio %.2f\n",
                  name, ns / 1000, peer / 1000, ns / peer, kGoalUs, ns / 1000 / kGoalUs);
    } else {
      std::printf("system menu %s: %.2f us (the question frame was not measured in this run); goal %.0f us, ratio %.2f\n",
                  name, ns / 1000, kGoalUs, ns / 1000 / kGoalUs);
    }
  };
  line("page 0 frame", g_page_zero_ns);
  line("slot list frame", g_slots_ns);
}
BENCHMARK(BM_SystemMenuRatio)->Iterations(1);

}  // namespace system_menu_bench
}  // namespace tovel::desktop
