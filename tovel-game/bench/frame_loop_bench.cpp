// The frame loop's own work per redraw at 60 Hz with a trivial mode: the clock, the
// steps, input polling, the console's log lines, pacing and the call into the present
// (the GPU's own drawing is the renderer's benchmark). The console is measured closed
// and open (its overlay picture is made every redraw while open).
#include <benchmark/benchmark.h>

#include "tovel/game/console_commands.h"
#include "tovel/game/game_app.h"

namespace tovel {
namespace {

class Trivial final : public Mode {
 public:
  gs::GsFrame step(const PadFrame&) override { return {}; }
  std::string status_text() const override { return "trivial"; }
  std::string console_command(std::string_view) override { return {}; }
};

void run(benchmark::State& state, bool console_open) {
  GameApp app;
  app.mode = std::make_unique<Trivial>();
  Instant now{std::chrono::seconds(1)};
  app.clock = [&] { return now; };
  app.last_step = now;
  app.console = Console(builtin_console_font());
  app.display = app.settings.display_options();
  for (int i = 0; i < 40; ++i) app.console.print("a line of the log, as the game writes them while it runs");
  app.console.open = console_open;
  std::size_t overlay_bytes = 0;
  for (auto _ : state) {
    now += std::chrono::nanoseconds(16'666'667);
    app.window_event(app_event::RedrawRequested{});
    if (auto o = app.console.draw_overlay(960, 720)) overlay_bytes += o->rgba.size();
    app.about_to_wait();
  }
  benchmark::DoNotOptimize(overlay_bytes);
  state.counters["steps"] = double(app.frame_counter);
}

void BM_RedrawConsoleClosed(benchmark::State& s) { run(s, false); }
void BM_RedrawConsoleOpen(benchmark::State& s) { run(s, true); }
BENCHMARK(BM_RedrawConsoleClosed);
BENCHMARK(BM_RedrawConsoleOpen);

}  // namespace
}  // namespace tovel
