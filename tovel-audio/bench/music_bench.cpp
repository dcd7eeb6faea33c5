// The game thread's sound work of one frame, all of it under the lock the output thread
// also takes: ten SE requests and the commit of a frame with the battle crossfade running
// and three fades (the game-over fades on top of the in-game ones). Goal: under 20 us,
// under 0.1 % of the output's 21.3 ms buffer. The peer in the same run is the render of
// one 1024-frame buffer of the same state, the output thread's own hold of the lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "audio_fixture.h"
#include "plan_text.h"
#include "run_once.h"
#include "tovel/audio/driver.h"

namespace tovel::audio {
namespace {

struct Frame {
  test::AudioFixture fixture = test::audio_fixture({.area_bodies = {0x4000}});
  std::unique_ptr<SoundTable> table;
  std::optional<SoundDriver> driver;

  Frame() {
    table = std::make_unique<SoundTable>(fixture.table);
    table->se.resize(45, test::se_row(1, 2, 60, 100));
    auto banks = SoundBanks::build(fixture.snddata, Volume::from_index(0), *table);
    driver.emplace(std::move(*SoundDriver::create(std::move(*banks))));
    DriverState& d = driver->shared()->state.driver;
    d.bgm_ports = 3;
    d.bindings = {Binding{0, 1, 200}, Binding{1, 2, 180}, Binding{2, 3, 160}};
    d.slot_state = {1, 1, 1};
    d.port_volume = {256, 200, 180, 160};
    d.game_started = d.bgm_ready = d.crisis_enabled = d.in_battle = d.crisis_active = true;
    d.game_over = 1;
    // The crossfade under way (fades 0 and 1) and a third fade, none ending inside the run.
    for (std::size_t k = 0; k < 3; ++k) d.fade_binding(k, k == 1 ? 180 : 0, 1'000'000'000, kFadeTo);
  }
  void one_frame() {
    for (std::int64_t n = 0; n < 10; ++n) driver->se(n);
    driver->commit();
  }
};

void BM_FrameOfSoundRequests(benchmark::State& state) {
  Frame f;
  SharedSound& shared = *f.driver->shared();
  std::vector<std::int16_t> buffer(1024 * 2);
  double frame_ns = 0, render_ns = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    f.one_frame();
    const auto t1 = std::chrono::steady_clock::now();
    {
      SoundLock lock(shared.mutex);
      shared.state.render(buffer);
    }
    const auto t2 = std::chrono::steady_clock::now();
    frame_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    render_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    ++frames;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double per_frame = frame_ns / double(frames), per_render = render_ns / double(frames);
  std::printf("one frame of sound requests (10 SE, crossfade, 3 fades, commit): %.2f us = %.4f %% of a 1024-frame "
              "buffer (goal under 20 us); peer: the render of that buffer %.1f us, ratio frame/render %.4f\n",
              per_frame / 1000, per_frame / (1024.0 / 48000.0 * 1e9) * 100, per_render / 1000, per_frame / per_render);
  benchmark::DoNotOptimize(buffer.data());
}
BENCHMARK(BM_FrameOfSoundRequests)->UseManualTime()->Iterations(bench::iterations(2000));

}  // namespace
}  // namespace tovel::audio
