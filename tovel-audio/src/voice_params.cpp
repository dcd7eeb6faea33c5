/*
 * Works out in integer arithmetic what an SPU voice needs for one note: pitch, left and right
 * volume, envelope words and LFO movement. build_voice_params combines the bank's records with
 * key, velocity and channel state once, at the start of the note. After that Lfo::step and
 * step_portamento move the running values, and pitch_offset and volume_pair turn them into
 * results. update_channel_voice recomputes one part when a controller changes, starting from base
 * values stored in VoiceParams. The random seed is passed by reference through LFO set-up and
 * stepping, so the order of those calls affects the values drawn.
 */
#include "tovel/audio/voice_params.h"

#include <algorithm>
#include <cstdlib>

#include "tovel/data/fatal.h"

namespace tovel::audio {
namespace {

// C++ division truncates toward zero, which would break pitch below a semitone or octave edge: -1
// / 128 is 0, but here it gives -1, and floor_mod(-1, 128) gives 127.
std::int32_t floor_div(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
std::int32_t floor_mod(std::int32_t a, std::int32_t b) { return a - floor_div(a, b) * b; }

// A follow by key: (key - centre) x depth kept to 16 bits, in twelfths.
std::int32_t key_follow(std::int32_t key, std::uint8_t centre, std::int8_t depth) {
  // Key 72 with centre 60 and depth 24 gives 288 / 12 = 24. The division truncates, so products
  // from -11 to 11 give no change.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((key - centre) * depth)) / 12;
}

struct LfoSource {
  std::uint8_t wave, start_phase, phase_random;
  std::uint16_t cycle, delay, fade;
  unsigned attribute;  // the three bits of this LFO, shifted down
};

// An LFO with no attribute bits, or with a wave outside 1 to 6, is returned in its default state
// and takes nothing from the seed.
Lfo build_lfo(const LfoSource& s, std::uint32_t& seed) {
  Lfo lfo;
  if ((s.attribute & 7) == 0 || s.wave < 1 || s.wave > 6) return lfo;
  // The gain added per tick, with 0x10000 as full. The test against 2 also prevents a division by
  // zero, since ms_to_ticks gives 0 for 2 ms and 1 for 3 ms; the cycle below has the same guard.
  lfo.fade_step = s.fade > 2 ? static_cast<std::int32_t>(0x10000u / ms_to_ticks(s.fade)) : 0;
  lfo.delay_ticks = ms_to_ticks(s.delay);
  const std::int64_t r = static_cast<std::int32_t>(advance_seed(seed)) >> 16;
  // r is a signed 16-bit value, so the random part can be negative: start 0, phase_random 128 and
  // r = -32768 give -16384, which wraps to 49152. The offset stays within half a cycle, so one
  // correction each way is enough.
  std::int64_t phase = std::int64_t{s.start_phase} * 256 + (r * s.phase_random * 256) / 65536;
  if (phase < 0) phase += 0x10000;
  if (phase > 0xFFFF) phase -= 0x10000;
  lfo.phase = static_cast<std::uint32_t>(phase);
  lfo.phase_step = s.cycle >= 3 ? 0x10000u / ms_to_ticks(s.cycle) : 0;
  lfo.key_off_toggle = (s.attribute & 6) != 0;
  // Bits 0 and 2 start the LFO with the note. With bit 1 alone it is set up but not started, and
  // key_off sets it going.
  if (s.attribute & 5) {
    if (s.delay > 2) {
      lfo.state = Lfo::Delay;
      lfo.counter = lfo.delay_ticks;
    } else {
      lfo.state = lfo.fade_step == 0 ? Lfo::Running : Lfo::FadeIn;
      lfo.gain = 0;
    }
  }
  lfo.wave = s.wave;
  lfo.output = 0;
  return lfo;
}

// The cross-fade of one range (velocity or key) at x: a ramp up from the low edge to
// the cross-fade point and down from it to the high edge, in 1/65536.
struct Ramp {
  std::uint32_t num, den;
};
// Bit 7 of an edge switches its ramp on and the low seven bits are the position. With low at 40,
// point 60 and x = 50 the result is 11/21; at the point itself the ratio is 1. No value means the
// level is left alone. x must lie between the edges, because the numerators are unsigned distances
// from them.
std::optional<Ramp> crossfade(std::uint32_t x, std::uint8_t low, std::uint8_t point, std::uint8_t high) {
  if (x < point) {
    if (!(low & 0x80)) return std::nullopt;
    const std::uint32_t o = low & 0x7F;
    if (o == point || point - o + 1 == 0) return std::nullopt;
    return Ramp{x - o + 1, point - o + 1};
  }
  if (!(high & 0x80)) return std::nullopt;
  const std::uint32_t o = high & 0x7F;
  if (o == point || o + 1 - point == 0) return std::nullopt;
  return Ramp{o + 1 - x, o + 1 - point};
}

std::int32_t clamp_depth16(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }
std::int32_t clamp_depth8(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -128, 127)); }

std::int32_t pan_offset(const HsynChannel& c) {
  // Bit 7 set in next_pan means no one-shot pan is waiting. Otherwise 64 is the centre, so 64
  // gives 0 and 96 gives 32.
  const std::int32_t q = (c.next_pan & 0x80) ? c.pan : c.next_pan - 64;
  return std::clamp(q, -63, 63);
}

// The two directions have separate ranges, and the result is in 1/128 semitones: b = 4096 with
// bend_high 256 gives 128, one semitone up.
std::int32_t bend_offset(std::int32_t b, const SplitBlock& split) {
  return b * (b < 0 ? split.bend_low : split.bend_high) / 8192;
}

// Expression and channel volume are each fractions of 128, hence the shift by 14: a note volume of
// 1000 with both at 127 gives 984.
std::uint16_t voice_volume(const VoiceParams& p, std::int32_t channel_volume) {
  return static_cast<std::uint16_t>((p.note_volume * static_cast<std::uint32_t>(p.expression_used) *
                                     static_cast<std::uint32_t>(channel_volume)) >> 14);
}

}  // namespace

// Ends in fatal if the bank is missing, the index is out of range or the slot is empty. The
// reference points into the bank, so it lasts only while a shared_ptr keeps that bank alive.
const BankProgram& program_of(const VoiceParams& p) {
  if (!p.bank || p.program_index >= p.bank->programs.size() || !p.bank->programs[p.program_index])
    fatal("a voice's program");
  return *p.bank->programs[p.program_index];
}

// About 240 ticks a second, rounded close to the nearest tick: 1000 ms gives 240. The 64-bit
// product is needed because the factor alone nearly fills 32 bits.
std::uint32_t ms_to_ticks(std::uint32_t ms) {
  return static_cast<std::uint32_t>((std::uint64_t{ms} * 1031436800u + 2143454600u) >> 32);
}

// Advances the LFO by one tick and returns its new output. Idle, stopped and delayed LFOs return 0
// and their phase stands still.
std::int16_t Lfo::step(std::uint32_t& seed) {
  if (state == Idle || state >= Stopped) {
    output = 0;
    return 0;
  }
  if (state == Delay) {
    const std::uint16_t before = static_cast<std::uint16_t>(counter);
    counter -= 1;
    // The counter is tested before the decrement, so a delay of 1 lasts one tick; the tick that
    // ends the delay is still silent.
    if (before == 1) {
      state = fade_step != 0 ? FadeIn : Running;
      if (fade_step != 0) gain = 0;
    }
    output = 0;
    return 0;
  }

  phase += phase_step;
  const bool wrapped = phase >= 0x10000;
  if (wrapped) phase -= 0x10000;
  const std::int32_t p = static_cast<std::int32_t>(phase);
  std::int32_t w = 0;
  switch (wave) {
    // Phase covers one cycle in 0x10000 steps. The saws, triangle and square swing about 16384
    // each way, the full scale that pitch_offset and volume_pair divide by.
    case RisingSaw: w = p / 2 - 16384; break;
    case FallingSaw: w = 16383 - p / 2; break;
    case Triangle: w = p <= 0x4000 ? p : p < 0xC000 ? 0x8000 - p : p - 0x10000; break;
    case Square: w = p < 0x8000 ? -16384 : 16384; break;
    case Random:
      // A new value is drawn only when the cycle wraps. The shift keeps 14 signed bits, so draws
      // lie between -8192 and 8191.
      w = wrapped ? static_cast<std::int32_t>(advance_seed(seed)) >> 18 : output;
      break;
    default: {
      // The table holds half a cycle in 100 entries; the other half is its negative. A phase of
      // 0x4000 scales to index 50, and index 199 interpolates toward 0 so the cycle closes.
      const auto table = [](std::int32_t n) -> std::int32_t { return n < 100 ? kSine[n] : -kSine[n - 100]; };
      const std::int32_t scaled = p * 200;
      const std::int32_t i = scaled >> 16, j = i + 1 == 200 ? 0 : i + 1;
      const std::int32_t fr = scaled & 0xFFF8;
      w = (table(i) + (((table(j) - table(i)) * fr) >> 16)) / 2;
      break;
    }
  }

  std::int32_t out = w;
  switch (state) {
    case FadeIn:
      // The output uses the gain before it is raised, so the first tick of a fade-in is 0.
      out = static_cast<std::int32_t>(std::int64_t{w} * gain / 65536);
      gain += fade_step;
      if (gain > 0xFFFF) state = Running;
      break;
    case AfterKeyOff:
      // The wave keeps its full level during this delay; only when the counter runs out does it
      // fade or stop.
      counter -= 1;
      if ((counter & 0xFFFF) == 0) {
        if (fade_step != 0) {
          state = FadeOut;
          gain = 0x10000;
        } else {
          state = Stopped;
        }
      }
      break;
    case FadeOut:
      out = static_cast<std::int32_t>(std::int64_t{w} * gain / 65536);
      gain -= fade_step;
      if (gain <= 0) state = Stopped;
      break;
    default: break;
  }
  output = static_cast<std::int16_t>(out);
  return output;
}

