// The output's rules through a fake audio-output layer: the rate, range, channel and
// format choices, the conversions, the resampler; and the render's tick clock, freeze
// and prompt mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "allocation_count.h"
#include "audio_fixture.h"
#include "fake_output.h"
#include "tovel/audio/output.h"

namespace tovel::audio {
namespace {

using test::FakeHost;

// Two engines built this way start in the same state and render the same samples, which the
// comparisons in this file rest on. The constructor leaves one effect queued, and state() lets a
// test render without a device.
struct Engine {
  test::AudioFixture fixture = test::audio_fixture();
  std::optional<SoundDriver> driver;
  Engine() {
    auto banks = SoundBanks::build(fixture.snddata, Volume::from_index(0), fixture.table);
    auto made = SoundDriver::create(std::move(*banks));
    driver.emplace(std::move(*made));
    driver->se(17);  // the sine, held
  }
  SoundState& state() { return driver->shared()->state; }
};

// The frames the state renders straight, as the reference for the device's.
std::vector<std::int16_t> reference(std::size_t frames) {
  Engine e;
  std::vector<std::int16_t> out(2 * frames);
  e.state().render(out);
  return out;
}

// This must reach well past the first tick in frame 201, since everything before it is silent.
constexpr std::size_t kFrames = 2048;

// A default rate other than 48000 is replaced only if a listed range has the same sample format
// and contains 48000. Otherwise the device keeps its rate. In the four-channel case the mono range
// comes first and is passed over, so the channel count can differ from the default's.
TEST(AudioOutput, ChoosesTheRateAndChannels) {
  using F = SampleFormat;
  struct Case {
    const char* name;
    DeviceConfig config;
    std::optional<std::vector<ConfigRange>> ranges;
    std::uint32_t rate;
    std::uint16_t channels;
  } kCases[] = {
      {"48 kHz as it is", {48000, 2, F::I16, "i16"}, std::nullopt, 48000, 2},
      {"44.1 kHz with a 48 kHz range", {44100, 2, F::I16, "i16"}, {{{1, F::I16, 8000, 96000}, {4, F::I16, 8000, 96000}}}, 48000, 4},
      {"44.1 kHz, the range of another format", {44100, 2, F::I16, "i16"}, {{{2, F::F32, 8000, 96000}}}, 44100, 2},
      {"44.1 kHz, a range below 48 kHz", {44100, 2, F::I16, "i16"}, {{{2, F::I16, 8000, 44100}}}, 44100, 2},
      {"44.1 kHz, listing fails", {44100, 2, F::I16, "i16"}, std::nullopt, 44100, 2},
      {"96 kHz mono without a range", {96000, 1, F::F32, "f32"}, {{}}, 96000, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Engine e;
    FakeHost host({.config = c.config, .ranges = c.ranges});
    auto out = AudioOutput::start(e.driver->shared(), host);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->sample_rate(), c.rate);
    EXPECT_EQ(out->channels(), c.channels);
    ASSERT_TRUE(host.built());
    EXPECT_EQ(host.built()->config.rate, c.rate);
    EXPECT_EQ(host.built()->config.channels, c.channels);
    EXPECT_EQ(host.built()->format, c.config.format);
    EXPECT_TRUE(host.built()->playing);
  }
}

// Each case breaks one stage of the start, in the order the stages run. An early failure leaves
// nothing built, so built() is checked before it is used.
TEST(AudioOutput, FailuresAreTheLayersText) {
  struct Case {
    const char* name;
    test::FakeDeviceDesc desc;
    std::string error;
  } kCases[] = {
      {"no device", {.present = false}, "no output device"},
      {"the layer cannot start", {.host_error = "Audio target 'nothing' not available"},
       "Audio target 'nothing' not available"},
      {"no default configuration", {.config_error = "busy"}, "busy"},
      {"an unsupported format", {.config = {48000, 2, SampleFormat::Other, "u8"}}, "unsupported sample format u8"},
      {"the build fails", {.build_error = "cannot open"}, "cannot open"},
      {"the start fails", {.play_error = "cannot play"}, "cannot play"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Engine e;
    FakeHost host(c.desc);
    auto out = AudioOutput::start(e.driver->shared(), host);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), c.error);
    if (host.built()) { EXPECT_FALSE(host.built()->playing); }
  }
}

TEST(AudioOutput, ConvertsEachFormatFromTheRenderedFrames) {
  const std::vector<std::int16_t> ref = reference(kFrames);
  // A silent reference would match a device that plays nothing.
  ASSERT_TRUE(std::ranges::any_of(ref, [](std::int16_t v) { return v != 0; }));
  auto x = [&](std::size_t i) { return float(ref[i]) / 32768.0f; };

  auto started = [](Engine& e, FakeHost& host) {
    auto out = AudioOutput::start(e.driver->shared(), host);
    EXPECT_TRUE(out);
    return out;
  };
  {
    SCOPED_TRACE("i16 stereo");
    Engine e;
    FakeHost host({.config = {48000, 2, SampleFormat::I16, "i16"}});
    auto out = started(e, host);
    EXPECT_EQ(host.pull<std::int16_t>(kFrames), ref);
  }
  {
    SCOPED_TRACE("u16: silence 0x8000, sound 0x8000 + sample");
    Engine e;
    FakeHost host({.config = {48000, 2, SampleFormat::U16, "u16"}});
    auto out = started(e, host);
    const auto got = host.pull<std::uint16_t>(kFrames);
    // Flipping the top bit equals adding 0x8000 modulo 65536: sample -1 is 0xFFFF and becomes
    // 0x7FFF.
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], std::uint16_t(ref[i]) ^ 0x8000) << i;
    EXPECT_EQ(got[0], 0x8000);
  }
  {
    SCOPED_TRACE("i32");
    Engine e;
    FakeHost host({.config = {48000, 2, SampleFormat::I32, "i32"}});
    auto out = started(e, host);
    const auto got = host.pull<std::int32_t>(kFrames);
    // Multiplying by 65536 moves the sample to the top half of the word; -32768 lands exactly on
    // the lowest 32-bit value, so nothing overflows.
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], std::int32_t(ref[i]) * 65536) << i;
  }
  {
    SCOPED_TRACE("f32");
    Engine e;
    FakeHost host({.config = {48000, 2, SampleFormat::F32, "f32"}});
    auto out = started(e, host);
    const auto got = host.pull<float>(kFrames);
    // Exact comparison is fine here: a 16-bit integer divided by a power of two has no rounding
    // error in a float.
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], x(i)) << i;
  }
  {
    SCOPED_TRACE("f64");
    Engine e;
    FakeHost host({.config = {48000, 2, SampleFormat::F64, "f64"}});
    auto out = started(e, host);
    const auto got = host.pull<double>(kFrames);
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], double(x(i))) << i;
  }
  {
    SCOPED_TRACE("mono: the mean, truncated");
    Engine e;
    FakeHost host({.config = {48000, 1, SampleFormat::I16, "i16"}});
    auto out = started(e, host);
    const auto got = host.pull<std::int16_t>(kFrames);
    ASSERT_EQ(got.size(), kFrames);
    // Truncation goes towards zero: 3 and 4 average to 3, and -3 and -4 to -3.
    for (std::size_t i = 0; i < kFrames; ++i) ASSERT_EQ(got[i], sample_i16((x(2 * i) + x(2 * i + 1)) * 0.5f)) << i;
  }
  {
    SCOPED_TRACE("six channels: silence past the second");
    Engine e;
    FakeHost host({.config = {48000, 6, SampleFormat::I16, "i16"}});
    auto out = started(e, host);
    const auto got = host.pull<std::int16_t>(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
      ASSERT_EQ(got[6 * i], ref[2 * i]);
      ASSERT_EQ(got[6 * i + 1], ref[2 * i + 1]);
      for (int c = 2; c < 6; ++c) ASSERT_EQ(got[6 * i + std::size_t(c)], 0);
    }
  }
}

// Sound spans -1 to 1, and 1.0 itself would be 32768, one past the 16-bit range, so it saturates
// to 32767. For u16 the fraction is cut before the offset is added, which is why -1/65536 gives
// 0x8000 and not 0x7FFF.
TEST(AudioOutput, SampleConversionsTruncateAndSaturate) {
  struct Case {
    float x;
    std::int16_t i16;
    std::int32_t i32;
    std::uint16_t u16;
  } kCases[] = {
      {0.0f, 0, 0, 0x8000},
      {1.0f / 65536.0f, 0, 32768, 0x8000},  // mono of a left 1 and a right 0
      {-1.0f / 65536.0f, 0, -32768, 0x8000},
      {0.5f, 16384, 1073741824, 0xC000},
      {1.0f, 32767, 2147483647, 0xFFFF},
      {-1.0f, -32768, -2147483647 - 1, 0x0000},
      {2.0f, 32767, 2147483647, 0xFFFF},
      {-3.0f, -32768, -2147483647 - 1, 0x0000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(sample_i16(c.x), c.i16);
    EXPECT_EQ(sample_i32(c.x), c.i32);
    EXPECT_EQ(sample_u16(c.x), c.u16);
    EXPECT_EQ(sample_f64(c.x), double(c.x));
  }
  EXPECT_EQ(sample_f64(0.1f), double(0.1f));
  // The value is widened from float, so the rounding of 0.1f stays visible in the double.
  EXPECT_NE(sample_f64(0.1f), 0.1);
}

TEST(AudioOutput, ResamplesLinearlyOneFrameBehind) {
  const std::vector<std::int16_t> ref = reference(kFrames);
  struct Case {
    const char* name;
    std::uint32_t rate;
  } kCases[] = {{"96 kHz", 96000}, {"44.1 kHz", 44100}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Engine e;
    FakeHost host({.config = {c.rate, 2, SampleFormat::F32, "f32"}});
    auto out = AudioOutput::start(e.driver->shared(), host);
    ASSERT_TRUE(out);
    // The four frames held back keep every lookup inside the reference: at 96 kHz there are 4092
    // device frames, and the last one has k = 2045.
    const std::size_t device_frames = kFrames * c.rate / 48000 - 4;
    const auto got = host.pull<float>(device_frames);
    // Device frame i lies at 48 kHz position i * 48000 / rate; it interpolates between
    // rendered frames k - 2 and k - 1 (frames before 0 silent): one frame behind.
    for (std::size_t i = 0; i < device_frames; ++i) {
      const std::uint64_t pos = std::uint64_t(i) * 48000;
      const std::size_t k = pos / c.rate;
      const float t = float(pos % c.rate) / float(c.rate);
      for (int ch = 0; ch < 2; ++ch) {
        // The tests on k come before the subtractions because k is unsigned, and k - 2 would wrap
        // to a huge index.
        const float prev = k < 2 ? 0.0f : float(ref[2 * (k - 2) + std::size_t(ch)]) / 32768.0f;
        const float next = k < 1 ? 0.0f : float(ref[2 * (k - 1) + std::size_t(ch)]) / 32768.0f;
        ASSERT_FLOAT_EQ(got[2 * i + std::size_t(ch)], prev + (next - prev) * t) << i;
      }
    }
    if (c.rate == 96000) {
      EXPECT_EQ(got[0], 0.0f);
      // Frame 301 lies at 301 * 48000 / 96000 = 150.5, so k is 150 and t is 0.5: the midpoint of
      // rendered frames 148 and 149.
      EXPECT_FLOAT_EQ(got[2 * 301], (float(ref[2 * 148]) / 32768.0f + float(ref[2 * 149]) / 32768.0f) * 0.5f);
    }
  }
}

// The output thread must not wait on the heap: after the first buffer (which may size
// the callback's scratch and start the queued notes' voices) a thousand more allocate
// nothing, whatever the format, channel count or rate.
TEST(AudioOutput, CallbacksAllocateNothingOnceWarm) {
  using F = SampleFormat;
  struct Case {
    const char* name;
    DeviceConfig config;
    std::size_t sample_bytes;
    std::size_t frames;  // per buffer
  } kCases[] = {
      {"48 kHz i16 stereo", {48000, 2, F::I16, "i16"}, 2, 512},
      {"48 kHz f32 in six channels", {48000, 6, F::F32, "f32"}, 4, 256},
      {"48 kHz u16 mono", {48000, 1, F::U16, "u16"}, 2, 512},
      {"44.1 kHz i32, resampled", {44100, 2, F::I32, "i32"}, 4, 441},
      {"96 kHz f64, resampled", {96000, 2, F::F64, "f64"}, 8, 1024},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Engine e;
    PromptSound prompt = e.driver->prompt_sound();
    prompt.play_se(18);
    // Taking the prompt froze the game's synthesizer; clearing the freeze afterwards brings it
    // back beside the prompt's.
    e.state().freeze = 0;  // both synthesizers render
    FakeHost host({.config = c.config});
    auto out = AudioOutput::start(e.driver->shared(), host);
    ASSERT_TRUE(out) << out.error();
    std::vector<std::uint8_t> device(c.frames * c.config.channels * c.sample_bytes);
    // This first pull stays outside the count. The shortest buffer, 256 frames at 48 kHz, is
    // longer than the widest tick gap of 201, so every counted pull includes at least one tick.
    host.pull_into(device);
    const std::int64_t before = test::allocations();
    for (int n = 0; n < 1000; ++n) host.pull_into(device);
    EXPECT_EQ(test::allocations() - before, 0);
    // A voice must still be sounding after the thousand buffers, or the zero above would only
    // describe an idle synthesizer.
    EXPECT_TRUE(std::ranges::any_of(e.state().spu->voices, [](const SpuVoice& v) { return v.phase != EnvelopePhase::Off; }));
  }
}

// The fraction of 200.016 is carried in the clock from tick to tick, so a gap of 201 turns up
// about once in 62. Tick 239 falls in frame 47804, and tick 240 would need frame 48004, just past
// the end.
TEST(SoundState, TicksFirstInFrame201ThenEvery200Or201) {
  std::uint64_t clock = 0;
  std::vector<std::uint64_t> ticks;
  for (std::uint64_t frame = 1; frame <= 48000; ++frame)
    if (advance_clock(clock)) ticks.push_back(frame);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks[0], 201u);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const std::uint64_t gap = ticks[i] - ticks[i - 1];
    ASSERT_TRUE(gap == 200 || gap == 201) << i << " " << gap;
  }
  EXPECT_EQ(ticks.size(), 239u);  // 48000 frames at 200.016 each
}

// The first 200 frames contain no tick, so the five bytes of the queued effect stay where they
// are. The single frame rendered next is the 201st: it ticks and empties the queue.
TEST(SoundState, TheQueuedEffectsReachPortZeroAtTheFirstTick) {
  Engine e;
  std::vector<std::int16_t> buffer(2 * 200);
  e.state().render(buffer);
  EXPECT_EQ(e.state().se_queue.size(), 5u);
  EXPECT_TRUE(std::ranges::all_of(buffer, [](std::int16_t v) { return v == 0; }));
  std::vector<std::int16_t> one(2);
  e.state().render(one);
  EXPECT_TRUE(e.state().se_queue.empty());
}

bool silent(const std::vector<std::int16_t>& b) {
  return std::ranges::all_of(b, [](std::int16_t v) { return v == 0; });
}

// Creating the PromptSound is what freezes the game here; the test never sets freeze itself.
TEST(SoundState, WhileFrozenOnlyThePromptPlaysUntilItsVoicesAreOff) {
  Engine e;
  PromptSound prompt = e.driver->prompt_sound();
  prompt.play_se(18);
  std::vector<std::int16_t> buffer(2 * 4800);
  e.state().render(buffer);
  EXPECT_FALSE(silent(buffer));
  // The game's own queue waits: its synthesizer did not advance.
  EXPECT_EQ(e.state().se_queue.size(), 5u);
  EXPECT_EQ(e.state().tick_clock, 0u);

  // The prompt's note released: once its voice is Off it is no longer rendered.
  e.state().prompt_queue = {0x80, 60, 0};
  bool quiet = false;
  // The limit of 100 buffers, 480000 frames or ten seconds, ends the test if the voice never dies
  // away.
  for (int i = 0; i < 100 && !quiet; ++i) {
    const std::uint64_t clock = e.state().prompt_clock;
    e.state().render(buffer);
    // Silence alone does not show that rendering has stopped, since a synthesizer can run and
    // produce zeros. The prompt's clock standing still does.
    quiet = silent(buffer) && e.state().prompt_clock == clock;
  }
  EXPECT_TRUE(quiet);
  EXPECT_TRUE(std::ranges::all_of(e.state().prompt->spu->voices,
                                  [](const SpuVoice& v) { return v.phase == EnvelopePhase::Off; }));
}

