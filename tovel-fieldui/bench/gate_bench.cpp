// The keyword screen's frame over a full keyword table (480 words, all known): its update
// and draw while the cursor walks the first word's list, and while the warp question is
// up, against the framework frame of the test menu timed in the same run ("ratio" is the
// screen's time over the framework frame's). The level walk of an area runs once per
// area, so it is timed once ("level_walk_ns").
#include <benchmark/benchmark.h>

#include "frame_menu.h"
#include "framework_frames.h"
#include "gate_draw_rig.h"
#include "tovel/fieldui/menus/gate.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

void full_keywords(testing::GateDrawRig& d) {
  AreaWords& w = d.g.rig.state->personal.area_words;
  w.keywords.clear();
  for (std::int32_t id = 0; id < 480; ++id) {
    AreaKeywordRow row;
    row.id = id;
    row.position = id % 3;
    row.rank = id % 7;
    row.name = {std::uint8_t('a' + id % 26), std::uint8_t('a' + id / 26 % 26), std::uint8_t('0' + id % 10)};
    row.attributes.fill(kUnsetAttribute);
    row.attributes[std::size_t(id % 9)] = id % 5;
    w.keywords.push_back(row);
  }
  for (std::size_t i = 0; i < 15; ++i) d.g.save().set_u32(21052 + 4 * i, 0xFFFFFFFFu);
}

double screen_frames_ns(testing::GateDrawRig& d, int frames, bool question) {
  return time_ns([&] {
    for (int i = 0; i < frames; ++i) {
      FieldUiFrame& f = d.g.rig.next(0, i % 8 == 0 ? testing::kGateDown : 0);
      if (!question) {
        d.c().step = 2;
        d.c().gate.stage = 1;
        benchmark::DoNotOptimize(gate_words_update(*d.g.rig.state, f));
      }
      gate_words_draw(*d.g.rig.state, f);
      for (SprList& l : d.c().layers.plain) l.records.clear();
      for (SprList& l : d.c().layers.faces) l.records.clear();
    }
  });
}

void BM_KeywordScreenAgainstTheFrameworkFrame(benchmark::State& state) {
  const bool question = state.range(0) != 0;
  testing::GateDrawRig d(58);
  full_keywords(d);
  d.level_tables();
  if (question) d.question({3, 4, 5});
  else d.choosing(0);
  testing::UiRunner frame;
  testing::install_frame_menu(*frame.ui);
  frame.run();
  constexpr int kFrames = 256;
  double screen_ns = 0, frame_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    screen_ns += screen_frames_ns(d, kFrames, question);
    frame_ns += testing::framework_frames_ns(frame, kFrames);
    done += kFrames;
    state.SetIterationTime(screen_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  state.counters["screen_ns"] = screen_ns / static_cast<double>(done);
  state.counters["framework_ns"] = frame_ns / static_cast<double>(done);
  state.counters["ratio"] = screen_ns / frame_ns;
  // The walk the question makes once per area.
  GateArea area = d.c().gate.area;
  area.code = 0, area.rank = 3, area.adjustment = 2;
  std::int32_t level = 0;
  state.counters["level_walk_ns"] =
      time_ns([&] { level = gate_area_level(*d.g.rig.state, d.g.rig.next(), area); });
  benchmark::DoNotOptimize(level);
}
BENCHMARK(BM_KeywordScreenAgainstTheFrameworkFrame)->Arg(0)->Arg(1)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui
