// The heaviest frames of the two single-body fights, each through the boss frame order
// (second list, instructions, first list, form change, next frame): Vorrakh's magic while
// his bolts and bursts stand, and Veyla's falling storm with both eye beams in flight.
// Each is quoted against the framework's frame of 64 commands and four breaths, run in
// the same program. Every timed frame starts from the same state, kept once and put back
// outside the timing.
#include <benchmark/benchmark.h>

#include <memory>

#include "solo_fight.h"
#include "wall_timer.h"

namespace tovel::battle {
namespace {

// Frames from the kept state until `done`, each timed alone; the state is put back when
// the stretch is over.
// Frames until the act reaches the stage, their commands dropped.
void run_to_stage(testkit::SoloFight& f, std::uint16_t stage) {
  while (f.part().act_step() < stage) {
    f.frame();
    f.ctx.commands.clear();
    f.ctx.notes.clear();
  }
}

template <class Done>
void time_stretch(benchmark::State& state, testkit::SoloFight& f, Done done) {
  const Boss kept_body = f.body;
  const Scene kept_scene = f.scene;
  double total = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (done(f)) {
      f.body = kept_body;
      f.scene = kept_scene;
    }
    f.ctx.commands.clear();
    f.ctx.notes.clear();
    const double ns = time_ns([&] { f.frame(); });
    total += ns;
    ++frames;
    state.SetIterationTime(ns * 1e-9);
  }
  state.counters["frame_us"] = total * 1e-3 / static_cast<double>(frames);
}

void BM_VorrakhMagicWithBolts(benchmark::State& state) {
  Combat lists;
  lists.vorrakh_acts = {{16, -1, 0}, {16, -1, 0}, {16, -1, 0}};
  testkit::SoloFight f(0, lists);
  // Stage 1 ends as the bolts fall on the three members.
  run_to_stage(f, 2);
  time_stretch(state, f, [](testkit::SoloFight& s) { return s.part().act != 6; });
}
BENCHMARK(BM_VorrakhMagicWithBolts)->UseManualTime();

void BM_VeylaStormWithEyeBeams(benchmark::State& state) {
  Combat lists;
  lists.veyla_normal = {14, -1};
  // The storm waits on her clip's frames.
  for (int i = 0; i < 25; ++i) lists.veyla_anims.emplace_back("ANM_ex6xact");
  testkit::SoloFight f(5, lists, 200);
  run_to_stage(f, 2);
  // Two beams that never meet anything fly beside the storm.
  for (int i = 0; i < 2; ++i) {
    auto beam = std::make_unique<veyla::VeylaObject>();
    beam->span.turned = testkit::pt(100.0f, 0.0f);
    (void)f.part().pool.spawn(f.ctx, 7, PoolBlueprint::of_type(20), std::move(beam), testkit::pt(0, 0, 300.0f),
                              {0, 0, 0, ps2f::kOne});
  }
  time_stretch(state, f, [](testkit::SoloFight& s) { return s.part().act_step() != 2; });
}
BENCHMARK(BM_VeylaStormWithEyeBeams)->UseManualTime();

}  // namespace
}  // namespace tovel::battle
