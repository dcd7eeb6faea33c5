// A frame of the whole desktop over the synthetic one: DesktopState::update (which ends
// in the collectors' frames) on the icons with all 34 players bound, and with the mailer
// open over the desktop, against 1 ms of CPU of the 16.7 ms frame. The peer is the 34
// players' own step and draw into a collector and its frame, as the animation bench
// measures a player: what the picture costs before the desktop does anything else.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>

#include "desktop_kit.h"
#include "tovel/desktop/layers.h"

namespace tovel::desktop {
// Named apart from the other benchmarks', which share a unity batch with these.
namespace state_bench {

using testing::DesktopRig;

double thread_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// CPU nanoseconds a pass into `out`; a run of no passes leaves it as it was.
template <class Pass>
void time_passes(benchmark::State& state, double& out, Pass pass) {
  const double start = thread_ns();
  for (auto _ : state) pass();
  if (state.iterations() > 0) out = (thread_ns() - start) / double(state.iterations());
  state.counters["cpu_us_per_frame"] = out / 1000.0;
}

double g_icons_ns = 0, g_mail_ns = 0, g_players_ns = 0;

void BM_DesktopIconsFrame(benchmark::State& state) {
  DesktopRig rig;
  rig.until_input();
  time_passes(state, g_icons_ns, [&] {
    auto frame = rig.frame();
    benchmark::DoNotOptimize(frame);
  });
}
BENCHMARK(BM_DesktopIconsFrame)->Unit(benchmark::kMicrosecond);

void BM_DesktopMailOpenFrame(benchmark::State& state) {
  DesktopRig rig;
  rig.until_input();
  rig.frame(PadState{.held = testing::kKitConfirm, .pressed = testing::kKitConfirm});
  rig.frames(30);
  if (rig.desk->app != 1) state.SkipWithError("the mailer did not open");
  time_passes(state, g_mail_ns, [&] {
    auto frame = rig.frame();
    benchmark::DoNotOptimize(frame);
  });
}
BENCHMARK(BM_DesktopMailOpenFrame)->Unit(benchmark::kMicrosecond);

void BM_ThirtyFourPlayersStepAndDraw(benchmark::State& state) {
  DesktopRig rig;
  rig.until_input();
  auto players = rig.desk->shell.players;
  const View view = rig.desk->view;
  time_passes(state, g_players_ns, [&] {
    Layers layers(view);
    for (AnimPlayer& p : players) {
      if (p.step()) p.time = 0;
      p.draw(layers);
    }
    auto frame = std::move(layers).into_frame();
    benchmark::DoNotOptimize(frame);
  });
}
BENCHMARK(BM_ThirtyFourPlayersStepAndDraw)->Unit(benchmark::kMicrosecond);

constexpr double kGoalUs = 1000;

void BM_DesktopFrameRatio(benchmark::State& state) {
  for (auto _ : state) {
    double sink = g_icons_ns;
    benchmark::DoNotOptimize(sink);
  }
  const double peer = g_players_ns / 1000;
  std::printf("34 players' step and draw: %.2f us CPU\n", peer);
  const char* names[] = {"desktop icons", "mail open over the desktop"};
  const double ns[] = {g_icons_ns, g_mail_ns};
  for (int i = 0; i < 2; ++i)
    std::printf("%s: %.2f us CPU, ratio to the players %.2f; goal %.0f us, ratio to it %.3f\n", names[i],
                ns[i] / 1000, ns[i] / 1000 / peer, kGoalUs, ns[i] / 1000 / kGoalUs);
}
BENCHMARK(BM_DesktopFrameRatio)->Iterations(1);

}  // namespace state_bench
}  // namespace tovel::desktop