TEST(SoundState, TheGameResumesWhereItStoppedWhenThePromptGoes) {
  Engine e, twin;
  std::vector<std::int16_t> a(2 * 1000), b(2 * 1000);
  e.state().render(a);
  { PromptSound p = e.driver->prompt_sound(); e.state().render(b); }
  e.state().render(a);
  twin.state().render(b);
  // The second render replaces the first, so b holds the twin's frames 1001 to 2000. These must
  // equal what e plays after the prompt.
  twin.state().render(b);
  EXPECT_EQ(a, b);
}

// The render mixes the frames between two ticks in one go; one frame at a time it does
// what it always did: tick, stream frame, mix. Both must come out the same, with the
// stream running out (its gains drop to 0 in that frame) inside a run.
TEST(SoundState, RenderingInRunsMatchesRenderingFrameByFrame) {
  const struct Case {
    const char* name;
    std::size_t stream_frames;  // 0: no stream
    bool loop;
    bool prompt;
  } kCases[] = {
      {"no stream", 0, false, false},
      {"a stream that runs out inside a run", 3333, false, false},
      {"a looping stream", 1500, true, false},
      {"a stream and a busy prompt", 2500, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Engine whole, single;
    // The prompts are kept outside the loop because a prompt ends with its PromptSound, and both
    // must last through the rendering below.
    std::optional<PromptSound> prompts[2];
    std::size_t k = 0;
    for (Engine* e : {&whole, &single}) {
      SoundState& s = e->state();
      if (c.stream_frames) {
        StreamSamples stream{.samples = std::vector<std::int16_t>(2 * c.stream_frames), .loop = c.loop};
        for (std::size_t n = 0; n < stream.samples.size(); ++n)
          stream.samples[n] = std::int16_t(std::lround(12000 * std::sin(double(n) * 0.01)));
        // Each engine gets its own stream with the same contents, and loud input gains so that a
        // wrong stream frame shows in the mix.
        s.stream = std::move(stream);
        s.spu->input_volume_left = 0x7FFF, s.spu->input_volume_right = 0x5000;
      }
      if (c.prompt) {
        prompts[k].emplace(e->driver->prompt_sound());
        prompts[k]->play_se(18);
        s.freeze = 0;
      }
      ++k;
    }
    std::vector<std::int16_t> a(2 * 9000), b(2 * 9000), one(2);
    // Pieces of 1021 frames do not line up with the ticks, so runs are also cut at buffer ends.
    // The last piece is only 832 frames, hence the min. The 3333-frame stream ends between the
    // ticks in frames 3201 and 3401, inside a run.
    for (std::size_t at = 0; at < a.size(); at += 2 * 1021)
      whole.state().render(std::span(a).subspan(at, std::min<std::size_t>(2 * 1021, a.size() - at)));
    for (std::size_t at = 0; at < b.size(); at += 2) {
      single.state().render(one);
      b[at] = one[0], b[at + 1] = one[1];
    }
    // Two silent renders would agree as well.
    EXPECT_FALSE(silent(a));
    ASSERT_EQ(a, b);
    // The gains and the clock are compared too, as a slip in either could stay unheard until after
    // the last frame.
    EXPECT_EQ(whole.state().spu->input_volume_left, single.state().spu->input_volume_left);
    EXPECT_EQ(whole.state().tick_clock, single.state().tick_clock);
  }
}

// A sum beyond 16 bits must stop at the limit: 30000 + 10000 has to give 32767, where plain
// wrapping would give -25536 and a loud crack.
TEST(SoundState, MainAndPromptAddWithSaturation) {
  Engine e;
  // Both synthesizers at full scale: the loud sine on a loud bank, twice over.
  PromptSound p = e.driver->prompt_sound();
  e.state().freeze = 0;
  for (int k = 0; k < 8; ++k) {
    // These bytes go straight into the queues, so that eight notes at velocity 127 start together
    // on each side.
    append_bytes(e.state().se_queue, se_start_bytes(test::se_row(0, std::uint8_t(k), 60, 127), 60));
    p.play_se(17);
    append_bytes(e.state().prompt_queue, se_start_bytes(test::se_row(0, std::uint8_t(k), 60, 127), 60));
  }
  e.state().spu->master_volume_left = e.state().spu->master_volume_right = 0x3FFF;
  std::vector<std::int16_t> mixed(2 * 9600);
  e.state().render(mixed);
  const auto [lo, hi] = std::ranges::minmax(mixed);
  // Reaching both limits exactly shows that the peaks are held on the positive and the negative
  // side.
  EXPECT_EQ(hi, 32767);
  EXPECT_EQ(lo, -32768);
}

}  // namespace
}  // namespace tovel::audio
