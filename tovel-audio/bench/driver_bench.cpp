// The output thread's work: one second of SoundState::render through the output
// callback, 1024 frames a buffer, with 48 voices busy, reverb on, three sequence slots
// playing, the ticks, and a busy prompt synthesizer beside the game's. Goal: at most 2 %
// of one core. The peer in the same run is the sound processor's mix alone for the same
// second. Also the lock's hold per buffer, and the game thread's apply of a LoadBank that
// copies 2 MiB (goal under 1 ms) against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "audio_fixture.h"
#include "dense_music.h"
#include "run_once.h"
#include "tovel/audio/output.h"

namespace tovel::audio {
namespace {

double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Busy {
  test::AudioFixture fixture = test::audio_fixture();
  std::optional<SoundDriver> driver;
  std::optional<PromptSound> prompt;
  Busy() {
    auto banks = SoundBanks::build(fixture.snddata, Volume::from_index(0), fixture.table);
    driver.emplace(std::move(*SoundDriver::create(std::move(*banks))));
    SoundState& s = driver->shared()->state;
    bench::load_dense_music(*s.spu, s.hsyn, s.seq_slots, 0x10000);
    s.slot_started = {true, true, true};
    prompt.emplace(driver->prompt_sound());
    s.freeze = 0;  // both synthesizers render
  }
  // The prompt's menu sounds, a note on each of eight channels, again and again.
  void keep_prompt_busy() {
    SoundState& s = driver->shared()->state;
    for (std::uint8_t ch = 0; ch < 8; ++ch)
      append_bytes(s.prompt_queue, se_start_bytes(test::se_row(0, ch, std::int8_t(48 + 3 * ch), 100), 48 + 3 * ch));
  }
};

void BM_RenderOneSecond(benchmark::State& state) {
  Busy busy;
  Resampler resampler;
  std::vector<std::uint8_t> buffer(1024 * 2 * 2);
  SharedSound& shared = *busy.driver->shared();
  for (int i = 0; i < 50; ++i) fill_output(SampleFormat::I16, buffer, 2, shared, resampler);  // steady state
  std::vector<StereoFrame> mixed(1024);
  double render = 0, hold_max = 0, hold_sum = 0, mix = 0;
  std::int64_t seconds = 0, buffers = 0, sink = 0, voices = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    for (int b = 0; b < 47; ++b) {  // 48128 frames
      if (b % 12 == 0) busy.keep_prompt_busy();
      const double w0 = wall_seconds();
      fill_output(SampleFormat::I16, buffer, 2, shared, resampler);
      const double held = wall_seconds() - w0;
      hold_max = std::max(hold_max, held), hold_sum += held, ++buffers;
      voices += std::int64_t(shared.state.hsyn.active[0].size() + shared.state.hsyn.active[1].size());
    }
    const double t1 = thread_seconds();
    for (int b = 0; b < 47; ++b) {
      shared.state.spu->mix({}, mixed);
      sink += mixed[0].left;
    }
    const double t2 = thread_seconds();
    render += t1 - t0, mix += t2 - t1;
    state.SetIterationTime(t1 - t0);
    ++seconds;
  }
  benchmark::DoNotOptimize(sink);
  const double per_second = render / double(seconds) * 48000.0 / (47 * 1024), per_mix = mix / double(seconds);
  std::printf("render of one second (48 voices, reverb, three slots, ticks, busy prompt): %.1f ms CPU = %.2f %% of "
              "one core (goal 2 %%); the mix alone %.1f ms, render/mix = %.2f; lock held per 1024-frame buffer: "
              "%.0f us on average, %.0f us at most; %.1f voices sounding on average\n",
              per_second * 1e3, per_second * 100, per_mix * 1e3, per_second / (per_mix * 48000.0 / (47 * 1024)),
              hold_sum / double(buffers) * 1e6, hold_max * 1e6, double(voices) / double(buffers));
  state.counters["cpu_percent"] = per_second * 100;
}
BENCHMARK(BM_RenderOneSecond)->UseManualTime()->Iterations(bench::iterations(10))->Unit(benchmark::kMillisecond);

void BM_LoadBankOfTwoMebibytes(benchmark::State& state) {
  const std::uint32_t body = 0x200000 - kAreaBankBase - 0x1000;
  test::AudioFixture f = test::audio_fixture({.area_bodies = {body}, .area_base = 0x1000});
  auto banks = SoundBanks::build(f.snddata, Volume::from_index(0), f.table);
  SoundDriver driver = std::move(*SoundDriver::create(std::move(*banks)));
  const std::int32_t offset = f.area_offsets[0];
  std::vector<std::uint8_t> from(body, 1), to(body);
  double apply = 0, copy = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    const double t0 = wall_seconds();
    driver.run_plan([&](DriverState&, std::vector<SoundAction>& a) { a.push_back(action::LoadBank{offset}); });
    const double t1 = wall_seconds();
    std::memcpy(to.data(), from.data(), body);
    benchmark::DoNotOptimize(to.data());
    const double t2 = wall_seconds();
    apply += t1 - t0, copy += t2 - t1;
    state.SetIterationTime(t1 - t0);
    ++n;
  }
  std::printf("LoadBank of a %.2f MiB bank: %.3f ms (goal under 1 ms); a plain copy of its body %.3f ms, "
              "apply/copy = %.2f\n",
              double(body) / 1048576.0, apply / double(n) * 1e3, copy / double(n) * 1e3, apply / copy);
}
BENCHMARK(BM_LoadBankOfTwoMebibytes)->UseManualTime()->Iterations(bench::iterations(50))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovel::audio
