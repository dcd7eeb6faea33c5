#pragma once
// The console's sound processor, register by register: 2 MiB of sound RAM holding ADPCM
// samples, two cores of 24 voices with pitch, ADSR envelope and 4-tap Gaussian
// interpolation, dry and reverb sends, one reverb unit per core, an external stereo input
// into core 0, core 0 feeding core 1, and core 1's master volume. One mix_sample call is
// one 48 kHz output frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "tovel/audio/reverb.h"

namespace tovel::audio {

inline constexpr std::size_t kSpuRamBytes = 0x200000;
inline constexpr std::uint32_t kBlockAddressMask = 0x1FFFF0;
inline constexpr std::size_t kVoicesPerCore = 24;
inline constexpr std::size_t kVoiceCount = 48;

// The interpolation weights of the console's voices: four of them, at 255 - i, 511 - i,
// 256 + i and i, blend four samples for the phase i between two samples.
extern const std::array<std::int16_t, 512> kGaussianTable;

// Register numbers (bits 8-15 of an address).
namespace spureg {
inline constexpr std::uint8_t kVolumeLeft = 0x00, kVolumeRight = 0x01, kPitch = 0x02, kAdsr1 = 0x03,
                              kAdsr2 = 0x04, kEnvelopeLevel = 0x05, kMasterLeft = 0x09, kMasterRight = 0x0A;
inline constexpr std::uint8_t kKeyOn = 0x15, kKeyOff = 0x16, kEndFlags = 0x17, kDryLeft = 0x18, kWetLeft = 0x19,
                              kDryRight = 0x1A, kWetRight = 0x1B;
inline constexpr std::uint8_t kStartAddress = 0x20, kLoopAddress = 0x21;
// Bit 7 of an address: a core register rather than a voice's.
inline constexpr std::uint16_t kCoreRegister = 0x80;
}  // namespace spureg

// A register address as the sound library builds it: the core in bit 0, the voice in
// bits 1-5, the core-register bit 7 and the register number in bits 8-15.
constexpr std::uint16_t spu_address(unsigned core, unsigned voice, std::uint8_t reg) {
  return static_cast<std::uint16_t>((core & 1) | ((voice & 0x1F) << 1) | (unsigned{reg} << 8));
}

enum class EnvelopePhase : std::uint8_t { Off = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

struct SpuVoice {
  std::int32_t env_level = 0;
  std::int32_t env_counter = 0;  // a step fires when it reaches 0x8000
  std::uint16_t adsr1 = 0;
  std::uint16_t adsr2 = 0;
  EnvelopePhase phase = EnvelopePhase::Off;
  std::array<std::int32_t, 2> adpcm_history{};  // most recent first
  std::uint32_t start_address = 0;
  std::uint32_t loop_address = 0;
  std::uint32_t address = 0;
  std::uint32_t pitch_counter = 0;  // 1/4096 sample inside the block; below 0x1C000 between frames
  std::uint16_t volume_left = 0, volume_right = 0;
  std::uint16_t pitch = 0;  // 0x1000 plays one sample per frame
  // 0-2 the previous block's last three samples, 3-30 the current block's 28.
  std::array<std::int16_t, 31> samples{};
  std::uint8_t block_flags = 0;
  std::uint8_t end_flag = 0;
  std::uint8_t dry_left = 0, dry_right = 0, wet_left = 0, wet_right = 0;
};

// The arithmetic of an envelope's rate fields.
namespace envelope {
// The step base of a rate field is shifted up for fast shifts; the counter increment
// is shifted down for slow ones.
constexpr std::int32_t rate_step(std::int32_t base, unsigned shift) { return base * (1 << (shift < 11 ? 11 - shift : 0)); }
constexpr std::int32_t rate_increment(unsigned shift) { return 0x8000 >> (shift > 11 ? shift - 11 : 0); }
// Near full level an exponential rise slows down, as the console's does.
constexpr void slow_exponential_rise(unsigned shift, std::int32_t& step, std::int32_t& increment) {
  if (shift < 10) {
    step >>= 2;
  } else if (shift == 10) {
    step >>= 1;
    increment = 0x4000;
  } else {
    increment = 0x2000 >> (shift - 11);
  }
}
}  // namespace envelope

struct StereoFrame {
  std::int16_t left = 0, right = 0;
  bool operator==(const StereoFrame&) const = default;
};

// A volume register as a signed factor: bit 15 set is full level, otherwise twice the
// value as a signed 16-bit number, so 0x4000 and above play with inverted phase.
std::int32_t volume_factor(std::uint16_t reg);

// Blocks decoded during one mix, by address and the history they were decoded from:
// voices playing the same sample pass the same blocks, and sound RAM cannot change
// while a mix runs, so a block decoded once serves every voice that reaches it with
// the same history. next_mix forgets them all.
//
// Most voices play samples of their own, whose blocks no other decode in the mix
// reaches, and looking those up and keeping them would cost more than the hits save.
// So the voices' walks tell the cache beforehand which stretches of sound RAM they reach,
// and the mix goes through it only for blocks in a stretch that more than one voice
// reaches (or one voice twice, after a jump back).
class BlockCache {
 public:
  using History = std::array<std::int32_t, 2>;
  BlockCache();
  void next_mix();
  // A block at `address` decoded from `history` earlier in this mix: its 28 samples
  // into out[] and `history` moved on past it. False when there is none.
  bool find(std::uint32_t address, History& history, std::int16_t* out);
  // Keeps a block decoded from `before`, which it left at `after`.
  void keep(std::uint32_t address, const History& before, const History& after, const std::int16_t* samples);

