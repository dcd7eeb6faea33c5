/*
 * Renders the voices of two cores to 16-bit stereo frames. Register writes change the state kept
 * in voices and the master volumes, and a key-on also loads the voice's first block from ram. mix
 * cuts the output into chunks; mix_chunk renders the voices that are not off, adds them to dry and
 * wet sums per core, runs the wet sums through the reverb units, and passes core 0 with the
 * external input into core 1, whose result takes the master volume. The recorder at the end only
 * notes parameter writes.
 */
#include "tovel/audio/spu.h"

#include <algorithm>
#include <span>

#include "tovel/data/adpcm.h"
#include "tovel/data/fatal.h"

#include "sample_math.h"
#include "voice_render.h"

namespace tovel::audio {
namespace {

struct Address {
  unsigned core;
  unsigned voice;  // within the core, 0 to 23
  bool core_register;
  std::uint8_t reg;
};

// Bit 0 is the core, bits 1 to 5 the voice and the high byte the register: 0x0207 is core 1, voice
// 3, register 2. Five bits can say 31, so voice numbers past 23 become 23, which keeps the index
// into voices in range.
Address decode(std::uint16_t address) {
  return {address & 1u, std::min((address >> 1) & 0x1Fu, unsigned{kVoicesPerCore - 1}), (address & spureg::kCoreRegister) != 0,
          static_cast<std::uint8_t>(address >> 8)};
}

}  // namespace

// With bit 15 clear, the low 15 bits are a signed volume, doubled to a factor in 32768ths: 0x3FFF
// gives 32766 and 0x4000 gives -32768. With bit 15 set the factor is 0x7FFF whatever the other
// bits hold.
std::int32_t volume_factor(std::uint16_t reg) {
  if (reg & 0x8000) return 0x7FFF;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(reg << 1));
}

Spu::Spu() : ram(kSpuRamBytes, 0) {}

void Spu::key_on(SpuVoice& v) {
  // The loop address goes back to the start too, so one written before the key-on does not outlast
  // it.
  v.address = v.loop_address = v.start_address;
  v.adpcm_history = {0, 0};
  v.samples.fill(0);
  v.pitch_counter = 0;
  v.end_flag = 0;
  v.phase = EnvelopePhase::Attack;
  v.env_level = 0;
  v.env_counter = 0;
  load_block(v, ram.data());
}

void Spu::write_param(std::uint16_t address, std::uint16_t value) {
  const Address a = decode(address);
  if (a.core_register) {
    if (a.core != 1) return;
    if (a.reg == spureg::kMasterLeft) master_volume_left = value;
    if (a.reg == spureg::kMasterRight) master_volume_right = value;
    return;
  }
  SpuVoice& v = voices[a.core * kVoicesPerCore + a.voice];
  switch (a.reg) {
    case spureg::kVolumeLeft: v.volume_left = value; break;
    case spureg::kVolumeRight: v.volume_right = value; break;
    case spureg::kPitch: v.pitch = value; break;
    case spureg::kAdsr1: v.adsr1 = value; break;
    case spureg::kAdsr2: v.adsr2 = value; break;
    default: break;
  }
}

std::uint16_t Spu::read_param(std::uint16_t address) {
  const Address a = decode(address);
  const SpuVoice& v = voices[a.core * kVoicesPerCore + a.voice];
  switch (a.reg) {
    case spureg::kVolumeLeft: return v.volume_left;
    case spureg::kVolumeRight: return v.volume_right;
    case spureg::kPitch: return v.pitch;
    case spureg::kAdsr1: return v.adsr1;
    case spureg::kAdsr2: return v.adsr2;
    case spureg::kEnvelopeLevel: return static_cast<std::uint16_t>(std::clamp(v.env_level, 0, 0x7FFF));
    default: return 0;
  }
}

// Bit n of mask stands for voice n of the core. For keying, a clear bit leaves its voice alone, so
// 0x5 keys voices 0 and 2; for the dry and wet sends a clear bit switches the send off, so one
// write sets all 24.
void Spu::write_bits(std::uint16_t address, std::uint32_t mask) {
  const Address a = decode(address);
  SpuVoice* core = &voices[a.core * kVoicesPerCore];
  for (std::size_t n = 0; n < kVoicesPerCore; ++n) {
    const std::uint8_t bit = (mask >> n) & 1;
    SpuVoice& v = core[n];
    switch (a.reg) {
      case spureg::kKeyOn:
        if (bit) key_on(v);
        break;
      case spureg::kKeyOff:
        // A voice that is off must stay off: put into Release, it would be rendered again by
        // mix_chunk.
        if (bit && v.phase != EnvelopePhase::Off) {
          v.phase = EnvelopePhase::Release;
          v.env_counter = 0;
        }
        break;
      case spureg::kDryLeft: v.dry_left = bit; break;
      case spureg::kWetLeft: v.wet_left = bit; break;
      case spureg::kDryRight: v.dry_right = bit; break;
      case spureg::kWetRight: v.wet_right = bit; break;
      default: return;
    }
  }
}

std::uint32_t Spu::read_bits(std::uint16_t address) {
  const Address a = decode(address);
  return a.reg == spureg::kEndFlags ? end_flags(a.core) : 0;
}

void Spu::write_address(std::uint16_t address, std::uint32_t value) {
  const Address a = decode(address);
  SpuVoice& v = voices[a.core * kVoicesPerCore + a.voice];
  if (a.reg == spureg::kStartAddress) v.start_address = value;
  if (a.reg == spureg::kLoopAddress) v.loop_address = value;
}

void Spu::write_core_attr(std::uint16_t, std::uint16_t) {}

std::uint32_t Spu::end_flags(unsigned core) const {
  std::uint32_t bits = 0;
  const SpuVoice* c = &voices[(core & 1) * kVoicesPerCore];
  for (std::size_t n = 0; n < kVoicesPerCore; ++n) bits |= std::uint32_t{c[n].end_flag != 0} << n;
  return bits;
}

void Spu::set_reverb_mode(std::uint8_t mode) {
  if (mode & 1)
    for (auto& unit : reverb) unit.reset();
  reverb_mode = mode;
}

namespace {

// Frames mixed in one pass over the voices: the sums of 256 frames stay in the cache.
constexpr std::size_t kMixChunk = kRunFrames;

// The sums are 32 bits wide and are clamped only once complete: 24 voices of 16 bits reach at most
// 786432, far from overflow.
struct CoreSums {
  std::array<std::int32_t, kMixChunk> dry_left, dry_right, wet_left, wet_right;
};

void add_into(std::array<std::int32_t, kMixChunk>& to, const std::array<std::int16_t, kMixChunk>& from,
              std::size_t frames) {
  for (std::size_t f = 0; f < frames; ++f) to[f] += from[f];
}

}  // namespace

StereoFrame Spu::mix_sample(std::int16_t input_left, std::int16_t input_right) {
  const StereoFrame in{input_left, input_right};
  StereoFrame out;
  mix(std::span(&in, 1), std::span(&out, 1));
  return out;
}

void Spu::mix(std::span<const StereoFrame> input, std::span<StereoFrame> out) {
  if (!input.empty() && input.size() < out.size()) tovel::fatal("a mix given fewer input frames than it makes");
  for (std::size_t at = 0; at < out.size(); at += kMixChunk) {
    const std::size_t n = std::min(kMixChunk, out.size() - at);
    mix_chunk(input.empty() ? input : input.subspan(at, n), out.subspan(at, n));
  }
}

