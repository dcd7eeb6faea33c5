// A frame of the buy list with its count window open (the update, which steps the count,
// and `shop_buy_draw` of eight priced rows, the money panel, the counters and the count
// window with its caption bars) against the framework frame of the test menu timed in the
// same run ("ratio" is the buy frame's time over the framework frame's; the target is at
// most 2), and the heap allocations a buy frame makes once the window is open
// ("allocs_per_frame"; none).
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "frame_menu.h"
#include "framework_frames.h"
#include "item_rig.h"
#include "tovel/fieldui/menus/shop.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

void BM_BuyCountWindowAgainstTheFrameworkFrame(benchmark::State& state) {
  testing::ItemRig shop(52);
  FieldUiState& s = *shop.state;
  std::vector<std::uint32_t> stock;
  for (std::uint32_t id = 0; id < 20; ++id) stock.push_back(0x0A0000u | id);
  s.personal.menu_texts.shop.item_stock = {stock};
  s.ctrl.lists[52].rows_shown = 8;
  shop.save().set_u32(kMoneyAt, 500000);
  shop.run();                     // phase 0
  shop.run(shop.confirm());       // the count window
  // The count walks up and down, so each frame draws another total.
  const auto buy_frame = [&](int i) {
    shop.pad.pressed = 0;
    shop.pad.repeat = i % 16 < 8 ? 0x1000 : 0x4000;
    s.run(shop.pad, shop.input, shop.context, shop.value, ++shop.counter);
    s.events.clear();
  };
  // Two rounds of the walk, so that the draw lists' room has settled.
  for (int i = 0; i < 32; ++i) buy_frame(i);
  testing::UiRunner frame;
  testing::install_frame_menu(*frame.ui);
  frame.run();
  constexpr int kFrames = 256;
  double shop_ns = 0, frame_ns = 0;
  std::int64_t done = 0, allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = tovel::bench::allocations();
    shop_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        buy_frame(i);
        benchmark::DoNotOptimize(s.draw.data());
      }
    });
    allocations += tovel::bench::allocations() - before;
    frame_ns += testing::framework_frames_ns(frame, kFrames);
    done += kFrames;
    state.SetIterationTime(shop_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  if (s.ctrl.current != 52 || s.ctrl.step != 2) state.SkipWithError("the buy menu left its count window");
  state.counters["buy_ns"] = shop_ns / static_cast<double>(done);
  state.counters["framework_ns"] = frame_ns / static_cast<double>(done);
  state.counters["ratio"] = shop_ns / frame_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(done);
}
BENCHMARK(BM_BuyCountWindowAgainstTheFrameworkFrame)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui
