#pragma once
// The console sound library's bank header and sequence files. A bank header is a run of
// chunks, each opening with the words "SCEI" and its type: "Vers" at byte 0, "Head" at
// byte 16, which locates the four record chunks the synthesizer reads ("Prog", "Sset",
// "Smpl", "Vagi"). The sample body that follows the header on the disc is not part of it.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/data/error.h"

namespace tovel {

// One key range of a program: which sample set sounds and how the key shapes it.
struct SplitBlock {
  std::uint16_t sample_set = 0;
  std::uint8_t key_low = 0;  // bits 0-6 the lowest key, bit 7 cross-fade on
  std::uint8_t crossfade_key = 0;
  std::uint8_t key_high = 0;    // bits 0-6 the highest key, bit 7 cross-fade on
  std::uint16_t bend_low = 0;   // bend range of downward bends
  std::uint16_t bend_high = 0;  // of upward bends
  std::int8_t key_follow_pitch_lfo = 0;
  std::uint8_t key_follow_pitch_lfo_centre = 0;
  std::int8_t key_follow_amp_lfo = 0;
  std::uint8_t key_follow_amp_lfo_centre = 0;
  std::int8_t key_follow_pan = 0;
  std::uint8_t key_follow_pan_centre = 0;
  std::uint8_t volume = 0;
  std::int8_t pan = 0;
  std::int8_t transpose = 0;
  std::int8_t detune = 0;

  bool operator==(const SplitBlock&) const = default;
};

// One "Prog" record: the program's own settings, then its split blocks.
struct BankProgram {
  std::uint32_t split_offset = 0;  // of the split blocks, from the record's start
  std::uint8_t split_count = 0;    // at most this many split blocks are tried
  std::uint8_t split_size = 0;     // bytes per split block
  std::uint8_t volume = 0;
  std::int8_t pan = 0;
  std::int8_t transpose = 0;  // semitones
  std::int8_t detune = 0;     // 1/128 semitone
  std::int8_t key_follow_pan = 0;
  std::uint8_t key_follow_pan_centre = 0;
  std::uint8_t attribute = 0;  // bit 0: surround pan mode
  std::uint8_t pitch_lfo_wave = 0;
  std::uint8_t amp_lfo_wave = 0;
  std::uint8_t pitch_lfo_start_phase = 0;
  std::uint8_t amp_lfo_start_phase = 0;
  std::uint8_t pitch_lfo_phase_random = 0;
  std::uint8_t amp_lfo_phase_random = 0;
  std::uint16_t pitch_lfo_cycle = 0;  // ms
  std::uint16_t amp_lfo_cycle = 0;    // ms
  std::int16_t pitch_lfo_depth_positive = 0;
  std::int16_t pitch_lfo_depth_negative = 0;
  std::int16_t midi_pitch_depth_positive = 0;  // scaled by the modulation controller
  std::int16_t midi_pitch_depth_negative = 0;
  std::int8_t amp_lfo_depth_positive = 0;
  std::int8_t amp_lfo_depth_negative = 0;
  std::int8_t midi_amp_depth_positive = 0;  // scaled by the breath controller
  std::int8_t midi_amp_depth_negative = 0;
  std::vector<SplitBlock> split_blocks;  // split_count of them

  bool operator==(const BankProgram&) const = default;
};

// One "Sset" record: the samples a split block chooses from by velocity.
struct SampleSet {
  std::uint8_t velocity_curve = 0;  // low 4 bits used
  std::uint8_t velocity_low = 0;
  std::uint8_t velocity_high = 0;
  std::uint8_t sample_count = 0;
  std::vector<std::uint16_t> samples;  // sample_count indices into the "Smpl" list

  bool operator==(const SampleSet&) const = default;
};

// One "Smpl" record: a sample of a VAG record with its envelope, mix and LFO settings.
struct BankSample {
  std::uint16_t vag = 0;          // index into the "Vagi" list; past its end plays noise
  std::uint8_t velocity_low = 0;  // bits 0-6, bit 7 cross-fade on
  std::uint8_t crossfade_velocity = 0;
  std::uint8_t velocity_high = 0;  // bits 0-6, bit 7 cross-fade on
  std::int8_t velocity_follow_pitch_lfo = 0;
  std::uint8_t velocity_follow_pitch_lfo_centre = 0;
  std::uint8_t velocity_follow_pitch_lfo_curve = 0;
  std::int8_t velocity_follow_amp_lfo = 0;
  std::uint8_t velocity_follow_amp_lfo_centre = 0;
  std::uint8_t velocity_follow_amp_lfo_curve = 0;
  std::uint8_t base_note = 0;
  std::int8_t detune = 0;
  std::int8_t pan = 0;
  std::uint8_t group = 0;  // 0 = none
  std::uint8_t priority = 0;
  std::uint8_t volume = 0;
  std::uint16_t envelope1 = 0;
  std::uint16_t envelope2 = 0;
  std::int8_t attack_follow = 0;
  std::uint8_t attack_follow_centre = 0;
  std::int8_t decay_follow = 0;
  std::uint8_t decay_follow_centre = 0;
  std::int8_t sustain_rate_follow = 0;
  std::uint8_t sustain_rate_follow_centre = 0;
  std::int8_t release_follow = 0;
  std::uint8_t release_follow_centre = 0;
  std::int8_t sustain_level_follow = 0;
  std::uint8_t sustain_level_follow_centre = 0;
  std::uint16_t pitch_lfo_delay = 0;  // ms
  std::uint16_t pitch_lfo_fade = 0;   // ms
  std::uint16_t amp_lfo_delay = 0;
  std::uint16_t amp_lfo_fade = 0;
  // Bits 0-2 for the pitch LFO (bit 0 or 2: start at key-on, bit 1 or 2: key-off
  // toggles), bits 4-6 the same for the amplitude LFO.
  std::uint8_t lfo_attribute = 0;
  // Bit 0 dry left, 1 dry right, 2 wet left, 3 wet right; bits 4-5 the core (0x10 core 0,
  // 0x20 core 1, else either).
  std::uint8_t spu_attribute = 0;

  bool operator==(const BankSample&) const = default;
};

inline constexpr std::uint32_t kNoVagOffset = 0xFFFFFFFF;

// One "Vagi" record: where a sample's ADPCM data lies in the bank body.
struct VagInfo {
  std::uint32_t offset = kNoVagOffset;  // from the body's start; kNoVagOffset = none
  std::uint16_t sample_rate = 0;        // Hz
  bool loop = false;

  bool operator==(const VagInfo&) const = default;
};

class SceiBank {
 public:
  // Parses one bank header. Records are read in full and checked against the header's
  // bytes; nothing is clamped.
  static DataResult<std::shared_ptr<const SceiBank>> parse(ByteView header);

  // The four lists in chunk order, indexed from 0; an absent record is nullopt.
  std::vector<std::optional<BankProgram>> programs;
  std::vector<std::optional<SampleSet>> sample_sets;
  std::vector<std::optional<BankSample>> samples;
  std::vector<std::optional<VagInfo>> vags;

  std::uint32_t header_size = 0;  // as the Head chunk gives it
  std::uint32_t body_size = 0;    // bytes of ADPCM sample body after the header on the disc
};

// One sequence block: checked for its leading chunks and kept as it is; the sequence
// players read the events themselves.
class SceiSequence {
 public:
  static DataResult<SceiSequence> parse(ByteView bytes);

  std::vector<std::uint8_t> bytes;
};

}  // namespace tovel
