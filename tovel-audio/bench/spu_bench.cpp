// One second of audio (48,000 frames) with all 48 voices looping at the top pitch and
// both reverb units running, against the second of real time it stands for: the goal is
// at most 2 % of one core. Also the reverb unit alone per frame and a note's set-up.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "adpcm_encoder.h"
#include "run_once.h"
#include "tovel/audio/spu.h"
#include "tovel/audio/voice_params.h"

namespace tovel::audio {
namespace {

// The mix loop's frame count and both of its figures rest on this value, so one iteration stands
// for exactly one second.
constexpr int kFramesPerSecond = 48000;

// Each of the voices gets its own copy of one looping tone, laid end to end from 0x1000 in steps
// of the encoded size, so a longer tone moves every start address.
std::unique_ptr<Spu> busy_spu(std::uint16_t pitch) {
  auto spu = std::make_unique<Spu>();
  std::vector<std::int16_t> tone(28 * 64);
  std::uint32_t seed = 99;
  // The fixed seed gives the same tone on every run. The shift leaves 14 bits, so samples run from
  // 0 to 16383 and the cast never turns one negative.
  for (auto& s : tone) s = static_cast<std::int16_t>((seed = seed * 1664525u + 1013904223u) >> 18);
  const auto blocks = test::encode_adpcm(tone, test::AdpcmEnd::Loop);
  for (std::uint32_t v = 0; v < kVoiceCount; ++v) {
    const std::uint32_t start = 0x1000 + v * static_cast<std::uint32_t>(blocks.size());
    std::memcpy(spu->ram.data() + start, blocks.data(), blocks.size());
    // Voice 30, for example, is voice 6 of core 1.
    const unsigned core = v / 24, n = v % 24;
    spu->write_param(spu_address(core, n, spureg::kVolumeLeft), 0x0400);
    spu->write_param(spu_address(core, n, spureg::kVolumeRight), 0x0400);
    spu->write_param(spu_address(core, n, spureg::kPitch), pitch);
    spu->write_param(spu_address(core, n, spureg::kAdsr1), 0x00FF);
    spu->write_address(spu_address(core, n, spureg::kStartAddress), start);
  }
  // Key-on comes last in the list, once each voice has its pitch, envelope and start address. The
  // mask has 24 bits, one for each voice of a core.
  for (unsigned core = 0; core < 2; ++core)
    for (const std::uint8_t reg : {spureg::kDryLeft, spureg::kDryRight, spureg::kWetLeft, spureg::kWetRight, spureg::kKeyOn})
      spu->write_bits(spu_address(core, 0, reg), 0xFFFFFF);
  spu->set_reverb_mode(1);
  return spu;
}

// CPU time of the calling thread alone, so time spent waiting while other threads run does not
// count.
double spu_thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Argument: the voices' pitch. At 0x4000 every voice decodes a block every 7 frames; at
// 0x1000 every 28, which shows the decoder's share.
void BM_MixOneSecond(benchmark::State& state) {
  const auto pitch = static_cast<std::uint16_t>(state.range(0));
  // Built once outside the timed loop: the voices are keyed on here and must keep looping through
  // every iteration.
  auto spu = busy_spu(pitch);
  // As the output thread mixes: a device buffer of 1024 frames at a time.
  const std::vector<StereoFrame> input(1024, StereoFrame{100, -100});
  std::vector<StereoFrame> out(1024);
  std::int64_t sink = 0;
  double best = 1e9;
  for (auto _ : state) {
    const double t0 = spu_thread_seconds();
    for (int f = 0; f < kFramesPerSecond; f += 1024) {
      // 48000 is no multiple of 1024: 46 full buffers make 47104 frames, and the last call mixes
      // the remaining 896.
      const std::size_t n = std::min<std::size_t>(1024, std::size_t(kFramesPerSecond - f));
      spu->mix(std::span(input).first(n), std::span(out).first(n));
      sink += out[0].left;
    }
    // The fastest iteration is kept, as the one least disturbed by the rest of the machine.
    best = std::min(best, spu_thread_seconds() - t0);
  }
  benchmark::DoNotOptimize(sink);
  // A voice that ended early would make the mix cheaper and the figure too good, so the run counts
  // as an error.
  for (const auto& v : spu->voices)
    if (v.phase == EnvelopePhase::Off) state.SkipWithError("a voice stopped");
  state.counters["ns_per_frame"] = best * 1e9 / kFramesPerSecond;
  // CPU seconds per second of audio: a best of 0.01 gives 1 %, printed as 0.50x the goal.
  state.counters["percent_of_real_time"] = best * 100.0;
  std::printf("mix at pitch 0x%04X: %.2f ms CPU per second of audio = %.2f %% of one core (goal 2 %%: %.2fx the goal)\n", unsigned(pitch), best * 1e3,
              best * 100.0, best / 0.02);
}
BENCHMARK(BM_MixOneSecond)->Arg(0x4000)->Arg(0x1000)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(20));

void BM_ReverbFrame(benchmark::State& state) {
  // One unit serves all iterations, so its state carries from frame to frame.
  auto unit = std::make_unique<SpuReverb>();
  std::uint32_t seed = 7;
  std::int64_t sink = 0;
  for (auto _ : state) {
    // The top 16 bits as a signed sample, quartered to -8192..8191; the right side gets its
    // negative.
    const std::int32_t x = static_cast<std::int16_t>((seed = seed * 1664525u + 1013904223u) >> 16) / 4;
    sink += unit->process(x, -x).left;
  }
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_ReverbFrame);

void BM_BuildVoiceParams(benchmark::State& state) {
  auto bank = std::make_shared<SceiBank>();
  const BankProgram program{.volume = 100, .pan = 64, .pitch_lfo_wave = 1, .amp_lfo_wave = 4, .pitch_lfo_cycle = 200,
                            .amp_lfo_cycle = 300};
  const SplitBlock split{.bend_low = 2, .bend_high = 2, .volume = 120, .pan = 64};
  const SampleSet set{.velocity_curve = 2};
  const BankSample sample{.velocity_low = 0x85, .crossfade_velocity = 40, .velocity_high = 0x7F, .base_note = 60,
                          .pan = 64, .volume = 110, .pitch_lfo_delay = 100, .pitch_lfo_fade = 50,
                          .lfo_attribute = 0x11};
  const HsynChannel channel{.portamento_time = 200, .portamento_key = 55};
  std::uint32_t seed = 0x2CEE9D7;
  std::uint8_t key = 0;
  for (auto _ : state) {
    // The key walks 0 to 127 and starts over; the counter's own wrap at 256 falls on a multiple of
    // 128, so the cycle has no jump.
    auto p = build_voice_params(bank, 0, program, split, set, sample, VoiceTone{0, 44100, 0},
                                static_cast<std::uint8_t>(key++ & 0x7F), 100, channel, false, seed);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_BuildVoiceParams);

}  // namespace
}  // namespace tovel::audio
