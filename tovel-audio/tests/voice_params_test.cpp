/*
 * Checks how a note becomes voice parameters, mostly through tables of cases with worked-out
 * results. The first tests cover the lookup tables and the pure conversions for time, pitch and
 * velocity. Later ones fill a PlainNote, change a few fields, call build() and inspect the
 * VoiceParams, or go on to step its portamento and LFOs tick by tick. Random draws run through a
 * seed the caller owns, so their number and order are part of the expected results.
 */
#include "tovel/audio/voice_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tovel::audio {
namespace {

TEST(VoiceTables, MatchTheirListedValuesAndClosedForms) {
  EXPECT_EQ(kSemi, (std::array<std::uint16_t, 12>{32768, 34716, 36780, 38967, 41285, 43740, 46340, 49096, 52015,
                                                   55108, 58385, 61857}));
  EXPECT_EQ(kFine[0], 32768);
  // An octave has 12 * 128 = 1536 fine steps. Entry 127 therefore ends at 34700, just short of the
  // next semitone's 34716.
  EXPECT_EQ(kFine[1], 32782);
  EXPECT_EQ(kFine[2], 32797);
  EXPECT_EQ(kFine[3], 32812);
  EXPECT_EQ(kFine[127], 34700);
  EXPECT_EQ(kSine[0], 0);
  EXPECT_EQ(kSine[1], 1029);
  EXPECT_EQ(kSine[2], 2057);
  EXPECT_EQ(kSine[3], 3083);
  EXPECT_EQ(kSine[50], 32767);
  EXPECT_EQ(kSine[99], 1029);
  // The closed forms in long double: each entry is the exact value rounded down.
  for (std::size_t i = 0; i < kSemi.size(); ++i) {
    const long double exact = 32768.0L * std::pow(2.0L, static_cast<long double>(i) / 12.0L);
    EXPECT_LE(kSemi[i], exact) << i;
    EXPECT_GT(kSemi[i] + 1.0L, exact) << i;
  }
  for (std::size_t i = 0; i < kFine.size(); ++i) {
    const long double exact = 32768.0L * std::pow(2.0L, static_cast<long double>(i) / 1536.0L);
    EXPECT_LE(kFine[i], exact) << i;
    EXPECT_GT(kFine[i] + 1.0L, exact) << i;
  }
  for (std::size_t k = 0; k < kSine.size(); ++k) {
    const long double exact = 32767.0L * std::sin(3.14159265358979323846264338327950288L * k / 100.0L);
    // At k = 50 the sine is exactly 1, but the computed value may land a hair below 32767; the
    // small tolerance keeps the entry 32767 from failing there.
    EXPECT_LE(kSine[k], exact + 1e-9L) << k;
    EXPECT_GT(kSine[k] + 1.0L, exact) << k;
  }
}

TEST(VoiceParams, MillisecondsBecomeTicks) {
  struct Case {
    std::uint32_t ms, ticks;
  } kCases[] = {{0, 0}, {2, 0}, {3, 1}, {5, 1}, {10, 2}, {100, 24}, {1000, 240}, {65535, 15738}};
  for (const auto& c : kCases) EXPECT_EQ(ms_to_ticks(c.ms), c.ticks) << c.ms << " ms";
}

// Pitch 0x1000 plays a 48000 Hz sample at its own speed. The rate scales it, 4096 * 44100 / 48000
// = 3763, and each octave doubles it up to the cap of 0x3FFF. The 22050 Hz sample stops at 7526
// two octaves up: the third octave would give 15052, still under the cap, so a separate limit on
// the upward shift holds it.
TEST(VoiceParams, PitchFromKeyTuningAndRate) {
  const BankSample base{.base_note = 60};
  struct Case {
    const char* name;
    BankProgram program;
    SplitBlock split;
    BankSample sample;
    std::uint16_t rate;
    // The offset counts in 1/128 of a semitone, as detune does: 64 from the program and 64 from
    // the split make one semitone, and 4096 * 34716 / 32768 = 4339.5 comes out as 4340.
    std::int32_t key, offset;
    std::uint16_t pitch;
  } kCases[] = {
      {"the base note at 48000 Hz", {}, {}, base, 48000, 60, 0, 0x1000},
      {"one octave up", {}, {}, base, 48000, 72, 0, 0x2000},
      {"two octaves up, capped", {}, {}, base, 48000, 84, 0, 0x3FFF},
      {"one octave down", {}, {}, base, 48000, 48, 0, 0x0800},
      {"the base note at 44100 Hz", {}, {}, base, 44100, 60, 0, 3763},
      {"one octave up at 22050 Hz", {}, {}, base, 22050, 72, 0, 3763},
      {"two octaves up at 22050 Hz", {}, {}, base, 22050, 84, 0, 7526},
      {"three octaves up at 22050 Hz: no further shift upward", {}, {}, base, 22050, 96, 0, 7526},
      {"fine -1: semitone -1 with fine 127", {}, {}, base, 48000, 60, -1, 4094},
      {"detunes of program and split add to a semitone", {.detune = 64}, {.detune = 64}, base, 48000, 60, 0, 4340},
      {"a semitone up by key", {}, {}, base, 48000, 61, 0, 4340},
      {"transposes of program and split", {.transpose = 10}, {.transpose = 2}, base, 48000, 60, 0, 0x2000},
      {"sample detune downward", {}, {}, {.base_note = 60, .detune = -128}, 48000, 61, 0, 0x1000},
      {"far below the sample: shifted to nothing", {}, {}, {.base_note = 127}, 48000, 0, -0x40000, 0},
      {"far above: capped", {}, {}, base, 48000, 127, 0x40000, 0x3FFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(voice_pitch(c.program, c.split, c.sample, c.rate, c.key, c.offset), c.pitch);
  }
}

// Curve 0 passes the velocity through and curve 1 turns it round, 128 - velocity. Byte 0x31 gives
// 28 for 100, the same as curve 1, so the upper bits do not count. Curve 8 is quadratic in its
// case: 64 * 64 / 128 = 32.
TEST(VoiceParams, VelocityLevelByCurve) {
  struct Case {
    std::uint8_t curve;
    std::int32_t velocity, level;
  } kCases[] = {
      {0, 100, 100}, {6, 100, 100}, {10, 1, 1},    {11, 100, 100}, {15, 100, 100}, {0x31, 100, 28},
      {1, 127, 1},   {7, 1, 127},   {2, 11, 1},    {2, 12, 1},     {2, 127, 127},  {8, 64, 32},
      {3, 11, 127},  {3, 12, 127},  {9, 127, 1},   {4, 117, 127},  {4, 116, 127},  {4, 1, 1},
      {5, 117, 1},   {5, 116, 1},   {5, 1, 127},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(velocity_level(c.velocity, c.curve), c.level) << "curve " << int(c.curve) << " velocity " << c.velocity;
}

// The result is 0 where x equals the centre and grows with the distance from it. Curves 1, 3, 5
// and 7 give the negated value of the even curve before them; curve 9 does not follow that pattern
// and shares its end values with 8. Curves 4 and 5 reach three times the depth, so depth 10 gives
// 30 and -30. Fractions are cut: curve 6 at x 50, centre 1, depth 100 is 49 * 100 / 126 = 38.
TEST(VoiceParams, VelocityCurvesAtTheirEdges) {
  struct Case {
    std::uint8_t curve;
    std::int32_t x;
    std::int8_t depth;
    std::uint8_t centre;
    std::int32_t value;
  } kCases[] = {
      {0, 64, 127, 64, 0},    {0, 127, 127, 1, 127},  {1, 127, 127, 1, -127}, {0, 127, -100, 1, -100},
      {2, 64, 100, 64, 0},    {2, 127, 100, 1, 100},  {3, 127, 100, 1, -100}, {4, 127, 10, 1, 30},
      {5, 127, 10, 1, -30},   {6, 127, 100, 64, 100}, {6, 1, 100, 64, -100},  {6, 127, 100, 127, 0},
      {7, 1, 100, 64, 100},   {6, 50, 100, 1, 38},    {8, 127, 100, 64, 100}, {8, 1, 100, 64, -100},
      {8, 0, 100, 1, 0},      {8, 64, 100, 64, 0},    {9, 127, 100, 64, 100}, {9, 1, 100, 64, -100},
      {9, 96, 100, 64, 75},   {10, 127, 127, 0, 0},   {12, 127, 127, 1, 127},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(velocity_curve(c.x, c.depth, c.centre, c.curve), c.value)
        << "curve " << int(c.curve) << " x " << c.x << " depth " << int(c.depth) << " centre " << int(c.centre);
}

// A program, split block, sample set and sample that sound plainly: full volumes, centre
// pan, no LFOs.
struct PlainNote {
  BankProgram program{.volume = 127, .pan = 64};
  SplitBlock split{.volume = 127, .pan = 64};
  SampleSet set{};
  BankSample sample{.base_note = 60, .pan = 64, .volume = 127};
  VoiceTone tone{.offset = 0, .sample_rate = 48000};
  std::uint8_t key = 60, velocity = 127;
  HsynChannel channel{};
  bool mono = false;
  // Random state that set-up advances: an LFO set up during build() changes it, so a second
  // build() on the same note can start from another phase.
  std::uint32_t seed = 0x2CEE9D7;

  // Passes no bank. The test of live controllers calls build_voice_params itself with a real one,
  // because later depth updates take the program from it.
  VoiceParams build() { return build_voice_params(nullptr, 0, program, split, set, sample, tone, key, velocity, channel, mono, seed); }
};

TEST(VoiceParams, NoteVolumeWithCrossFadesAndExpression) {
  struct Case {
    const char* name;
    void (*setup)(PlainNote&);
    std::uint32_t note_volume;
    std::uint16_t voice_volume;
  } kCases[] = {
      // 127^4 >> 14, then channel volume and expression 128 each.
      {"full volumes", [](PlainNote&) {}, 15877, 15877},
      {"velocity 30 on a cross-fade from 20 up to 40", [](PlainNote& n) {
         n.velocity = 30;
         // Bit 7 of the low bound turns the cross-fade on and the other bits hold its start. Both
         // ends count: velocity 30 is the 11th of the 21 values from 20 to 40, so the weight is
         // 65536 * 11 / 21 = 34328.
         n.sample.velocity_low = 0x80 | 20;
         n.sample.crossfade_velocity = 40;
         n.program.volume = 100;
         n.split.volume = 100;
         n.sample.volume = 90;
       }, (34328u * ((30u * 100 * 100 * 90) >> 14)) >> 16, 0},
      {"key 75 on a cross-fade from 70 down to 80", [](PlainNote& n) {
         n.key = 75;
         n.split.crossfade_key = 70;
         // Here the bit sits on the upper bound and the fade falls: from key 75 up to 80 there are
         // 6 of the 11 keys from 70 to 80, which gives the weight 6 / 11.
         n.split.key_high = 0x80 | 80;
       }, (0x10000u * 6 / 11 * 15877) >> 16, 0},
      {"a cross-fade without its bit is skipped", [](PlainNote& n) {
         n.velocity = 30;
         n.sample.velocity_low = 20;
         n.sample.crossfade_velocity = 40;
       }, (30u * 127 * 127 * 127) >> 14, 0},
      {"a one-shot expression of 0 silences the note", [](PlainNote& n) { n.channel.next_expression = 0; }, 15877, 0},
      {"half expression and half volume", [](PlainNote& n) {
         // Both controllers are full at 128, so 64 in each leaves a quarter of the volume. They
         // act on voice_volume and leave note_volume as it was.
         n.channel.expression = 64;
         n.channel.volume = 64;
       }, 15877, 15877 / 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PlainNote n;
    c.setup(n);
    const VoiceParams p = n.build();
    EXPECT_EQ(p.note_volume, c.note_volume);
    // A voice volume of 0 in a row means it is not checked, except in the row that expects
    // silence, which is recognised by the word in its name. Renaming that row would drop its
    // check.
    if (c.voice_volume != 0 || std::string_view(c.name).find("silences") != std::string_view::npos) {
      EXPECT_EQ(p.voice_volume, c.voice_volume);
    }
  }
}

// Positions run from 1, fully left, to 127, fully right. From 64 outward one side stays at 128 and
// the other falls to 0 over 63 steps: position 74 gives left (127 - 74) * 128 / 63 = 107 and right
// 128. Phase 1 is normal and 0 inverted.
TEST(VoiceParams, PanLaw) {
  struct Case {
    const char* name;
    void (*setup)(PlainNote&);
    std::int32_t left, right;
    std::uint8_t phase;
  } kCases[] = {
      {"centre", [](PlainNote&) {}, 128, 128, 1},
      {"channel pan fully left", [](PlainNote& n) { n.channel.pan = -63; }, 128, 0, 1},
      {"channel pan fully right", [](PlainNote& n) { n.channel.pan = 63; }, 0, 128, 1},
      {"one-shot pan 0 is fully left", [](PlainNote& n) { n.channel.next_pan = 0; }, 128, 0, 1},
      {"one-shot pan 1 is fully left", [](PlainNote& n) { n.channel.next_pan = 1; }, 128, 0, 1},
      {"one-shot pan 127 is fully right", [](PlainNote& n) { n.channel.next_pan = 127; }, 0, 128, 1},
      {"one-shot pan beats the channel's", [](PlainNote& n) {
         n.channel.pan = 63;
         // The one-shot value is a position with 64 as its centre, while the channel's pan is a
         // signed offset, which is why 64 replaces a full right turn with the middle.
         n.channel.next_pan = 64;
       }, 128, 128, 1},
      {"a little right", [](PlainNote& n) { n.channel.pan = 10; }, (127 - 74) * 128 / 63, 128, 1},
      {"a little left", [](PlainNote& n) { n.channel.pan = -10; }, 128, (54 * 128 - 128) / 63, 1},
      {"normal mode clamps the base pan", [](PlainNote& n) { n.sample.pan = 127; }, 0, 128, 1},
      {"key-follow pan", [](PlainNote& n) {
         n.key = 72;
         // The follow amount applies per octave: 12 keys above the centre key move the pan by 10,
         // to 74.
         n.split.key_follow_pan = 10;
         n.split.key_follow_pan_centre = 60;
       }, (127 - 74) * 128 / 63, 128, 1},
      {"surround in front plays normally", [](PlainNote& n) { n.program.attribute = 1; }, 128, 128, 1},
      {"surround behind inverts the phase", [](PlainNote& n) {
         n.program.attribute = 1;
         // Pans of 20, 0 and 0 end at position 108 with inverted phase. That fits their sum less
         // 128, which is -108: the size gives the position and the sign the phase.
         n.program.pan = 20;
         n.split.pan = 0;
         n.sample.pan = 0;
       }, (127 - 108) * 128 / 63, 128, 0},
      {"surround past 127 mirrors and flips", [](PlainNote& n) {
         n.program.attribute = 1;
         n.program.pan = 20;
         n.split.pan = 0;
         n.sample.pan = 0;
         // The channel moves 108 on to 138, past the end, so the position folds back to 256 - 138
         // = 118 and the phase turns from 0 to 1.
         n.channel.pan = 30;
       }, (127 - 118) * 128 / 63, 128, 1},
      {"surround below 0 mirrors and flips", [](PlainNote& n) {
         n.program.attribute = 1;
         n.program.pan = 0;
         n.split.pan = 0;
         n.sample.pan = -100;
         n.channel.pan = -40;
       }, 128, (13 * 128 - 128) / 63, 0},
      {"mono", [](PlainNote& n) {
         n.mono = true;
         n.channel.pan = -63;
       }, 128, 128, 1},
      {"mono keeps a surround program inverted", [](PlainNote& n) {
         n.mono = true;
         // The same attribute with centred pans gives phase 1 in stereo, so in mono the attribute
         // alone decides the inversion.
         n.program.attribute = 1;
       }, 128, 128, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PlainNote n;
    c.setup(n);
    const VoiceParams p = n.build();
    EXPECT_EQ(p.left_factor, c.left);
    EXPECT_EQ(p.right_factor, c.right);
    EXPECT_EQ(p.phase, c.phase);
  }
}

TEST(VoiceParams, VolumePairWritesInvertedPhaseNegated) {
  PlainNote n;
  VoiceParams p = n.build();
  p.voice_volume = 0x2000;
  p.left_factor = 128;
  p.right_factor = 64;
  ASSERT_EQ(p.phase, 1);
  // Gain 256 and factor 128 both mean unchanged, so the left side keeps 0x2000 and the factor of
  // 64 halves the right one. The pair is remembered in the voice's volume_cache, which makes an
  // identical second call return nothing.
  auto regs = volume_pair(p, 256);
  ASSERT_TRUE(regs);
  EXPECT_EQ(regs->left, 0x2000);
  EXPECT_EQ(regs->right, 0x1000);
  EXPECT_FALSE(volume_pair(p, 256)) << "the same pair is not written twice";
  // Louder than the register holds: capped.
  EXPECT_EQ(volume_pair(p, 1024)->left, 0x3FFF);
  // The amplitude LFO scales through its depth.
  p.amp_lfo.output = 16384;
  // Output 16384 at depth 64 raises the level by half, 0x2000 + 0x1000.
  p.amp_depth_positive = 64;
  EXPECT_EQ(volume_pair(p, 256)->left, 0x3000);

  p.phase = 0;
  p.amp_lfo.output = 0;
  // Forgetting the last pair makes the next call return one, whatever was written before.
  p.volume_cache = {};
  regs = volume_pair(p, 256);
  ASSERT_TRUE(regs);
  // A negated volume is cut to 15 bits, leaving bit 15 clear: -0x2000 becomes 0x6000 and -0x1000
  // becomes 0x7000.
  EXPECT_EQ(regs->left, (-0x2000) & 0x7FFF);
  EXPECT_EQ(regs->right, (-0x1000) & 0x7FFF);
}

// A glide starts at the previous key's distance and moves to 0. From key 60 to 72 it is -12 * 128
// = -1536, the step works out as 63, and 1536 / 63 rounded up makes 25 ticks.
TEST(VoiceParams, PortamentoSweepsTowardTheKey) {
  PlainNote n;
  n.key = 72;
  n.channel.portamento_key = 60;
  n.channel.portamento_time = 100;
  VoiceParams p = n.build();
  EXPECT_EQ(p.sweep_offset, -1536);
  const std::int32_t step = 1536 * 1066 / 100 / 256;
  EXPECT_EQ(p.sweep_step, step);
  EXPECT_EQ(p.sweep_flags, 0x20Au);
  EXPECT_EQ(pitch_offset(p), -1536);
  int ticks = 0;
  while (p.sweep_offset < 0) {
    step_portamento(p);
    ++ticks;
    // The offset moves by the full step until the last tick. After 24 ticks 24 units remain, less
    // than a step, and the 25th tick must land on 0 without overshooting. The ASSERT also ends the
    // loop if the offset stops moving.
    if (p.sweep_offset < 0) { ASSERT_EQ(p.sweep_offset, -1536 + ticks * step); }
  }
  EXPECT_EQ(ticks, (1536 + step - 1) / step);
  // Bit 0x2 marks a rising glide and is cleared on arrival; the falling case below starts with bit
  // 0x4 in its place.
  EXPECT_EQ(p.sweep_flags, 0x208u);

  struct Case {
    const char* name;
    // Besides real keys this takes 255 for portamento switched off and 128 for switched on with no
    // key to glide from. Neither starts a glide.
    std::uint8_t from;
    std::uint32_t time;
    std::int32_t offset;
    std::uint32_t flags;
  } kCases[] = {{"portamento off", 255, 100, 0, 0x208},
                {"on with no previous key", 128, 100, 0, 0x208},
                {"time 0", 60, 0, 0, 0x208},
                {"falling from above", 84, 100, 1536, 0x20C}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PlainNote m;
    m.key = 72;
    m.channel.portamento_key = c.from;
    m.channel.portamento_time = c.time;
    VoiceParams q = m.build();
    EXPECT_EQ(q.sweep_offset, c.offset);
    EXPECT_EQ(q.sweep_flags, c.flags);
    if (c.offset > 0) {
      // A hundred ticks are far more than the 25 needed, so the offset must also stay at 0 once it
      // has arrived.
      for (int t = 0; t < 100; ++t) step_portamento(q);
      EXPECT_EQ(q.sweep_offset, 0);
      EXPECT_EQ(q.sweep_flags, 0x208u);
    }
  }
}

// The range depends on the direction: bend_high, 256 or two semitones, for upward bends and
// bend_low, 128, for downward ones.
TEST(VoiceParams, BendFromTheOneShotOrTheChannel) {
  struct Case {
    const char* name;
    // The channel's bend is centred on 0, the one-shot bend on 8192, with -1 for none. One-shot 0
    // is therefore a full bend down, -8192 * 128 / 8192 = -128.
    std::int32_t bend, next_bend;
    std::uint8_t kind;
    std::int32_t offset;
  } kCases[] = {{"channel bend up", 4096, -1, kToneSampled, 4096 * 256 / 8192},
                {"channel bend down uses the lower range", -8192, -1, kToneSampled, -128},
                {"one-shot bend", 4096, 0, kToneSampled, -128},
                {"one-shot centre", 4096, 8192, kToneSampled, 0},
                {"noise is never bent", 4096, -1, kToneNoise, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PlainNote n;
    n.split.bend_low = 128;
    n.split.bend_high = 256;
    n.channel.bend = c.bend;
    n.channel.next_bend = c.next_bend;
    n.tone.kind = c.kind;
    EXPECT_EQ(n.build().bend_offset, c.offset);
  }
}

// Each follow amount applies per 12 keys from its centre and is cut toward zero, so 11 keys at
// amount 1 change nothing and 12 add 1 to the field. Word 1 holds attack in bits 8 to 14, decay in
// 4 to 7 and sustain level in 0 to 3; word 2 holds sustain rate from bit 6 and release in 0 to 4.
// Clamping each field separately keeps a change from carrying into its neighbours.
TEST(VoiceParams, EnvelopeKeyFollowClampsEachField) {
  struct Case {
    const char* name;
    BankSample sample;
    std::uint8_t key;
    EnvelopeWords words;
  } kCases[] = {
      {"no follow", {.envelope1 = 0x1234, .envelope2 = 0x5678}, 100, {0x1234, 0x5678}},
      {"below twelve changes nothing", {.envelope1 = 0x1234, .attack_follow = 1, .attack_follow_centre = 60}, 71,
       {0x1234, 0}},
      {"attack up one", {.envelope1 = 0x1234, .attack_follow = 1, .attack_follow_centre = 60}, 72, {0x1334, 0}},
      {"attack clamps at 127", {.envelope1 = 0x1234, .attack_follow = 127, .attack_follow_centre = 0}, 127, {0x7F34, 0}},
      {"decay clamps at 0", {.envelope1 = 0x1234, .decay_follow = -127, .decay_follow_centre = 0}, 127, {0x1204, 0}},
      {"sustain level clamps at 15",
       {.envelope1 = 0x123E, .sustain_level_follow = 12, .sustain_level_follow_centre = 60}, 62, {0x123F, 0}},
      {"sustain rate down", {.envelope2 = 0x5678, .sustain_rate_follow = -12, .sustain_rate_follow_centre = 60}, 63,
       {0, 0x5678 - (3 << 6)}},
      {"release clamps at 31", {.envelope2 = 0x001E, .release_follow = 100, .release_follow_centre = 0}, 100,
       {0, 0x001F}},
      {"the sign bit of the word stays", {.envelope1 = 0x8000, .attack_follow = -127, .attack_follow_centre = 0}, 127,
       {0x8000, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(envelope_key_follow(c.sample, c.key), c.words);
  }
}

TEST(Lfo, EachWaveOverOneCycle) {
  // Sixteen steps of 0x1000 from phase 0: the value at each new phase.
  const auto closed = [](std::uint8_t wave, std::int32_t p) -> double {
    switch (wave) {
      case Lfo::RisingSaw: return p / 2 - 16384;
      case Lfo::FallingSaw: return 16383 - p / 2;
      case Lfo::Triangle: return p <= 0x4000 ? p : p < 0xC000 ? 0x8000 - p : p - 0x10000;
      case Lfo::Square: return p < 0x8000 ? -16384 : 16384;
      // Waves 0 and 9 both land here: a number without a shape of its own plays as a sine.
      default: return 16383.5 * std::sin(2 * 3.14159265358979 * p / 65536.0);
    }
  };
  for (const std::uint8_t wave : {0, 1, 2, 3, 4, 9}) {
    SCOPED_TRACE(int(wave));
    Lfo lfo{.phase_step = 0x1000, .state = Lfo::Running, .wave = wave};
    std::uint32_t seed = 1;
    // Counting starts at 1 because step() moves the phase before it takes the value. The 16th step
    // wraps back to phase 0.
    for (std::int32_t k = 1; k <= 16; ++k) {
      const std::int32_t p = (k * 0x1000) & 0xFFFF;
      const std::int16_t out = lfo.step(seed);
      // The sine may differ by up to 12 from the exact curve; the other shapes must match exactly.
      EXPECT_NEAR(out, closed(wave, p), wave == 0 || wave == 9 ? 12 : 0) << "phase " << p;
      EXPECT_EQ(lfo.output, out);
    }
    // None of these waves may draw a random number, as a draw would shift those of other users of
    // the seed.
    EXPECT_EQ(seed, 1u);
  }
}

TEST(Lfo, RandomWaveChangesOnlyOnAWrap) {
  Lfo lfo{.phase = 0x8000, .phase_step = 0x4000, .state = Lfo::Running, .wave = Lfo::Random};
  std::uint32_t seed = 0x2CEE9D7;
  EXPECT_EQ(lfo.step(seed), 0);  // 0xC000: no wrap yet
  EXPECT_EQ(seed, 0x2CEE9D7u);
  const std::int16_t drawn = lfo.step(seed);  // wraps to 0
  EXPECT_EQ(seed, 0xB0A342C4u);
  // The shift keeps the top 14 bits with their sign, so drawn values lie between -8192 and 8191.
  EXPECT_EQ(drawn, static_cast<std::int32_t>(0xB0A342C4u) >> 18);
  // Phases 0x4000, 0x8000 and 0xC000 hold the drawn value; the fourth step wraps again and draws a
  // new one.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(lfo.step(seed), drawn);
  EXPECT_NE(lfo.step(seed), drawn);
  EXPECT_EQ(seed, 0x5B7355ADu);
}

// With the phase standing still in the square's high half, the raw wave is a steady 16384, so the
// outputs show the gain alone.
TEST(Lfo, DelayAndFadeInAtKeyOn) {
  PlainNote n;
  n.program.pitch_lfo_wave = Lfo::Square;
  n.program.pitch_lfo_start_phase = 0x80;  // the high half of the square
  n.program.pitch_lfo_cycle = 2;           // no movement at all
  n.sample.lfo_attribute = 0x01;
  n.sample.pitch_lfo_delay = 10;  // 2 ticks
  n.sample.pitch_lfo_fade = 17;   // 4 ticks: 0x4000 a tick
  VoiceParams p = n.build();
  EXPECT_EQ(p.pitch_lfo.state, Lfo::Delay);
  EXPECT_EQ(p.pitch_lfo.counter, 2u);
  EXPECT_EQ(p.pitch_lfo.phase_step, 0u);
  EXPECT_EQ(p.pitch_lfo.fade_step, 0x4000);
  std::uint32_t seed = 0;
  // Three ticks of 0 come first, then the gain rises by a quarter a tick, 4096 each time, until
  // the LFO runs at full level.
  const std::int16_t want[] = {0, 0, 0, 4096, 8192, 12288, 16384, 16384};
  for (std::size_t t = 0; t < std::size(want); ++t) EXPECT_EQ(p.pitch_lfo.step(seed), want[t]) << "tick " << t;
  EXPECT_EQ(p.pitch_lfo.state, Lfo::Running);
}

// From Idle, a delay is counted first, then a fade-in, and without either the LFO runs at once. A
// sounding LFO goes the other way, through the delay and a fade-out to Stopped. From Delay,
// AfterKeyOff or FadeOut the key-off stops it directly.
TEST(Lfo, KeyOffTransitionsFromEveryState) {
  struct Case {
    std::uint8_t from;
    std::uint32_t delay;
    std::int32_t fade;
    std::uint8_t to;
    std::uint32_t counter;
    std::int32_t gain;
  } kCases[] = {
      {Lfo::Idle, 5, 0, Lfo::Delay, 5, 77},       {Lfo::Idle, 0, 100, Lfo::FadeIn, 0, 0},
      {Lfo::Idle, 0, 0, Lfo::Running, 0, 77},     {Lfo::Delay, 5, 100, Lfo::Stopped, 0, 77},
      {Lfo::FadeIn, 5, 100, Lfo::AfterKeyOff, 5, 77}, {Lfo::Running, 0, 100, Lfo::FadeOut, 0, 0x10000},
      {Lfo::Running, 0, 0, Lfo::Stopped, 0, 77},  {Lfo::AfterKeyOff, 5, 100, Lfo::Stopped, 0, 77},
      {Lfo::FadeOut, 5, 100, Lfo::Stopped, 0, 77}, {Lfo::Stopped, 5, 100, Lfo::Stopped, 0, 77},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "from " << int(c.from) << " delay " << c.delay << " fade " << c.fade);
    // Gain 77 is a marker: where it survives, key_off() did not touch the gain. A fade-in resets
    // it to 0 and a fade-out to 0x10000, which is full.
    Lfo lfo{.delay_ticks = c.delay, .gain = 77, .fade_step = c.fade, .state = c.from, .key_off_toggle = true};
    lfo.key_off();
    EXPECT_EQ(lfo.state, c.to);
    EXPECT_EQ(lfo.counter, c.counter);
    EXPECT_EQ(lfo.gain, c.gain);
    Lfo untouched{.delay_ticks = c.delay, .gain = 77, .fade_step = c.fade, .state = c.from};
    untouched.key_off();
    EXPECT_EQ(untouched.state, c.from) << "without the toggle nothing changes";
  }
  // Counting after key-off, then fading out over the fade time.
  Lfo lfo{.delay_ticks = 2, .fade_step = 0x8000, .phase = 0x8000, .state = Lfo::Running, .wave = Lfo::Square,
          .key_off_toggle = true};
  lfo.key_off();
  std::uint32_t seed = 0;
  // Three ticks stay at full level, then the gain loses 0x8000 of 0x10000 a tick, giving 8192 and
  // 0.
  const std::int16_t want[] = {16384, 16384, 16384, 8192, 0, 0};
  for (std::size_t t = 0; t < std::size(want); ++t) EXPECT_EQ(lfo.step(seed), want[t]) << "tick " << t;
  EXPECT_EQ(lfo.state, Lfo::Stopped);
}

// The low four bits of the attribute belong to the pitch LFO and the high four to the amplitude
// one. Each LFO that is set up takes one draw, even if it stays Idle until key-off; an extra or
// missing draw would change the phases of later notes.
TEST(VoiceParams, LfoSetUpDrawsFromTheSharedSeed) {
  struct Case {
    const char* name;
    std::uint8_t pitch_wave, amp_wave, attribute;
    int draws;
    std::uint8_t pitch_state, amp_state;
  } kCases[] = {
      {"no LFO", 1, 1, 0x00, 0, Lfo::Idle, Lfo::Idle},
      {"wave byte 0 leaves it idle", 0, 0, 0x11, 0, Lfo::Idle, Lfo::Idle},
      {"pitch at key-on", 1, 0, 0x01, 1, Lfo::Running, Lfo::Idle},
      {"both, the amplitude one waiting for key-off", 1, 4, 0x21, 2, Lfo::Running, Lfo::Idle},
      {"wave byte 7 is not set up", 7, 6, 0x44, 1, Lfo::Idle, Lfo::Running},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PlainNote n;
    n.program.pitch_lfo_wave = c.pitch_wave;
    n.program.amp_lfo_wave = c.amp_wave;
    n.sample.lfo_attribute = c.attribute;
    std::uint32_t want = n.seed;
    // Replays the expected number of draws on a copy of the starting seed, which pins their count
    // without pinning any drawn value.
    for (int d = 0; d < c.draws; ++d) advance_seed(want);
    const VoiceParams p = n.build();
    EXPECT_EQ(n.seed, want);
    EXPECT_EQ(p.pitch_lfo.state, c.pitch_state);
    EXPECT_EQ(p.amp_lfo.state, c.amp_state);
  }
  // The phase: start phase 0x10 with random 0x80 and the first draw from 0x2CEE9D7,
  // whose top half is -20317: 4096 - 10158, brought into range.
  PlainNote n;
  n.program.pitch_lfo_wave = 1;
  n.program.pitch_lfo_start_phase = 0x10;
  n.program.pitch_lfo_phase_random = 0x80;
  n.sample.lfo_attribute = 0x01;
  // The phase is a 16-bit place in the cycle, so -6062 wraps to 65536 - 6062 = 59474.
  EXPECT_EQ(n.build().pitch_lfo.phase, 0x10000u - 6062);
}

TEST(VoiceParams, ConstantLfoWithACycleOfTwoMilliseconds) {
  for (const std::uint16_t cycle : {0, 1, 2}) {
    SCOPED_TRACE(cycle);
    PlainNote n;
    n.program.pitch_lfo_wave = Lfo::RisingSaw;
    n.program.pitch_lfo_start_phase = 0x40;
    n.program.pitch_lfo_cycle = cycle;
    n.sample.lfo_attribute = 0x01;
    VoiceParams p = n.build();
    std::uint32_t seed = 0;
    // Start phase 0x40 is 0x4000 in the cycle, where the rising saw gives 0x4000 / 2 - 16384 =
    // -8192. A cycle of 2 ms or less must hold it there.
    for (int t = 0; t < 20; ++t) ASSERT_EQ(p.pitch_lfo.step(seed), -8192);
  }
}

TEST(VoiceParams, DepthsFromVelocityKeyAndControllers) {
  PlainNote n;
  n.program.pitch_lfo_depth_positive = 1000;
  n.program.pitch_lfo_depth_negative = -32000;
  n.program.midi_pitch_depth_positive = 256;
  n.program.midi_pitch_depth_negative = -32768;
  n.program.amp_lfo_depth_positive = 100;
  n.program.midi_amp_depth_positive = 127;
  n.split.key_follow_pitch_lfo = 12;
  n.split.key_follow_pitch_lfo_centre = 48;  // +12 for key 60
  n.sample.velocity_follow_pitch_lfo = 127;
  n.sample.velocity_follow_pitch_lfo_centre = 1;  // curve 0 at 127: +127
  // Half modulation adds half the program's MIDI depth, 256 / 2 = 128. On the negative side -31861
  // - 16384 passes the 16-bit limit and stops at -32768. Full breath adds 127 to 100, which stops
  // at 127.
  n.channel.modulation = 64;
  n.channel.breath = 128;
  const VoiceParams p = n.build();
  EXPECT_EQ(p.base_pitch_depth_positive, 1000 + 12 + 127);
  EXPECT_EQ(p.base_pitch_depth_negative, -32000 + 12 + 127);
  EXPECT_EQ(p.pitch_depth_positive, 1139 + 128);
  EXPECT_EQ(p.pitch_depth_negative, -32768);  // clamped
  EXPECT_EQ(p.base_amp_depth_positive, 100);
  EXPECT_EQ(p.amp_depth_positive, 127);  // clamped
}

TEST(VoiceParams, ChannelControllersReachAVoice) {
  auto bank = std::make_shared<SceiBank>();
  // These depths are set in the bank's program and not in the note's, so the breath and modulation
  // results below show that updates read the bank.
  bank->programs.push_back(BankProgram{.midi_pitch_depth_positive = 1000, .midi_amp_depth_positive = 100});
  PlainNote n;
  n.split.bend_high = 200;
  VoiceParams p =
      build_voice_params(bank, 0, n.program, n.split, n.set, n.sample, n.tone, n.key, n.velocity, n.channel, false, n.seed);
  std::weak_ptr<const SceiBank> watch = bank;
  bank.reset();
  EXPECT_FALSE(watch.expired()) << "the voice keeps its bank";

  HsynChannel ch;
  ch.pan = -63;
  update_channel_voice(p, ch, "pan", false);
  EXPECT_EQ(p.right_factor, 0);
  ch.bend = 8191;
  update_channel_voice(p, ch, "bend", false);
  EXPECT_EQ(p.bend_offset, 8191 * 200 / 8192);
  ch.volume = 64;
  update_channel_voice(p, ch, "volume", false);
  // The product is formed before the shift, with expression still at its full 128: 15877 * 128 *
  // 64 >> 14 = 7938. Settings stay in `ch`, so the expression check that follows includes this
  // volume.
  EXPECT_EQ(p.voice_volume, 15877 * 128 * 64 >> 14);
  ch.expression = 32;
  update_channel_voice(p, ch, "expression", false);
  EXPECT_EQ(p.voice_volume, 15877 * 32 * 64 >> 14);
  ch.breath = 128;
  update_channel_voice(p, ch, "breath", false);
  EXPECT_EQ(p.amp_depth_positive, 100);
  ch.modulation = 64;
  update_channel_voice(p, ch, "modulation", false);
  EXPECT_EQ(p.pitch_depth_positive, 500);
  const VoiceParams before = p;
  // A controller name that affects none of these values must leave the voice's volume and pan as
  // they were.
  update_channel_voice(p, ch, "sustain", false);
  EXPECT_EQ(p.voice_volume, before.voice_volume);
  EXPECT_EQ(p.left_factor, before.left_factor);
}

}  // namespace
}  // namespace tovel::audio
