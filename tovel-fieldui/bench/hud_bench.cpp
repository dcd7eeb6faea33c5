// The field HUD's share of a display pass: a focus with its panel and markers, three
// member panels, two gauges over characters, a notice, the bracelet
// and the mail sign, drawn by the HUD's own steps; against the display pass of a frame
// that gives the HUD nothing to draw, timed in the same run ("ratio" is the HUD's time
// over that pass's).
#include <benchmark/benchmark.h>

#include "fieldui_fixture.h"
#include "tovel/data/savedata.h"
#include "tovel/desktop/save_context.h"
#include "tovel/fieldui/hud.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

// Times two loops over one shared FieldUiState: the first builds frames from the busy input and
// calls the HUD steps directly, the second builds them from the quiet input and runs the whole
// fieldui_disp. The fixture raises the levels and the gauge state once; the quiet loop lowers them
// for each pass and puts them back, so the next busy loop finds them as they were. Both loops
// empty the events after each pass, so none pile up.
CharaView character(std::int32_t reference, std::int32_t x, float distance) {
  CharaView v;
  v.name = {'M', 'o', 'b'};
  v.reference = reference;
  v.kind_mask = 0x20;
  v.kind_number = 1;
  v.distance = distance;
  v.hp = 40, v.max_hp = 90, v.sp = 3, v.max_sp = 9;
  v.screen = 1, v.screen_x = x, v.screen_y = 200;
  v.drain_ready = 30;
  v.shown = 1;
  return v;
}

struct Field {
  std::unique_ptr<FieldUiState> ui = testing::small_state();
  desktop::SaveContext context = desktop::SaveContext::make_default();
  PadFrame pad;
  HostInput busy = testing::town_input();
  HostInput quiet = testing::town_input();

  Field() {
    // The six rows are identical, so the colours don't depend on which row a gauge picks.
    ui->personal.gauge_colours.assign(6, std::array<std::int32_t, 12>{200, 10, 10, 10, 200, 10, 10, 10, 200, 9, 9, 9});
    busy.place_kind = 0;
    busy.characters = {character(7, 100, 900), character(8, 300, 1500)};
    busy.subject = busy.characters[0];
    busy.subject->condition = 0x20;
    // The copies come before the next line lowers the first member's hp, so only that member
    // stands at 10 of 100.
    busy.party[1] = busy.party[2] = busy.party[0];
    busy.party[0]->hp = 10, busy.party[0]->max_hp = 100;  // low: the pulse
    busy.encounter = 1, busy.encounter_countdown = 30;
    context.save->set_u16(26478, 70);
    context.save->set_u8(SaveData::kMailStates, 1);
    ui->ctrl.levels.panel = 128;
    ui->ctrl.levels.bracelet = 128;
    ui->ctrl.gauge_state = 2;
    ui->ctrl.hud.mail_countdown = 0;
    ui->ctrl.hud.highlights[0] = 8;
  }
  FieldUiFrame frame(const HostInput& input, std::int32_t counter) {
    FieldUiFrame f = FieldUiFrame::build(input);
    ui->fill_context(f, pad, context, counter);
    f.subject = input.subject;
    return f;
  }
};

void BM_HudAgainstAQuietDisplayPass(benchmark::State& state) {
  Field f;
  constexpr int kPasses = 64;
  double hud_ns = 0, pass_ns = 0;
  std::int64_t done = 0;
  std::int32_t counter = 0;
  for (auto _ : state) {
    hud_ns += time_ns([&] {
      for (int i = 0; i < kPasses; ++i) {
        // The counter runs on through both loops: one iteration moves it by 128, and no pass
        // repeats an earlier value.
        FieldUiFrame frame = f.frame(f.busy, ++counter);
        const auto focus = focus_view(*f.ui, frame);
        draw_bracelet(*f.ui, frame);
        // Assignment replaces what the last pass left in these two slots, so they need no clearing
        // below.
        f.ui->ctrl.layers.texts[7] = field_texts(*f.ui, frame, focus);
        f.ui->ctrl.layers.texts[8] = f.ui->ctrl.layers.texts[7];
        draw_focus_hud(*f.ui, frame, focus);
        draw_member_hud(*f.ui, frame);
        draw_mail_sign(*f.ui, frame);
        for (SprList& l : f.ui->ctrl.layers.plain) l.records.clear();
        for (SprList& l : f.ui->ctrl.layers.panels) l.records.clear();
        for (SprList& l : f.ui->ctrl.layers.faces) l.records.clear();
        f.ui->events.clear();
      }
    });
    pass_ns += time_ns([&] {
      for (int i = 0; i < kPasses; ++i) {
        FieldUiFrame frame = f.frame(f.quiet, ++counter);
        const auto saved = f.ui->ctrl.levels;
        f.ui->ctrl.levels.panel = 0, f.ui->ctrl.levels.bracelet = 0;
        // std::exchange hands back the old gauge state while setting 0, so it can be restored
        // after the pass.
        const auto gauge = std::exchange(f.ui->ctrl.gauge_state, 0);
        recycle_draw_list(f.ui->ctrl.batches, f.ui->ctrl.layers);
        fieldui_disp(*f.ui, frame);
        benchmark::DoNotOptimize(f.ui->ctrl.batches.size());
        f.ui->ctrl.levels = saved;
        f.ui->ctrl.gauge_state = gauge;
        f.ui->events.clear();
      }
    });
    done += kPasses;
    // Manual time wants seconds per iteration, and this gives the running mean: after three
    // iterations done is 192, 192 / 64 is 3, and the summed time is divided by 3. The counters
    // below are per pass instead.
    state.SetIterationTime(hud_ns * 1e-9 / static_cast<double>(done / kPasses));
  }
  state.counters["hud_ns"] = hud_ns / static_cast<double>(done);
  state.counters["quiet_pass_ns"] = pass_ns / static_cast<double>(done);
  state.counters["ratio"] = hud_ns / pass_ns;
}
BENCHMARK(BM_HudAgainstAQuietDisplayPass)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui
