// One tick of the title on its desktop with the system menu open on the settings page
// (the card watch, the desktop's step, the menu's update and draw, the fade, the frame)
// beside the desktop's step alone on the same title.
#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cstdio>

#include "desktop_kit.h"
#include "title_kit.h"
#include "tovel/demo/demo.h"
#include "tovel/input/pad.h"

namespace tovel::demo {
namespace {

using Clock = std::chrono::steady_clock;

// The kit's volume with the real system menu; the title driven through its boot check,
// the logos and the stream (none of which plays here) to the desktop, then to the
// settings icon, whose page the menu opens.
struct OpenMenu {
  desktop::testing::StoreFiles store{desktop::testing::desktop_groups()};
  ArchiveRef archive = desktop::testing::desktop_archive();
  Demo demo = make();

  Demo make() {
    auto menu = TitleSystemMenu::load(desktop::testing::kKitVolume, *archive);
    if (!menu) std::fprintf(stderr, "the system menu does not load: %s\n", menu.error().display().c_str());
    DemoConfig config = DemoConfig::make_default();
    config.save.set_u16(SaveData::kConfirmMask, std::uint16_t(testing::kConfirm));
    config.save.set_u16(SaveData::kCancelMask, std::uint16_t(testing::kCancel));
    config.boot_logos = 0;
    DemoParts parts{testing::desktop_file(), testing::title_texts(), nullptr,
                    std::make_unique<TitleSystemMenu>(std::move(*menu))};
    return Demo::from_parts(std::move(parts), desktop::testing::kKitVolume, std::move(config));
  }
  void press(std::uint32_t buttons) {
    PadFrame pad;
    pad.held = pad.pressed = buttons;
    demo.tick(pad);
    demo.tick({});
    demo.take_requests();
  }
  OpenMenu() {
    for (int i = 0; i < 40 && demo.state().tag != DemoTag::Title; ++i) demo.tick({});
    demo.tick({});
    press(pad::kDown);
    press(testing::kConfirm);
    for (int i = 0; i < 40; ++i) demo.tick({});
    demo.take_requests();
    if (demo.state().tag != DemoTag::Title || demo.desktop().settings_state != 2 || demo.menu().menu_state() != 1)
      std::fprintf(stderr, "the system menu is not open on the title (state %u, page %d)\n",
                   demo.desktop().settings_state, demo.menu().menu_state());
  }
};

double title_tick_ns = 0, title_step_ns = 0;

// The desktop's step alone, `n` frames, on a title of its own: ns a frame.
double desktop_step_ns(int n) {
  OpenMenu open;
  DemoRequests requests;
  std::uint8_t parody = 0;
  const TitleTexts texts = testing::title_texts();
  std::uint32_t frame = open.demo.frame();
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    desktop::Layers layers;
    TitleFrame f{layers, PadFrame{}, requests, open.demo.fade(), open.demo.menu(), open.demo.save_sys(), parody,
                 &texts, testing::kConfirm, testing::kCancel, ++frame, 0};
    requests.clear();
    benchmark::DoNotOptimize(open.demo.desktop().step(f));
    benchmark::DoNotOptimize(layers);
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / double(n);
}

void BM_TitleTickWithTheSystemMenuOpen(benchmark::State& state) {
  OpenMenu open;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(open.demo.tick({}));
    open.demo.take_requests();
  }
  title_tick_ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / double(state.iterations());
  title_step_ns = desktop_step_ns(int(std::min<benchmark::IterationCount>(state.iterations(), 2000)));
  state.counters["desktop_step_ns"] = title_step_ns;
}

struct TickReport {
  ~TickReport() {
    if (title_step_ns > 0)
      std::printf("title tick with the system menu open: %.1f us (goal 1000 us), the desktop's step alone %.1f us, "
                  "ratio %.2f\n",
                  title_tick_ns / 1000, title_step_ns / 1000, title_tick_ns / title_step_ns);
  }
} tick_report;

BENCHMARK(BM_TitleTickWithTheSystemMenuOpen);

}  // namespace
}  // namespace tovel::demo
