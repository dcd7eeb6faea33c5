// One frame of the gate skill's screen with its scene shown: the dial, the scene's step
// and panel, and the scene drawn, against the five players' steps and draws alone, timed
// in the same run. "screen_ns" is the whole frame less the players' part, "ratio" the
// whole frame over the players alone.
#include <benchmark/benchmark.h>

#include "murk_rig.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "wall_timer.h"

namespace tovel::fieldui {
namespace {

using tovel::bench::time_ns;

void BM_MurkFrameAgainstItsPlayers(benchmark::State& state) {
  testing::MurkRig rig(testing::murk_file(), {37, {1, 2, 3}}, {});
  for (std::int32_t i = 0; i < 26; ++i) rig.own(i, 7);
  MurkCost cost{};
  cost[0] = {3, 2}, cost[1] = {4, 4}, cost[2] = {10, 1}, cost[3] = {25, 3};
  auto set = std::make_shared<MurkSet>(MurkSet::make(testing::murk_file(), cost));
  set->crystal_shown = set->frame_shown = set->comp_shown = true;
  set->panel_state = 2;
  std::vector<desktop::AnimPlayer> alone(set->players.begin(), set->players.end());
  const desktop::View view;
  constexpr int kFrames = 64;
  constexpr std::uint32_t kDial[] = {0x1000, 0x4000, 0x8000, 0, 0x2000, 0x1000};
  double frame_ns = 0, players_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    frame_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        FieldUiFrame& f = rig.rig.next(0, kDial[i % 6]);
        set->slide = 0;
        benchmark::DoNotOptimize(set->input(f));
        set->draw(*rig.rig.state, f);
        desktop::Layers layers;
        for (const MurkSceneDraw& d : set->draws[0]) draw_murk_scene(d, layers, 126, view);
        set->draws[0].clear();
        for (SprList& l : rig.c().layers.plain) l.records.clear();
      }
    });
    players_ns += time_ns([&] {
      for (int i = 0; i < kFrames; ++i) {
        desktop::Layers layers;
        for (desktop::AnimPlayer& p : alone) {
          p.step();
          p.draw_in(layers, 126, view);
        }
        benchmark::DoNotOptimize(layers);
      }
    });
    done += kFrames;
    state.SetIterationTime(frame_ns * 1e-9 / static_cast<double>(done / kFrames));
  }
  state.counters["frame_ns"] = frame_ns / static_cast<double>(done);
  state.counters["players_ns"] = players_ns / static_cast<double>(done);
  state.counters["screen_ns"] = (frame_ns - players_ns) / static_cast<double>(done);
  state.counters["ratio"] = frame_ns / players_ns;
}
BENCHMARK(BM_MurkFrameAgainstItsPlayers)->UseManualTime();

}  // namespace
}  // namespace tovel::fieldui
