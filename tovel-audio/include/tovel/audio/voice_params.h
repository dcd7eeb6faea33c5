#pragma once
// The synthesizer's note arithmetic: what a voice fixes at note-on (tone, LFOs, depths,
// note volume, pan, portamento, bend), the pitch register value, the velocity curves, the
// LFO steps, the volume pair and the envelope key follow. Integers only; every register
// value is clamped to its width.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "tovel/data/scei.h"

namespace tovel::audio {

// 32768 x 2^(i/12), 32768 x 2^(i/1536) and 32767 x sin(pi k/100), rounded down (toward
// zero for the sine). Committed as numbers: computing them at start-up would leave
// their exact boundaries to the platform's pow and sin.
extern const std::array<std::uint16_t, 12> kSemi;
extern const std::array<std::uint16_t, 128> kFine;
extern const std::array<std::int16_t, 100> kSine;

// Milliseconds of the bank and the channel in synthesizer ticks of 1066/256 ms.
std::uint32_t ms_to_ticks(std::uint32_t ms);

// The seed step shared by the LFO phases and the random wave.
inline std::uint32_t advance_seed(std::uint32_t& seed) { return seed = seed * 1103515245u + 12345u; }

struct Lfo {
  enum State : std::uint8_t { Idle, Delay, FadeIn, Running, AfterKeyOff, FadeOut, Stopped };
  enum Wave : std::uint8_t { Sine, RisingSaw, FallingSaw, Triangle, Square, Random };

  std::int16_t output = 0;
  std::uint32_t counter = 0;  // ticks; compared in its low 16 bits
  std::uint32_t delay_ticks = 0;
  std::int32_t gain = 0;  // 0 to 0x10000
  std::int32_t fade_step = 0;
  std::uint32_t phase = 0;  // 0 to 0xFFFF
  std::uint32_t phase_step = 0;
  std::uint8_t state = Idle;
  std::uint8_t wave = Sine;  // values above 5 play as sine
  bool key_off_toggle = false;

  // One tick; the random wave draws from the synthesizer's shared seed.
  std::int16_t step(std::uint32_t& seed);
  // What a note's release does to an LFO marked to toggle there: one waiting for the
  // release starts, one running counts its delay once more and fades out or stops.
  void key_off();