void Spu::mix_chunk(std::span<const StereoFrame> input, std::span<StereoFrame> out) {
  const std::size_t frames = out.size();
  blocks_.next_mix();
  std::array<CoreSums, 2> sums;
  for (CoreSums& s : sums)
    for (auto* a : {&s.dry_left, &s.dry_right, &s.wet_left, &s.wet_right}) std::fill_n(a->begin(), frames, 0);

  // Voice by voice over the whole chunk: each voice's state stays in registers, and a
  // voice no send and no volume lets through only moves on.
  std::array<VoiceRun, kVoiceCount> runs;
  std::array<std::array<std::int16_t, kMixChunk>, kVoiceCount> left, right;
  std::size_t count = 0;
  for (SpuVoice& v : voices) {
    if (v.phase == EnvelopePhase::Off) continue;
    const bool heard = ((v.dry_left || v.wet_left) && volume_factor(v.volume_left) != 0) ||
                       ((v.dry_right || v.wet_right) && volume_factor(v.volume_right) != 0);
    // Runs are packed, so count is a place in runs and not a voice number. The voice pointer is
    // kept to find the core again: voice 30 gives 30 / 24 = 1.
    runs[count] = {&v, heard, left[count].data(), right[count].data()};
    ++count;
  }
  render_voices(std::span(runs).first(count), ram.data(), blocks_, frames);
  for (std::size_t k = 0; k < count; ++k) {
    const SpuVoice& v = *runs[k].voice;
    if (!runs[k].audible) continue;
    CoreSums& s = sums[std::size_t(runs[k].voice - voices.data()) / kVoicesPerCore];
    const bool heard_left = volume_factor(v.volume_left) != 0, heard_right = volume_factor(v.volume_right) != 0;
    // left and right are not cleared beforehand, so only the frames the run reports may be added;
    // what lies past them is uninitialised.
    const std::size_t ran = runs[k].ran;
    if (heard_left && v.dry_left) add_into(s.dry_left, left[k], ran);
    if (heard_left && v.wet_left) add_into(s.wet_left, left[k], ran);
    if (heard_right && v.dry_right) add_into(s.dry_right, right[k], ran);
    if (heard_right && v.wet_right) add_into(s.wet_right, right[k], ran);
  }

  const std::int32_t core1_left = volume_factor(core1_input_volume_left);
  const std::int32_t core1_right = volume_factor(core1_input_volume_right);
  const std::int32_t master_left = volume_factor(master_volume_left), master_right = volume_factor(master_volume_right);
  for (std::size_t f = 0; f < frames; ++f) {
    const StereoFrame in = input.empty() ? StereoFrame{} : input[f];
    ReverbOut r0, r1;
    // Any mode but 0 runs core 0's unit; core 1's runs only in mode 1.
    if (reverb_mode != 0) r0 = reverb[0].process(clamp16(sums[0].wet_left[f]), clamp16(sums[0].wet_right[f]));
    if (reverb_mode == 1) r1 = reverb[1].process(clamp16(sums[1].wet_left[f]), clamp16(sums[1].wet_right[f]));

    // The external input's gains are plain unsigned factors, not volume registers.
    const std::int32_t c0l = clamp16(sums[0].dry_left[f] + r0.left + ((in.left * std::int32_t{input_volume_left}) >> 15));
    const std::int32_t c0r =
        clamp16(sums[0].dry_right[f] + r0.right + ((in.right * std::int32_t{input_volume_right}) >> 15));
    // Core 0's finished output is an input of core 1 and reaches the result only this way, so it
    // has to be computed first.
    const std::int32_t c1l = clamp16(sums[1].dry_left[f] + r1.left + ((c0l * core1_left) >> 15));
    const std::int32_t c1r = clamp16(sums[1].dry_right[f] + r1.right + ((c0r * core1_right) >> 15));
    // Only -32768 x -32768 leaves 16 bits, and it wraps as the console's does.
    out[f] = {static_cast<std::int16_t>(static_cast<std::uint16_t>((c1l * master_left) >> 15)),
              static_cast<std::int16_t>(static_cast<std::uint16_t>((c1r * master_right) >> 15))};
  }
}

void RegisterRecorder::write_param(std::uint16_t address, std::uint16_t value) {
  writes.push_back({'p', address, value});
  // The kind letter above the address makes the key, 0x700201 for address 0x0201. values keeps the
  // last value written there, while writes keeps them all in order.
  values[(std::uint32_t{'p'} << 16) | address] = value;
}

}  // namespace tovel::audio
