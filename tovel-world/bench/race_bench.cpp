// During a flag race the timer and its overlay are built and drawn every frame. Measured
// in the same run: `race_timer_hud` then `draw_race_overlay` with the three lap rows
// shown, against its peer, the same 35 cells drawn straight through one sprite sheet per
// picture run and flushed into fresh layers ("ratio" is the display's time over the
// peer's). The target is 20 us a frame for the display.
#include <benchmark/benchmark.h>

#include <array>

#include "bench_timing.h"
#include "race_fixture.h"
#include "tovel/desktop/sprite.h"
#include "tovel/world/moggle/race_hud.h"

namespace {

using namespace tovel;
using tovel::world::bench::time_ns;

constexpr std::array<race::TimerCell, 8> kBenchTimerCells = {{{300, 10}, {316, 10}, {332, 10}, {348, 10},
                                                              {364, 10}, {380, 10}, {396, 10}, {412, 10}}};

moggle::RaceHud three_lap_hud() {
  auto assets = moggle::load_race_hud_assets(*world::testing::race_archive());
  if (!assets) std::abort();
  moggle::RaceHud hud = moggle::RaceHud::make(*assets, 1, 2);
  hud.laps = 3;
  hud.lap_flags = {0, 1, 2};
  hud.lap_times = {1234, 2345, 3456};
  hud.time = 3456;
  hud.display_time = 0x1F0E0100;
  return hud;
}

// The peer: the cells the display holds, drawn with the toolkit alone.
void draw_cells_directly(const moggle::RaceHud& hud, desktop::Layers& layers) {
  const auto viewport = desktop::Viewport::full_screen();
  desktop::Sprite sheet;
  sheet.layer = moggle::kRaceHudLayer;
  std::uint64_t current = ~0ull;
  for (const moggle::HudSprite& s : hud.sprites) {
    if (s.texture != current) {
      if (current != ~0ull) sheet.flush(layers);
      sheet.texture = hud.assets->textures[s.texture].texture.tex_ref();
      current = s.texture;
    }
    sheet.cell_w = static_cast<std::int32_t>(s.cell_width);
    sheet.cell_h = static_cast<std::int32_t>(s.cell_height);
    sheet.columns = 16;
    sheet.x = s.x;
    sheet.y = s.y;
    sheet.width = s.width;
    sheet.height = s.height;
    sheet.draw_cell(static_cast<std::uint8_t>(s.cell), viewport);
  }
  sheet.flush(layers);
}

void BM_RaceTimerAndOverlayAgainstPlainSprites(benchmark::State& state) {
  moggle::RaceHud hud = three_lap_hud();
  const desktop::View view;
  constexpr int kRounds = 64;
  double hud_ns = 0, peer_ns = 0;
  std::int64_t done = 0;
  for (auto _ : state) {
    hud_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        desktop::Layers layers;
        moggle::race_timer_hud(hud, kBenchTimerCells);
        moggle::draw_race_overlay(hud, layers, view);
        benchmark::DoNotOptimize(layers);
      }
    });
    peer_ns += time_ns([&] {
      for (int i = 0; i < kRounds; ++i) {
        desktop::Layers layers;
        draw_cells_directly(hud, layers);
        benchmark::DoNotOptimize(layers);
      }
    });
    done += kRounds;
    state.SetIterationTime((hud_ns + peer_ns) * 1e-9 / static_cast<double>(done / kRounds));
  }
  if (hud.sprites.size() != 8 + 27) std::abort();
  state.counters["hud_us"] = hud_ns * 1e-3 / static_cast<double>(done);
  state.counters["peer_us"] = peer_ns * 1e-3 / static_cast<double>(done);
  state.counters["ratio"] = hud_ns / peer_ns;
}
BENCHMARK(BM_RaceTimerAndOverlayAgainstPlainSprites)->UseManualTime();

}  // namespace