  bool operator==(const Lfo&) const = default;
};

// A synthesizer channel's controllers, copied at note-on.
struct HsynChannel {
  bool program_set = false;
  std::uint8_t program = 0;
  std::uint32_t portamento_time = 0;  // ms
  std::int32_t bend = 0;              // -8192 to 8191
  std::int32_t next_bend = -1;        // one-shot, 0 to 16383 (8192 centre); -1 none
  std::int32_t volume = 128, expression = 128, breath = 0, modulation = 0;  // 0 to 128
  std::uint8_t next_expression = 255;  // one-shot; 255 none
  std::uint8_t next_pan = 255;         // one-shot, raw 0 to 127; bit 7 set none
  std::int32_t pan = 0;                // offset, -63 to 63
  std::uint8_t sustain = 0;
  std::uint8_t portamento_key = 255;  // 255 off, 128 on with no previous key
};

// What sounds: a stretch of sample body, or the noise generator.
struct VoiceTone {
  std::uint32_t offset = 0;  // bytes from the bank body's start
  std::uint16_t sample_rate = 0;
  std::uint8_t kind = 0;  // kToneNoise marks noise
};
inline constexpr std::uint8_t kToneSampled = 0, kToneNoise = 1;

// Sweep flags.
inline constexpr std::uint32_t kSweepAlways = 0x208, kSweepRising = 0x2, kSweepFalling = 0x4;

struct VoiceParams {
  struct PitchCache {
    bool valid = false;
    std::int32_t offset = 0;
  } pitch_cache;
  struct VolumeCache {
    bool valid = false;
    std::uint16_t left = 0, right = 0;
  } volume_cache;
  Lfo pitch_lfo, amp_lfo;
  VoiceTone tone;
  std::shared_ptr<const SceiBank> bank;  // keeps the voice's bank alive
  std::size_t program_index = 0;
  std::uint8_t key = 0;
  std::int32_t base_pitch_depth_positive = 0, base_pitch_depth_negative = 0;
  std::int32_t base_amp_depth_positive = 0, base_amp_depth_negative = 0;
  std::int32_t pitch_depth_positive = 0, pitch_depth_negative = 0;  // i16 range
  std::int32_t amp_depth_positive = 0, amp_depth_negative = 0;      // i8 range
  std::uint32_t note_volume = 0;
  std::int32_t base_pan = 0;  // 0..127, or -128..127 in surround mode
  std::uint8_t phase = 1;     // 1 normal, 0 inverted
  bool surround = false;
  std::int32_t left_factor = 128, right_factor = 128;
  std::int32_t expression_used = 128;
  std::uint16_t voice_volume = 0;
  std::int32_t sweep_offset = 0, sweep_step = 0, bend_offset = 0;  // 1/128 semitone
  SplitBlock split;
  BankSample sample;
  std::uint32_t sweep_flags = kSweepAlways;
  std::uint8_t group = 0;
  std::uint8_t spu_attribute = 0;
};

// A note's whole set-up. Advances `lfo_seed` once for each LFO it sets up.
VoiceParams build_voice_params(std::shared_ptr<const SceiBank> bank, std::size_t program_index,
                               const BankProgram& program, const SplitBlock& split, const SampleSet& set,
                               const BankSample& sample, const VoiceTone& tone, std::uint8_t key,
                               std::uint8_t velocity, const HsynChannel& channel, bool mono, std::uint32_t& lfo_seed);

// The program a voice was started from, in the bank it keeps.
const BankProgram& program_of(const VoiceParams& p);

// The pitch register value (0 to 0x3FFF) of a key, `offset` in 1/128 semitone.
std::uint16_t voice_pitch(const BankProgram& program, const SplitBlock& split, const BankSample& sample,
                          std::uint16_t sample_rate, std::int32_t key, std::int32_t offset);

// A velocity or key follow: the curve's value at `x` around `centre`, scaled by `depth`.
std::int32_t velocity_curve(std::int32_t x, std::int8_t depth, std::uint8_t centre, std::uint8_t curve);

// The note's loudness from velocity by the sample set's curve byte (1 to 128).
std::int32_t velocity_level(std::int32_t velocity, std::uint8_t curve);

// The pan factors of a voice (and, in surround mode, its phase) for a channel offset.
void apply_pan(VoiceParams& p, std::int32_t channel_offset, bool mono);

// The effective LFO depths after the channel's modulation and breath.
void apply_modulation(VoiceParams& p, const BankProgram& program, std::int32_t modulation);
void apply_breath(VoiceParams& p, const BankProgram& program, std::int32_t breath);

// The pitch offset on a tick: sweep, bend and the pitch LFO's last output.
std::int32_t pitch_offset(const VoiceParams& p);

// One tick of the portamento sweep toward 0.
void step_portamento(VoiceParams& p);

// The two volume registers to write, already inverted for an inverted phase, or none
// when they equal the cached pair.
struct VolumeRegisters {
  std::uint16_t left = 0, right = 0;
};
std::optional<VolumeRegisters> volume_pair(VoiceParams& p, std::int32_t port_volume);

// The envelope words with the sample's key follows applied.
struct EnvelopeWords {
  std::uint16_t adsr1 = 0, adsr2 = 0;
  bool operator==(const EnvelopeWords&) const = default;
};
EnvelopeWords envelope_key_follow(const BankSample& sample, std::uint8_t key);

// A changed channel controller as it reaches one voice of the channel ("pan", "bend",
// "volume", "breath", "modulation", "expression"; other names change nothing).
void update_channel_voice(VoiceParams& p, const HsynChannel& channel, std::string_view controller, bool mono);

}  // namespace tovel::audio