// With the toggle set, a key-off reverses the LFO: a sounding one ends and an idle one begins,
// both using the same delay and fade. One that is still in its delay, or already ending, stops at
// once.
void Lfo::key_off() {
  if (!key_off_toggle) return;
  switch (state) {
    case FadeIn:
    case Running:
      if (delay_ticks != 0) {
        state = AfterKeyOff;
        counter = delay_ticks;
      } else if (fade_step != 0) {
        state = FadeOut;
        gain = 0x10000;
      } else {
        state = Stopped;
      }
      break;
    case Idle:
      if (delay_ticks != 0) {
        state = Delay;
        counter = delay_ticks;
      } else if (fade_step != 0) {
        state = FadeIn;
        gain = 0;
      } else {
        state = Running;
      }
      break;
    default: state = Stopped; break;
  }
}

// Returns an offset that is 0 at the centre for curves 0 to 9, scaled by depth. Curve 0 with x =
// 127, centre 64 and depth 64 gives 63 * 65536 / 126 = 32768, then 32. Curve numbers above 10 are
// treated as 0.
std::int32_t velocity_curve(std::int32_t x, std::int8_t depth, std::uint8_t centre, std::uint8_t curve) {
  std::uint8_t t = curve & 0xF;
  if (t > 10) t = 0;
  const std::int64_t c = centre;
  // Maps 1 to 127 onto 0 to 32768. x must be at least 1, because the division is unsigned and a
  // negative numerator would become huge.
  const std::int64_t h = static_cast<std::uint32_t>(x * 32768 - 32768) / 126u;
  const std::int64_t o = (c * 32768 - 32768) / 126;
  const std::int64_t dx = x - c;
  const auto sq = [](std::int64_t v) { return v * v / 16384; };
  std::int64_t value = 0;
  switch (t) {
    case 0: value = dx * 65536 / 126; break;
    case 1: value = -dx * 65536 / 126; break;
    case 2: value = (h - o) * (h + o) / 16384; break;
    case 3: value = sq(o) - sq(h); break;
    case 4: value = sq(65536 - o) - sq(65536 - h); break;
    case 5: value = sq(65536 - h) - sq(65536 - o); break;
    case 6:
    case 7: {
      if (dx == 0) break;
      // Each side is scaled by its own width, so both ends reach full value even with an
      // off-centre centre. A centre at the very end has width 0 and must leave before the
      // division.
      const std::int64_t d = dx > 0 ? 127 - c : c - 1;
      if (d == 0) break;
      value = (t == 6 ? dx : -dx) * 65536 / d;
      break;
    }
    case 8:
    case 9: {
      if (dx == 0) break;
      if (dx < 0 && c == 1) break;
      const std::int64_t q = dx > 0 ? dx * 32768 / (127 - c) : dx * 32768 / (c - 1);
      // Curve 8 starts flat at the centre and curve 9 starts steep: halfway up, q = 16384 gives
      // 16384 on curve 8 and 49152 on curve 9.
      if (t == 8)
        value = dx > 0 ? sq(q) : -sq(q);
      else
        value = dx > 0 ? 65536 - sq(32768 - q) : sq(q + 32768) - 65536;
      break;
    }
    case 10: value = x; break;
  }
  return static_cast<std::int32_t>(static_cast<std::int32_t>(value) * std::int64_t{depth} / 65536);
}

// For velocities 1 to 127 the result also stays in 1 to 127. The limits at 12 and 116 cover the
// ends where the square divided by 127 falls to 0: 11 * 11 / 127 is 0, while 12 * 12 / 127 is 1.
std::int32_t velocity_level(std::int32_t v, std::uint8_t curve) {
  std::uint8_t c = curve & 0xF;
  if (c > 10) c = 0;
  switch (c) {
    case 1: case 7: return 128 - v;
    case 2: case 8: return v < 12 ? 1 : v * v / 127;
    case 3: case 9: return v < 12 ? 127 : 128 - v * v / 127;
    case 4: return v > 116 ? 127 : 128 - (128 - v) * (128 - v) / 127;
    case 5: return v > 116 ? 1 : (128 - v) * (128 - v) / 127;
    default: return v;
  }
}

// Adds the transposes in semitones and the detunes in 1/128 semitones, looks up the ratio within
// the octave, then scales for octave and sample rate.
std::uint16_t voice_pitch(const BankProgram& program, const SplitBlock& split, const BankSample& sample,
                          std::uint16_t sample_rate, std::int32_t key, std::int32_t offset) {
  std::int32_t fine = offset + program.detune + sample.detune + split.detune;
  std::int32_t semis = key + program.transpose + split.transpose;
  // The fine part must not be negative, since it indexes kFine: -1 becomes 127 with one semitone
  // less. Positive excess is carried by the division below.
  if (fine < 0) {
    semis += floor_div(fine, 128);
    fine = floor_mod(fine, 128);
  }
  const std::int32_t z = semis + fine / 128 - sample.base_note;
  const std::int32_t f = fine % 128;
  // At the base note z is 0 and octave is -2, so the table product is shifted down by two; two
  // octaves up it is used unshifted.
  const std::int32_t octave = floor_div(z, 12) - 2;
  const std::int32_t s = floor_mod(z, 12);
  std::uint64_t r = (std::uint64_t{kFine[static_cast<std::size_t>(f)]} * kSemi[static_cast<std::size_t>(s)]) >> 16;
  if (octave < 0) {
    // Rounded shifts downward only; upward the value is left as it is and capped below.
    const std::int64_t down = -std::int64_t{octave};
    // The added half makes the shift round to nearest. Very low notes give 0 directly, which keeps
    // the shift count within the 64-bit width.
    r = down >= 40 ? 0 : (r + (std::uint64_t{1} << (down - 1))) >> down;
  }
  // The constant makes 48000 Hz come out as 65536, so the final shift by 16 leaves r unchanged;
  // 24000 Hz gives 32768 and half the pitch.
  const std::uint32_t rate_factor = static_cast<std::uint32_t>((std::uint64_t{sample_rate} * 0x57619F10000ull) >> 42);
  const std::uint32_t product = rate_factor * static_cast<std::uint32_t>(r & 0xFFFF);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(product >> 16, 0x3FFF));
}

// Sets the side factors, with 128 as full. Position 64 is the centre with both sides full; moving
// away lowers only the far side, so 96 gives left 62 and right 128. Mono returns early and leaves
// the phase as it was.
void apply_pan(VoiceParams& p, std::int32_t q, bool mono) {
  if (mono) {
    p.left_factor = p.right_factor = 128;
    return;
  }
  std::int32_t z;
  if (!p.surround) {
    z = p.base_pan + q;
  } else {
    // Behind the listener the phase inverts; a position pushed past either side comes
    // back mirrored with the phase flipped.
    p.phase = p.base_pan >= 0 ? 1 : 0;
    z = std::abs(p.base_pan) + q;
    if (z < 0) {
      z = -z;
      p.phase ^= 1;
    }
    if (z > 127) {
      z = 256 - z;
      p.phase ^= 1;
    }
  }
  if (z > 64) {
    p.left_factor = z < 127 ? (127 - z) * 128 / 63 : 0;
    p.right_factor = 128;
  } else if (z == 64) {
    p.left_factor = p.right_factor = 128;
  } else {
    p.left_factor = 128;
    p.right_factor = z > 1 ? (z * 128 - 128) / 63 : 0;
  }
}

// Starts from the base depths each time, so repeated controller changes don't add up. A modulation
// of 64 with a program depth of 200 adds 100 before the clamp.
void apply_modulation(VoiceParams& p, const BankProgram& program, std::int32_t modulation) {
  p.pitch_depth_positive = clamp_depth16(p.base_pitch_depth_positive + modulation * program.midi_pitch_depth_positive / 128);
  p.pitch_depth_negative = clamp_depth16(p.base_pitch_depth_negative + modulation * program.midi_pitch_depth_negative / 128);
}

void apply_breath(VoiceParams& p, const BankProgram& program, std::int32_t breath) {
  p.amp_depth_positive = clamp_depth8(p.base_amp_depth_positive + breath * program.midi_amp_depth_positive / 128);
  p.amp_depth_negative = clamp_depth8(p.base_amp_depth_negative + breath * program.midi_amp_depth_negative / 128);
}

VoiceParams build_voice_params(std::shared_ptr<const SceiBank> bank, std::size_t program_index,
                               const BankProgram& program, const SplitBlock& split, const SampleSet& set,
                               const BankSample& sample, const VoiceTone& tone, std::uint8_t key,
                               std::uint8_t velocity, const HsynChannel& channel, bool mono, std::uint32_t& lfo_seed) {
  VoiceParams p;
  // 1-2. The LFOs, pitch first: each one set up draws from the seed once.
  p.pitch_lfo = build_lfo({program.pitch_lfo_wave, program.pitch_lfo_start_phase, program.pitch_lfo_phase_random,
                           program.pitch_lfo_cycle, sample.pitch_lfo_delay, sample.pitch_lfo_fade,
                           sample.lfo_attribute & 7u},
                          lfo_seed);
  p.amp_lfo = build_lfo({program.amp_lfo_wave, program.amp_lfo_start_phase, program.amp_lfo_phase_random,
                         program.amp_lfo_cycle, sample.amp_lfo_delay, sample.amp_lfo_fade,
                         (sample.lfo_attribute >> 4) & 7u},
                        lfo_seed);

  // 3. Depths, from velocity, key and the program, then the channel's controllers.
  const std::int32_t vp = velocity_curve(velocity, sample.velocity_follow_pitch_lfo,
                                         sample.velocity_follow_pitch_lfo_centre, sample.velocity_follow_pitch_lfo_curve);
  const std::int32_t kp = key_follow(key, split.key_follow_pitch_lfo_centre, split.key_follow_pitch_lfo);
  p.base_pitch_depth_positive = clamp_depth16(vp + kp + program.pitch_lfo_depth_positive);
  p.base_pitch_depth_negative = clamp_depth16(vp + kp + program.pitch_lfo_depth_negative);
  const std::int32_t va = velocity_curve(velocity, sample.velocity_follow_amp_lfo, sample.velocity_follow_amp_lfo_centre,
                                         sample.velocity_follow_amp_lfo_curve);
  const std::int32_t ka = key_follow(key, split.key_follow_amp_lfo_centre, split.key_follow_amp_lfo);
  p.base_amp_depth_positive = clamp_depth8(va + ka + program.amp_lfo_depth_positive);
  p.base_amp_depth_negative = clamp_depth8(va + ka + program.amp_lfo_depth_negative);
  apply_modulation(p, program, channel.modulation);
  apply_breath(p, program, channel.breath);

  // 4-6. Loudness: the velocity curve, the cross-fades, and the four volumes.
  const std::uint32_t level = static_cast<std::uint32_t>(velocity_level(velocity, set.velocity_curve));
  // n is a fraction with 0x10000 as 1. The velocity ramp sets it and the key ramp multiplies it,
  // so a note inside both ramps is lowered twice.
  std::uint32_t n = 0x10000;
  if (const auto r = crossfade(velocity, sample.velocity_low, sample.crossfade_velocity, sample.velocity_high))
    n = (r->num << 16) / r->den;
  if (const auto r = crossfade(key, split.key_low, split.crossfade_key, split.key_high)) n = n * r->num / r->den;
  // Four factors of up to 127 multiply to less than 2^28, so the product fits 32 bits; the shift
  // by 14 brings it to at most 15877, which leaves room for n.
  p.note_volume = (n * ((level * program.volume * split.volume * sample.volume) >> 14)) >> 16;

  // 7. The one-shot expression counts for this note only.
  p.expression_used = channel.next_expression != 255 ? channel.next_expression : channel.expression;
  p.voice_volume = voice_volume(p, channel.volume);

  // 8. Pan.
  const std::int32_t kf = ((key - split.key_follow_pan_centre) * split.key_follow_pan +
                           (key - program.key_follow_pan_centre) * program.key_follow_pan) / 12;
  p.surround = (program.attribute & 1) != 0;
  if (!p.surround) {
    const auto mag = [](std::int8_t b) { return std::abs(std::int32_t{b}); };
    // Each of the three pans has its centre at 64, hence the 128 taken off: 64 + 64 + 64 - 128 =
    // 64.
    p.base_pan = std::clamp(mag(program.pan) + mag(split.pan) + mag(sample.pan) + kf - 128, 0, 127);
    p.phase = 1;
  } else {
    std::int32_t base = program.pan + sample.pan + split.pan + kf - 128;
    while (base < -128) base += 255;
    while (base > 127) base -= 255;
    p.base_pan = base;
    p.phase = 0;
  }
  apply_pan(p, pan_offset(channel), mono);

  // 9. Portamento from the channel's last key.
  if (channel.portamento_key < 128 && channel.portamento_time != 0) {
    // The sweep begins at the old pitch and runs to 0: from key 72 to 60 it starts at 1536 and
    // falls. With a time of 100 the step is 63, so it takes 25 steps.
    p.sweep_offset = (channel.portamento_key - key) * 128;
    p.sweep_step = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::abs(p.sweep_offset)) * 1066u /
                                             channel.portamento_time / 256u);
    p.sweep_flags = kSweepAlways | (p.sweep_offset < 0 ? kSweepRising : kSweepFalling);
  }

  // 10. Bend, the one-shot bend first.
  if (tone.kind != kToneNoise) {
    // A one-shot bend is centred on 8192; a value outside 0 to 0x7FFF means none is waiting, and
    // the channel's own bend applies.
    const std::int32_t b = (channel.next_bend >= 0 && channel.next_bend <= 0x7FFF) ? channel.next_bend - 8192 : channel.bend;
    p.bend_offset = bend_offset(b, split);
  }

  // 11. The records the voice keeps for its life.
  p.split = split;
  p.sample = sample;
  p.group = sample.group;
  p.spu_attribute = sample.spu_attribute;
  p.tone = tone;
  // Holding the bank keeps the program alive for program_of, which later breath and modulation
  // changes rely on.
  p.bank = std::move(bank);
  p.program_index = program_index;
  p.key = key;
  return p;
}

