// One frame of the title desktop with the load dialog on its slot list (the card list's
// state passed, twelve slot rows, a four-line summary, the messages, the cursor, every
// icon's player stepped and drawn) beside the same texts drawn with Layers::draw_text
// alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "title_kit.h"
#include "tovel/desktop/kanji.h"
#include "tovel/input/pad.h"

namespace tovel::demo {
namespace {

using Clock = std::chrono::steady_clock;
using testing::kConfirm;

// A volume-2 desktop with its extra icon, the load dialog open on slot 4 of a card with
// six saves.
struct OpenDialog {
  testing::TitleRig rig{2, testing::desktop_file(), true, 1};
  OpenDialog() {
    for (std::size_t s = 0; s < 12; s += 2)
      testing::put_save(rig.card, s, testing::slot_image(1, std::uint8_t(s), 20, 1, s % 4 == 0, 123456));
    rig.step();
    rig.step(kConfirm);
    for (int i = 0; i < 10; ++i) rig.step();
    rig.step(kConfirm);
    for (int i = 0; i < 4; ++i) rig.step();
    for (int i = 0; i < 4; ++i) rig.step(i % 2 == 0 ? pad::kDown : 0);
    for (int i = 0; i < 4; ++i) rig.step();
    if (rig.desktop.load.state != CardDialog::kStateSlots || rig.sys.step != 16)
      std::fprintf(stderr, "the load dialog is not on its slot list\n");
  }
  std::int32_t frame() {
    desktop::Layers layers;
    TitleFrame f{layers, PadFrame{}, rig.requests, rig.fade, rig.menu, rig.sys, rig.parody, &*rig.texts,
                 kConfirm, testing::kCancel, rig.frame, 0};
    rig.requests.clear();
    const std::int32_t r = rig.desktop.step(f);
    benchmark::DoNotOptimize(layers);
    return r;
  }
};

double step_ns = 0, texts_ns = 0;
std::size_t texts_drawn = 0;

void BM_TitleDesktopStepWithTheLoadDialog(benchmark::State& state) {
  OpenDialog open;
  const auto t0 = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(open.frame());
  step_ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / double(state.iterations());
  texts_drawn = open.rig.desktop.load.drawn.size();
  state.counters["texts"] = double(texts_drawn);
}

void BM_TheSameTextsThroughDrawTextPeer(benchmark::State& state) {
  OpenDialog open;
  open.frame();
  const std::vector<CardText> texts = open.rig.desktop.load.drawn;
  const desktop::KanjiFont& font = open.rig.texts->font;
  const auto names = desktop::PlayerNames::make_default();
  const auto viewport = desktop::Viewport::make(0, 0, 512, 384, 1.0f, 0.85714287f);
  const auto t0 = Clock::now();
  for (auto _ : state) {
    desktop::Layers layers;
    for (const CardText& t : texts) {
      desktop::TextStyle style = desktop::TextStyle::make(3, 16);
      style.x = t.x, style.y = t.y;
      layers.draw_text(font, style, 129, viewport, t.text, names);
    }
    benchmark::DoNotOptimize(layers);
  }
  texts_ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / double(state.iterations());
}

struct DesktopReport {
  ~DesktopReport() {
    if (texts_ns > 0)
      std::printf("title desktop step with the load dialog (%zu texts): %.1f us (goal 1000 us), the same texts "
                  "through Layers::draw_text %.1f us, ratio %.2f (goal 3)\n",
                  texts_drawn, step_ns / 1000, texts_ns / 1000, step_ns / texts_ns);
  }
} desktop_report;

BENCHMARK(BM_TitleDesktopStepWithTheLoadDialog);
BENCHMARK(BM_TheSameTextsThroughDrawTextPeer);

}  // namespace
}  // namespace tovel::demo
