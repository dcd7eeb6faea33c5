// A sequence played end to end: a slot stepped on every synthesizer tick, its messages
// parsed by the tick, the voices rendered by the sound processor, and the result
// measured for pitch and timing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bank_body.h"
#include "sq_builder.h"
#include "synth_bank.h"
#include "tovel/audio/hsyn.h"
#include "tovel/audio/sq_slot.h"
#include "wav_writer.h"

namespace tovel::audio {
namespace {

constexpr std::uint32_t kTickPeriod = 200'016'000, kTickStep = 1'000'000;
constexpr std::uint32_t kBankBase = 0x5020;
constexpr double kRate = 48000;

// 1000 Hz at 48 kHz: 48 samples a period, 7 periods in 12 blocks, so the loop is seamless.
std::vector<std::int16_t> sine_loop() {
  std::vector<std::int16_t> s(336);
  for (std::size_t k = 0; k < s.size(); ++k)
    s[k] = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * double(k) / 48)));
  return s;
}

struct Note {
  std::uint8_t key;
  std::uint32_t on, off;  // MIDI ticks at 480 a quarter note, 120 beats a minute
};
constexpr Note kNotes[] = {{60, 0, 240}, {67, 480, 720}, {72, 960, 1200}};

std::vector<StereoFrame> render(std::size_t frames) {
  auto spu = std::make_unique<Spu>();
  SceiBank records = test::synth_bank_records({test::synth_sample({.base_note = 60})});
  test::lay_bank_body(*spu, kBankBase, records, {sine_loop()}, test::AdpcmEnd::Loop);
  Hsyn hsyn;
  hsyn.set_bank(1, std::make_shared<const SceiBank>(records), kBankBase);

  test::SqEvents events;
  events.program(0, 0);
  std::uint32_t now = 0;
  for (const Note& n : kNotes) {
    events.after(n.on - now).note_on(0, n.key, 100);
    events.after(n.off - n.on).note_off(0, n.key);
    now = n.off;
  }
  events.after(480).end_of_track();
  std::array<SqSlot, 3> slots;
  std::array<bool, 3> started{true, false, false}, running{};
  EXPECT_TRUE(slots[0].load(test::write_sq({events.bytes}), 0));
  EXPECT_TRUE(slots[0].set_playing(true));

  std::vector<StereoFrame> out;
  out.reserve(frames);
  std::uint64_t acc = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    acc += kTickStep;
    if (acc >= kTickPeriod) {
      acc -= kTickPeriod;
      feed_sequence_slots(slots, started, running, hsyn);
      hsyn.tick(*spu);
    }
    out.push_back(spu->mix_sample(0, 0));
  }
  return out;
}

// The frequency from the rising zero crossings in [from, to), interpolated.
double frequency(const std::vector<StereoFrame>& frames, std::size_t from, std::size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t k = from + 1; k < to; ++k) {
    const double a = frames[k - 1].left, b = frames[k].left;
    if (a < 0 && b >= 0) {
      const double at = double(k - 1) + (-a) / (b - a);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0;
}

TEST(SynthRender, SequenceNotesSoundAtTheirPitchAndTime) {
  const auto frames = render(2 * 48000);
  test::write_wav(std::string(TOVEL_TEST_TMP) + "/synth_render.wav", frames);
  constexpr double kFramesPerTick = 500000.0 / 480 * kRate / 1e6;  // 50 frames a MIDI tick
  for (const Note& n : kNotes) {
    SCOPED_TRACE(int(n.key));
    const auto on = static_cast<std::size_t>(n.on * kFramesPerTick);
    std::size_t onset = on;
    while (onset < frames.size() && std::abs(frames[onset].left) < 200) ++onset;
    EXPECT_LE(onset, on + 201 + 8);  // within one synthesizer tick and the attack
    const double want = 1000 * std::pow(2.0, (n.key - 60) / 12.0);
    const double got = frequency(frames, onset + 960, static_cast<std::size_t>(n.off * kFramesPerTick) - 240);
    EXPECT_NEAR(got, want, want * 0.005);
  }
  // Silent between notes once the release has run.
  const std::size_t gap = static_cast<std::size_t>(400 * kFramesPerTick);
  EXPECT_LT(std::abs(frames[gap].left), 50);

  // The whole render, pinned: change this only when the output is meant to change.
  std::uint64_t hash = 1469598103934665603ull;
  for (const auto& f : frames)
    for (const std::int16_t s : {f.left, f.right}) {
      hash ^= static_cast<std::uint16_t>(s);
      hash *= 1099511628211ull;
    }
  EXPECT_EQ(hash, 1240728502237136281ull);
}

}  // namespace
}  // namespace tovel::audio