// The sum is in 1/128 semitones. The sign of the LFO output picks the depth: an output of -8192
// with a negative depth of 128 adds -64, half a semitone down.
std::int32_t pitch_offset(const VoiceParams& p) {
  const std::int32_t out = p.pitch_lfo.output;
  const std::int32_t depth = out >= 0 ? p.pitch_depth_positive : p.pitch_depth_negative;
  return p.sweep_offset + p.bend_offset + out * depth / 16384;
}

void step_portamento(VoiceParams& p) {
  if (p.sweep_flags & kSweepRising) {
    p.sweep_offset += p.sweep_step;
    // Stopping exactly at 0 prevents an overshoot past the target key, and clearing the direction
    // makes later calls do nothing.
    if (p.sweep_offset >= 0) {
      p.sweep_offset = 0;
      p.sweep_flags &= ~kSweepRising;
    }
  } else if (p.sweep_flags & kSweepFalling) {
    p.sweep_offset -= p.sweep_step;
    if (p.sweep_offset <= 0) {
      p.sweep_offset = 0;
      p.sweep_flags &= ~(kSweepRising | kSweepFalling);
    }
  }
}

// Combines port volume, voice volume and the amplitude LFO, then splits the result by the pan
// factors. It returns nothing when both sides equal the cached pair.
std::optional<VolumeRegisters> volume_pair(VoiceParams& p, std::int32_t port_volume) {
  const std::int32_t a = static_cast<std::int32_t>(static_cast<std::uint32_t>(port_volume) * p.voice_volume) / 256;
  const std::int32_t out = p.amp_lfo.output;
  // 0x4000 is unity, so an idle LFO changes nothing. An output of 16384 with depth -128 brings it
  // down to 0, and depth 127 nearly doubles it.
  const std::int32_t m = 0x4000 + out * (out >= 0 ? p.amp_depth_positive : p.amp_depth_negative) / 128;
  const std::int32_t product = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(m));
  const std::int32_t v = std::max(0, product / 16384);
  const auto side = [&](std::int32_t factor) {
    return static_cast<std::uint16_t>(std::min<std::int64_t>((std::int64_t{v} * factor) >> 7, 0x3FFF));
  };
  const std::uint16_t left = side(p.left_factor), right = side(p.right_factor);
  if (p.volume_cache.valid && p.volume_cache.left == left && p.volume_cache.right == right) return std::nullopt;
  p.volume_cache = {true, left, right};
  // The inverted phase is a negative volume in 15 bits: 0x1000 becomes 0x7000. The mask keeps bit
  // 15 clear.
  if (p.phase == 0) return VolumeRegisters{static_cast<std::uint16_t>(-left & 0x7FFF), static_cast<std::uint16_t>(-right & 0x7FFF)};
  return VolumeRegisters{left, right};
}

EnvelopeWords envelope_key_follow(const BankSample& s, std::uint8_t key) {
  const auto follow = [key](std::uint16_t word, unsigned shift, std::uint16_t max, std::int8_t depth,
                            std::uint8_t centre) -> std::uint16_t {
    const std::int32_t d = (key - centre) * depth;
    // Less than one whole step leaves the word untouched. Key 72 with centre 60 and depth 3 gives
    // 36, which adds 3 to the field.
    if (std::abs(d) < 12) return word;
    const std::int32_t field = (word >> shift) & max;
    // The clamp keeps the change inside its own field; without it a large follow would spill into
    // the neighbouring bits of the envelope word.
    const std::int32_t changed = std::clamp(field + d / 12, 0, std::int32_t{max});
    return static_cast<std::uint16_t>((word & ~(max << shift)) | (changed << shift));
  };
  std::uint16_t w1 = s.envelope1, w2 = s.envelope2;
  w1 = follow(w1, 8, 0x7F, s.attack_follow, s.attack_follow_centre);
  w1 = follow(w1, 4, 0xF, s.decay_follow, s.decay_follow_centre);
  w1 = follow(w1, 0, 0xF, s.sustain_level_follow, s.sustain_level_follow_centre);
  w2 = follow(w2, 6, 0x7F, s.sustain_rate_follow, s.sustain_rate_follow_centre);
  w2 = follow(w2, 0, 0x1F, s.release_follow, s.release_follow_centre);
  return {w1, w2};
}

// Refreshes only the values that depend on the named controller, and an unknown name changes
// nothing. Pitch and volume follow when pitch_offset and volume_pair are next called.
void update_channel_voice(VoiceParams& p, const HsynChannel& channel, std::string_view controller, bool mono) {
  if (controller == "pan") {
    apply_pan(p, std::clamp(channel.pan, -63, 63), mono);
  } else if (controller == "bend") {
    if (p.tone.kind != kToneNoise) p.bend_offset = bend_offset(channel.bend, p.split);
  } else if (controller == "volume") {
    // The note's own expression_used is kept here, so a one-shot expression survives volume
    // changes; an expression change replaces it.
    p.voice_volume = voice_volume(p, channel.volume);
  } else if (controller == "breath") {
    apply_breath(p, program_of(p), channel.breath);
  } else if (controller == "modulation") {
    apply_modulation(p, program_of(p), channel.modulation);
  } else if (controller == "expression") {
    p.expression_used = channel.expression;
    p.voice_volume = voice_volume(p, channel.volume);
  }
}

}  // namespace tovel::audio
