// The member panels run in every display pass: the field HUD's member pass with three
// real panels and their condition icons, against the same pass with the panel slots
// drawing nothing, timed in the same run ("ratio" is the first over the second).
#include <benchmark/benchmark.h>

#include "fieldui_fixture.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/hud.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

// Runs draw_member_hud over two field UI states that are set up alike except for two function
// slots: one keeps what small_state put there, the other gets no_panel and no_icons, which do
// nothing. The gap between the two times is therefore the work behind those slots. Both states
// take the same input, save context and rising counter.
void no_panel(FieldUiState&, const FieldUiFrame&, std::int32_t, std::int32_t, const CharaView&, std::uint32_t, float,
              float, std::uint32_t) {}
void no_icons(FieldUiState&, const CharaView&, std::int32_t, float, float) {}

// The last character of the name is a single digit only for n from 0 to 9; the benchmark passes 0
// to 2, giving Mem0 to Mem2.
CharaView member(std::int16_t n) {
  CharaView v;
  v.name = {'M', 'e', 'm', std::uint8_t('0' + n)};
  v.member = n;
  v.hp = 1234, v.max_hp = 1500, v.sp = 40, v.max_sp = 90;
  v.conditions = {1, 0, 1, 0, 1, 0, 1, 0, 1};
  v.speed = 0.5f;
  v.modifiers = {1, -1, 0, 0, 2, 0, 0};
  return v;
}

// Building and filling the frame is timed along with the drawing, for both states alike, which
// pulls the ratio towards 1. The counter is taken by reference so that the next call goes on from
// it: the first call uses 1 to 64, the second 65 to 128.
double member_pass_ns(FieldUiState& ui, const HostInput& input, desktop::SaveContext& context, std::int32_t& counter,
                      int passes) {
  PadFrame pad;
  return time_ns([&] {
    for (int i = 0; i < passes; ++i) {
      FieldUiFrame frame = FieldUiFrame::build(input);
      ui.fill_context(frame, pad, context, ++counter);
      draw_member_hud(ui, frame);
      benchmark::DoNotOptimize(ui.ctrl.layers.panels[0].records.data());
      for (SprList& l : ui.ctrl.layers.plain) l.records.clear();
      for (SprList& l : ui.ctrl.layers.panels) l.records.clear();
      for (SprList& l : ui.ctrl.layers.faces) l.records.clear();
      ui.events.clear();
    }
  });
}

void BM_MemberPanelsAgainstEmptyPanelSlots(benchmark::State& state) {
  auto real = testing::small_state();
  auto empty = testing::small_state();
  empty->ctrl.hud.panel_member = no_panel;
  empty->ctrl.hud.status_icons = no_icons;
  for (auto* ui : {real.get(), empty.get()}) ui->ctrl.levels.panel = 128;
  desktop::SaveContext context = desktop::SaveContext::make_default();
  HostInput input = testing::town_input();
  for (std::size_t i = 0; i < 3; ++i) {
    input.party[i] = member(std::int16_t(i));
    input.party_rows[i] = std::int32_t(i);
  }
  constexpr int kPasses = 64;
  double real_ns = 0, empty_ns = 0;
  std::int64_t done = 0;
  std::int32_t counter = 0;
  for (auto _ : state) {
    real_ns += member_pass_ns(*real, input, context, counter, kPasses);
    empty_ns += member_pass_ns(*empty, input, context, counter, kPasses);
    done += kPasses;
    // Only the real panels' time counts as the iteration time; the empty slots' time appears in
    // the counters alone.
    state.SetIterationTime(real_ns * 1e-9 / static_cast<double>(done / kPasses));
  }
  state.counters["panels_ns"] = real_ns / static_cast<double>(done);
  state.counters["empty_slots_ns"] = empty_ns / static_cast<double>(done);
  state.counters["ratio"] = real_ns / empty_ns;
}
BENCHMARK(BM_MemberPanelsAgainstEmptyPanelSlots)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui
