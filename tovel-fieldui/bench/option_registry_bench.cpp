// The Item List's registration pass (menu 91's phase 0 over a full bag, a full storage
// and five worn pieces) and one frame of the sound options page, each against the
// framework frame of the test menu timed in the same run. The registration's target is
// under 50 us of one core; the page's "ratio" (its frame over the framework frame) at most 2.
#include <benchmark/benchmark.h>

#include "frame_menu.h"
#include "framework_frames.h"
#include "item_rig.h"
#include "tovel/battle/param.h"
#include "tovel/data/savedata.h"
#include "tovel/fieldui/menus/registry.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

void full_inventories(SaveData& save) {
  for (std::size_t i = 0; i < 40; ++i) {
    save.set_u16(48 + 4 * i, std::uint16_t(i));
    save.set_u8(48 + 4 * i + 2, std::uint8_t(i % 12));
    save.set_u8(48 + 4 * i + 3, 1);
  }
  for (std::size_t i = 0; i < 99; ++i) {
    save.set_u16(2928 + 4 * i, std::uint16_t(i % 60));
    save.set_u8(2928 + 4 * i + 2, std::uint8_t(i % 15));
    save.set_u8(2928 + 4 * i + 3, 1);
  }
  const std::size_t worn = battle::Param::save_offset(0) + 200;
  for (std::size_t i = 0; i < 5; ++i) save.set_u16(worn + 2 * i, std::uint16_t(10 + i));
  for (std::size_t at = 3324; at < 3366; ++at) save.set_u8(at, 1);
}

void clear_flags(SaveData& save) {
  for (std::size_t at = 35972; at < SaveData::kSize; ++at) save.set_u8(at, 0);
}

void BM_RegistrationAgainstTheFrameworkFrame(benchmark::State& state) {
  SaveData save = SaveData::zeroed();
  full_inventories(save);
  testing::UiRunner frame;
  testing::install_frame_menu(*frame.ui);
  frame.run();
  constexpr int kPasses = 64;
  double pass_ns = 0, frame_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    pass_ns += time_ns([&] {
      for (int i = 0; i < kPasses; ++i) {
        // Every pass finds everything new, the costliest visit.
        clear_flags(save);
        benchmark::DoNotOptimize(registry_register(save));
      }
    });
    frame_ns += testing::framework_frames_ns(frame, kPasses);
    done += kPasses;
    state.SetIterationTime(pass_ns * 1e-9 / static_cast<double>(done / kPasses));
  }
  state.counters["registration_ns"] = pass_ns / static_cast<double>(done);
  state.counters["framework_ns"] = frame_ns / static_cast<double>(done);
  state.counters["ratio"] = pass_ns / frame_ns;
}
BENCHMARK(BM_RegistrationAgainstTheFrameworkFrame)->UseManualTime();

void BM_SoundPageAgainstTheFrameworkFrame(benchmark::State& state) {
  testing::ItemRig page(16);
  FieldUiState& s = *page.state;
  s.personal.option.sound_names = Bytes(96, 'a');
  page.save().set_u16(33822, 128);
  page.save().set_u16(33826, 64);
  page.save().set_u16(33824, 200);
  page.run();  // phase 0
  testing::UiRunner frame;
  testing::install_frame_menu(*frame.ui);
  frame.run();
  constexpr int kFrames = 256;
  double page_ns = 0, frame_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    page_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        // The cursor walks the rows and the sliders move, so each frame writes and tells.
        page.pad.pressed = 0;
        page.pad.repeat = i % 8 == 0 ? 0x4000 : (i % 16 < 8 ? 0x2000 : 0x8000);
        s.run(page.pad, page.input, page.context, page.value, ++page.counter);
        s.events.clear();
        benchmark::DoNotOptimize(s.draw.data());
      }
    });
    frame_ns += testing::framework_frames_ns(frame, kFrames);
    done += kFrames;
    state.SetIterationTime(page_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  if (s.ctrl.current != 16) state.SkipWithError("the sound page closed");
  state.counters["sound_page_ns"] = page_ns / static_cast<double>(done);
  state.counters["framework_ns"] = frame_ns / static_cast<double>(done);
  state.counters["ratio"] = page_ns / frame_ns;
}
BENCHMARK(BM_SoundPageAgainstTheFrameworkFrame)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui
