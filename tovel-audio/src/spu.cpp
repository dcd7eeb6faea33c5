#include "tovel/audio/spu.h"

#include <algorithm>
#include <span>

#include "tovel/data/adpcm.h"

#include "sample_math.h"

namespace tovel::audio {
namespace {

constexpr std::uint32_t kBlockSpan = 28 * 4096;  // pitch_counter steps in one block
constexpr std::uint16_t kMaxPitch = 0x4000;      // at most four samples per frame

struct Address {
  unsigned core;
  unsigned voice;  // within the core, 0 to 23
  bool core_register;
  std::uint8_t reg;
};

Address decode(std::uint16_t address) {
  return {address & 1u, std::min((address >> 1) & 0x1Fu, unsigned{kVoicesPerCore - 1}), (address & spureg::kCoreRegister) != 0,
          static_cast<std::uint8_t>(address >> 8)};
}

// The step base of a rate field is shifted up for fast shifts; the counter increment
// is shifted down for slow ones.
std::int32_t rate_step(std::int32_t base, unsigned shift) { return base * (1 << (shift < 11 ? 11 - shift : 0)); }
std::int32_t rate_increment(unsigned shift) { return 0x8000 >> (shift > 11 ? shift - 11 : 0); }

// Near full level an exponential rise slows down, as the console's does.
void slow_exponential_rise(unsigned shift, std::int32_t& step, std::int32_t& increment) {
  if (shift < 10) {
    step >>= 2;
  } else if (shift == 10) {
    step >>= 1;
    increment = 0x4000;
  } else {
    increment = 0x2000 >> (shift - 11);
  }
}

bool tick(SpuVoice& v, std::int32_t increment) {
  v.env_counter += increment;
  if (v.env_counter < 0x8000) return false;
  v.env_counter = 0;
  return true;
}

void envelope_step(SpuVoice& v) {
  switch (v.phase) {
    case EnvelopePhase::Off:
      return;
    case EnvelopePhase::Attack: {
      const unsigned shift = (v.adsr1 >> 10) & 0x1F;
      std::int32_t step = rate_step(7 - ((v.adsr1 >> 8) & 3), shift);
      std::int32_t increment = rate_increment(shift);
      if ((v.adsr1 & 0x8000) && v.env_level > 0x6000) slow_exponential_rise(shift, step, increment);
      // The all-ones rate is the one that never moves.
      if (increment == 0 && ((v.adsr1 >> 8) & 0x7F) != 0x7F) increment = 1;
      if (tick(v, increment)) v.env_level = std::clamp(v.env_level + step, -0x8000, 0x7FFF);
      if (v.env_level >= 0x7FFF) {
        v.phase = EnvelopePhase::Decay;
        v.env_counter = 0;
      }
      return;
    }
    case EnvelopePhase::Decay: {
      const unsigned shift = (v.adsr1 >> 4) & 0xF;
      if (tick(v, rate_increment(shift)))
        v.env_level = std::max(0, v.env_level + ((rate_step(-8, shift) * v.env_level) >> 15));
      if (v.env_level <= ((v.adsr1 & 0xF) << 11) + 0x800) {
        v.phase = EnvelopePhase::Sustain;
        v.env_counter = 0;
      }
      return;
    }
    case EnvelopePhase::Sustain: {
      const unsigned shift = (v.adsr2 >> 8) & 0x1F;
      const std::int32_t rate = (v.adsr2 >> 6) & 3;
      const bool decreasing = (v.adsr2 & 0x4000) != 0;
      std::int32_t step = rate_step(decreasing ? rate - 8 : 7 - rate, shift);
      std::int32_t increment = rate_increment(shift);
      if (v.adsr2 & 0x8000) {
        if (decreasing)
          step = (v.env_level * step) >> 15;
        else if (v.env_level > 0x6000)
          slow_exponential_rise(shift, step, increment);
      }
      if (increment == 0 && ((v.adsr2 >> 6) & 0x7F) != 0x7F) increment = 1;
      if (tick(v, increment))
        v.env_level = decreasing ? std::max(0, v.env_level + step) : std::clamp(v.env_level + step, -0x8000, 0x7FFF);
      return;
    }
    case EnvelopePhase::Release: {
      const unsigned shift = v.adsr2 & 0x1F;
      // No rate is exempt here: a release always ends.
      const std::int32_t increment = std::max(rate_increment(shift), 1);
      if (tick(v, increment)) {
        const std::int32_t step = rate_step(-8, shift);
        v.env_level = std::max(0, v.env_level + ((v.adsr2 & 0x20) ? (v.env_level * step) >> 15 : step));
      }
      if (v.env_level <= 0) {
        v.env_level = 0;
        v.phase = EnvelopePhase::Off;
      }
      return;
    }
  }
}

}  // namespace

std::int32_t volume_factor(std::uint16_t reg) {
  if (reg & 0x8000) return 0x7FFF;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(reg << 1));
}

Spu::Spu() : ram(kSpuRamBytes, 0) {}

void Spu::load_block(SpuVoice& v) {
  const std::span<const std::uint8_t, adpcm::kBlockBytes> block(ram.data() + (v.address & kBlockAddressMask),
                                                                 adpcm::kBlockBytes);
  v.block_flags = block[1];
  // The last three samples of the old block stay in front for the interpolation's taps;
  // the new block is decoded straight in behind them.
  std::copy_n(v.samples.begin() + 28, 3, v.samples.begin());
  adpcm::decode_block(block, v.adpcm_history, std::span<std::int16_t, adpcm::kBlockSamples>(v.samples.data() + 3, adpcm::kBlockSamples));
}

void Spu::key_on(SpuVoice& v) {
  v.address = v.loop_address = v.start_address;
  v.adpcm_history = {0, 0};
  v.samples.fill(0);
  v.pitch_counter = 0;
  v.end_flag = 0;
  v.phase = EnvelopePhase::Attack;
  v.env_level = 0;
  v.env_counter = 0;
  load_block(v);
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

StereoFrame Spu::voice_step(SpuVoice& v) {
  const std::uint32_t j = v.pitch_counter >> 12;
  const std::uint32_t i = (v.pitch_counter >> 4) & 0xFF;
  const auto& g = kGaussianTable;
  const std::int32_t interp = ((v.samples[j] * g[255 - i]) >> 15) + ((v.samples[j + 1] * g[511 - i]) >> 15) +
                              ((v.samples[j + 2] * g[256 + i]) >> 15) + ((v.samples[j + 3] * g[i]) >> 15);
  const std::int32_t env = v.env_level;

  v.pitch_counter += std::min(v.pitch, kMaxPitch);
  while (v.pitch_counter >= kBlockSpan) {
    v.pitch_counter -= kBlockSpan;
    if (v.block_flags & adpcm::kFlagEnd) {
      v.end_flag = 1;
      v.address = v.loop_address;
      if (!(v.block_flags & adpcm::kFlagRepeat)) {
        v.phase = EnvelopePhase::Off;
        v.env_level = 0;
      }
    } else {
      v.address += 16;
    }
    load_block(v);
    if (v.block_flags & adpcm::kFlagLoopStart) v.loop_address = v.address;
  }

  envelope_step(v);
  const std::int32_t s = (interp * env) >> 15;
  return {static_cast<std::int16_t>((s * volume_factor(v.volume_left)) >> 15),
          static_cast<std::int16_t>((s * volume_factor(v.volume_right)) >> 15)};
}

StereoFrame Spu::mix_sample(std::int16_t input_left, std::int16_t input_right) {
  struct Sums {
    std::int32_t dry_left = 0, dry_right = 0, wet_left = 0, wet_right = 0;
  };
  std::array<Sums, 2> sums{};
  for (std::size_t n = 0; n < kVoiceCount; ++n) {
    SpuVoice& v = voices[n];
    if (v.phase == EnvelopePhase::Off) continue;
    const StereoFrame out = voice_step(v);
    Sums& s = sums[n / kVoicesPerCore];
    if (v.dry_left) s.dry_left += out.left;
    if (v.dry_right) s.dry_right += out.right;
    if (v.wet_left) s.wet_left += out.left;
    if (v.wet_right) s.wet_right += out.right;
  }

  ReverbOut r0, r1;
  if (reverb_mode != 0) r0 = reverb[0].process(clamp16(sums[0].wet_left), clamp16(sums[0].wet_right));
  if (reverb_mode == 1) r1 = reverb[1].process(clamp16(sums[1].wet_left), clamp16(sums[1].wet_right));

  // The external input's gains are plain unsigned factors, not volume registers.
  const std::int32_t c0l = clamp16(sums[0].dry_left + r0.left + ((input_left * std::int32_t{input_volume_left}) >> 15));
  const std::int32_t c0r = clamp16(sums[0].dry_right + r0.right + ((input_right * std::int32_t{input_volume_right}) >> 15));
  const std::int32_t c1l = clamp16(sums[1].dry_left + r1.left + ((c0l * volume_factor(core1_input_volume_left)) >> 15));
  const std::int32_t c1r = clamp16(sums[1].dry_right + r1.right + ((c0r * volume_factor(core1_input_volume_right)) >> 15));
  // Only -32768 x -32768 leaves 16 bits, and it wraps as the console's does.
  return {static_cast<std::int16_t>(static_cast<std::uint16_t>((c1l * volume_factor(master_volume_left)) >> 15)),
          static_cast<std::int16_t>(static_cast<std::uint16_t>((c1r * volume_factor(master_volume_right)) >> 15))};
}

void RegisterRecorder::write_param(std::uint16_t address, std::uint16_t value) {
  writes.push_back({'p', address, value});
  values[(std::uint32_t{'p'} << 16) | address] = value;
}

}  // namespace tovel::audio