  // The stretch of sound RAM that holds `address`: the mix's marks go by stretches.
  static std::uint32_t stretch(std::uint32_t address) { return (address & kBlockAddressMask) >> 8; }
  // A walk reaches the stretch `at` in this mix: each walk marks a stretch as it enters
  // it, so a second mark is a second voice there, or the same one back after a jump.
  void reach(std::uint32_t at);
  // Whether some other decode of this mix may be of the same block as one at `address`.
  bool shared(std::uint32_t address) const { return reaches_[stretch(address)] > 1; }

 private:
  // Looked up for every block a voice passes and hardly ever found when voices play
  // samples of their own, so the tags the look-up reads lie apart from the samples,
  // in a few cache lines of their own, and an entry's samples and history fill one line.
  struct Tag {
    std::uint64_t key = 0, generation = 0;
  };
  struct alignas(64) Entry {
    std::array<std::int16_t, 28> samples{};
    History history{};
  };
  // The key of a block and history and the slot it maps to (direct-mapped by a hash of
  // the key); false for a history the key cannot hold.
  static bool slot(std::uint32_t address, const History& history, std::uint64_t& key, std::size_t& at);
  std::vector<Tag> tags_;
  std::vector<Entry> entries_;
  std::uint64_t generation_ = 1;
  // By stretch, the marks of this mix, held at 2; and the first `marked_count_` of
  // `marked_` the stretches marked, which next_mix puts back to 0 (each is listed once a
  // mix, so there is room for every one).
  std::vector<std::uint8_t> reaches_;
  std::vector<std::uint16_t> marked_;
  std::size_t marked_count_ = 0;
};

// A voice's block fetch: the block at its address decoded behind the last three samples
// of the one before, through `cache` when one is given.
void load_block(SpuVoice& v, const std::uint8_t* ram, BlockCache* cache = nullptr);
// A voice whose pitch counter has passed its block's end moves on to the next block, or
// at an end flag back to its loop address, where a block without the repeat flag
// silences it.
void cross_blocks(SpuVoice& v, const std::uint8_t* ram, BlockCache* cache = nullptr);

// How the sequencer drives a sound processor.
class SpuRegs {
 public:
  virtual ~SpuRegs() = default;
  virtual void write_param(std::uint16_t address, std::uint16_t value) = 0;
  virtual std::uint16_t read_param(std::uint16_t address) = 0;
  virtual void write_bits(std::uint16_t address, std::uint32_t mask) = 0;
  virtual std::uint32_t read_bits(std::uint16_t address) = 0;
  virtual void write_address(std::uint16_t address, std::uint32_t value) = 0;
  // Accepted and without effect.
  virtual void write_core_attr(std::uint16_t address, std::uint16_t value) = 0;
};

// Everything is sized at construction; nothing allocates afterwards. The caller holds
// the sound-state lock around every call.
class Spu final : public SpuRegs {
 public:
  Spu();

  void write_param(std::uint16_t address, std::uint16_t value) override;
  std::uint16_t read_param(std::uint16_t address) override;
  void write_bits(std::uint16_t address, std::uint32_t mask) override;
  std::uint32_t read_bits(std::uint16_t address) override;
  void write_address(std::uint16_t address, std::uint32_t value) override;
  void write_core_attr(std::uint16_t address, std::uint16_t value) override;

  // Bit n: the end flag of voice n of the core.
  std::uint32_t end_flags(unsigned core) const;

  // One output frame, given the external input's samples.
  StereoFrame mix_sample(std::int16_t input_left, std::int16_t input_right);
  // out.size() frames, the same as that many mix_sample calls; `input` holds a frame of
  // the external input for each, or is empty for a silent input.
  void mix(std::span<const StereoFrame> input, std::span<StereoFrame> out);

  // A mode with bit 0 set rebuilds both reverb units first, cutting their tails.
  void set_reverb_mode(std::uint8_t mode);

  std::vector<std::uint8_t> ram;  // kSpuRamBytes, all zero at creation
  std::array<SpuVoice, kVoiceCount> voices{};
  std::array<SpuReverb, 2> reverb{};
  std::uint16_t master_volume_left = 0x3FFF, master_volume_right = 0x3FFF;
  std::uint16_t input_volume_left = 0x7FFF, input_volume_right = 0x7FFF;  // plain gains, 0x8000 unity
  std::uint16_t core1_input_volume_left = 0x3FFF, core1_input_volume_right = 0x3FFF;
  std::uint8_t reverb_mode = 1;  // 0 none, 1 both cores, other values core 0 only

 private:
  BlockCache blocks_;
  void key_on(SpuVoice& v);
  void mix_chunk(std::span<const StereoFrame> input, std::span<StereoFrame> out);
};

// A parameter-write sink: the sequencer runs its controller reset against it so that
// channel state changes without reaching a voice. The other operations do nothing.
class RegisterRecorder final : public SpuRegs {
 public:
  struct Write {
    char kind = 'p';
    std::uint16_t address = 0;
    std::uint16_t value = 0;
    bool operator==(const Write&) const = default;
  };

  void write_param(std::uint16_t address, std::uint16_t value) override;
  std::uint16_t read_param(std::uint16_t) override { return 0; }
  void write_bits(std::uint16_t, std::uint32_t) override {}
  std::uint32_t read_bits(std::uint16_t) override { return 0; }
  void write_address(std::uint16_t, std::uint32_t) override {}
  void write_core_attr(std::uint16_t, std::uint16_t) override {}

  std::vector<Write> writes;
  // The last value by (kind << 16 | address).
  std::unordered_map<std::uint32_t, std::uint16_t> values;
};

}  // namespace tovel::audio
