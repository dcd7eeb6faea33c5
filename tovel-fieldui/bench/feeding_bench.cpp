// A frame of the feeding screen in its count window (the food list, the count window, the
// stat preview of six rows and the talk box open over them) against the framework frame
// of the test menu timed in the same run ("ratio" is the feeding frame's time over the
// framework frame's).
#include <benchmark/benchmark.h>

#include "fieldui_fixture.h"
#include "framework_frames.h"
#include "frame_menu.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/breeder.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

using Host = testing::UiRunner;

// The breeder's feeding screen opened by the host, counting 30 of one food with four
// foods held, the Moggle's stats set and the box showing a line.
void open_count_window(Host& h) {
  MenuController& c = h.ui->ctrl;
  if (c.lists.size() < 92) c.lists.resize(92);
  c.lists[56].parent = 27;
  h.input.subject = CharaView{.name = {'B'}, .reference = 0x01000020, .shown = 1};
  h.input.previous_subject = CharaView{.name = {'M'}, .reference = 0x05000003, .shown = 1};
  h.input.town_index = 2;
  h.ui->personal.menu_texts.breeder.food.assign(16, {3, -2, 1, 0, -5, 7});
  SaveData& save = *h.context.save;
  for (const std::int32_t id : {26, 30, 33, 41}) save.set_u8(kKeyItemCounts + id, 60);
  for (std::size_t k = 0; k < 6; ++k) save.set_u16(kMoggleStats + 48 + 2 * k, std::uint16_t(100 + k));
  h.run();
  h.ui->open_menu(56);
  // Shown as the switch from the breeder's list leaves it.
  c.levels.menu_shown = 1;
  for (int i = 0; i < 20; ++i) h.run();
  c.step = 2;
  c.sub_counter = 30;
  c.menu_words.sub_mode = 2;
  c.box.say_hold({desktop::OptText(desktop::TextBytes(reinterpret_cast<const std::uint8_t*>("How many?"), 9)),
                  std::nullopt, std::nullopt, std::nullopt},
                 {});
}

void BM_FeedingCountWindowAgainstTheFrameworkFrame(benchmark::State& state) {
  Host feeding, frame;
  open_count_window(feeding);
  testing::install_frame_menu(*frame.ui);
  frame.run();
  constexpr int kFrames = 256;
  double feeding_ns = 0, frame_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    feeding_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        feeding.pad.repeat = i % 2 ? 0x1000 : 0x4000;
        feeding.run();
        benchmark::DoNotOptimize(feeding.ui->draw.data());
      }
    });
    frame_ns += testing::framework_frames_ns(frame, kFrames);
    done += kFrames;
    state.SetIterationTime(feeding_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  if (feeding.ui->ctrl.current != 56 || feeding.ui->ctrl.step != 2) state.SkipWithError("the count window went away");
  state.counters["feeding_ns"] = feeding_ns / static_cast<double>(done);
  state.counters["framework_ns"] = frame_ns / static_cast<double>(done);
  state.counters["ratio"] = feeding_ns / frame_ns;
}
BENCHMARK(BM_FeedingCountWindowAgainstTheFrameworkFrame)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui
