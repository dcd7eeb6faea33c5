/*
 * Serialises sound-bank records and lays them out as one header with its chunks. The BankSpec form
 * of write_bank turns each record into bytes with the *_bytes functions, then hands them to the
 * RawBank form, which does all the layout. Sizes and offsets are first written as placeholders and
 * filled in once the chunks are in place. Positions are kept as offsets, not pointers, because the
 * buffer reallocates as it grows. The as_written functions give the structs a test can compare
 * with parsed ones.
 */
#include "bank_builder.h"

#include "tovel/data/bytes.h"

namespace tovel::test {
namespace {

constexpr std::size_t kProgramBytes = 36;
constexpr std::size_t kSplitBlockBytes = 20;

void pad4(Bytes& out) {
  while (out.size() % 4) out.push_back(0);
}

// Appends one record chunk at the end of `out` and returns its offset (kNoRecord for
// an empty list); `at` gets each record's offset from the header's start.
std::uint32_t put_chunk(Bytes& out, std::string_view type, const std::vector<std::optional<Bytes>>& records,
                        std::vector<std::uint32_t>& at) {
  // Leaves `at` empty too. Going on would make the highest index below wrap round to 0xFFFFFFFF.
  if (records.empty()) return kNoRecord;
  const std::size_t chunk = out.size();
  put_scei_tag(out, type);
  const std::size_t size_at = out.size();
  le::put32(out, 0);  // chunk size, filled in below
  // The highest record index, not the count: two records store 1.
  le::put32(out, std::uint32_t(records.size() - 1));
  const std::size_t table = out.size();
  out.resize(out.size() + 4 * records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i]) {
      // An absent record still takes its slot in the table and in `at`, so later records keep
      // their indices.
      le::store32(out.data() + table + 4 * i, kNoRecord);
      at.push_back(kNoRecord);
      continue;
    }
    pad4(out);
    // The table counts from the chunk's start, `at` from the header's. In a two-record chunk at
    // offset 52, the first record follows 16 bytes of chunk header and 8 of table: the table holds
    // 24 and `at` gets 76.
    le::store32(out.data() + table + 4 * i, std::uint32_t(out.size() - chunk));
    at.push_back(std::uint32_t(out.size()));
    le::put_bytes(out, *records[i]);
  }
  // Keeps the next chunk on a 4-byte boundary, and comes before the size is taken so that the
  // padding counts as part of this chunk.
  pad4(out);
  le::store32(out.data() + size_at, std::uint32_t(out.size() - chunk));
  return std::uint32_t(chunk);
}

// Encodes each present record and keeps the gaps, so the result has the same indices as the input.
template <class T, class F>
std::vector<std::optional<Bytes>> encode_all(const std::vector<std::optional<T>>& records, F encode) {
  std::vector<std::optional<Bytes>> out;
  for (const auto& r : records) out.push_back(r ? std::optional<Bytes>(encode(*r)) : std::nullopt);
  return out;
}

}  // namespace

// `type` must have at least four characters, and only the first four are written.
void put_scei_tag(Bytes& out, std::string_view type) {
  for (std::string_view t : {std::string_view("SCEI"), type}) {
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(t[std::size_t(i)]));
  }
}

WrittenBank write_bank(const RawBank& bank) {
  WrittenBank w;
  Bytes& out = w.bytes;
  put_scei_tag(out, "Vers");
  le::put32(out, 16);
  le::put32(out, 0x0002'0000);  // version word, not read
  put_scei_tag(out, "Head");
  le::put32(out, 36);
  le::put32(out, 0);  // header size, filled in below
  le::put32(out, bank.body_size);
  const std::size_t offsets = out.size();
  // Stays kNoRecord only until the chunk offsets are stored over it at the end.
  for (int i = 0; i < 4; ++i) le::put32(out, kNoRecord);

  w.vagi = put_chunk(out, "Vagi", bank.vags, w.vag_at);
  w.smpl = put_chunk(out, "Smpl", bank.samples, w.sample_at);
  w.sset = put_chunk(out, "Sset", bank.sample_sets, w.sample_set_at);
  w.prog = put_chunk(out, "Prog", bank.programs, w.program_at);
  // Offset 28 is the header size field: 16 bytes of Vers chunk, then 8 of tag and 4 of chunk size.
  // The value covers everything from the Vers tag to the end of the last chunk.
  le::store32(out.data() + 28, std::uint32_t(out.size()));
  // The offset fields run Prog, Sset, Smpl, Vagi, the reverse of the order in which the chunks are
  // written.
  le::store32(out.data() + offsets + 0, w.prog);
  le::store32(out.data() + offsets + 4, w.sset);
  le::store32(out.data() + offsets + 8, w.smpl);
  le::store32(out.data() + offsets + 12, w.vagi);
  return w;
}

WrittenBank write_bank(const BankSpec& bank) {
  // The lists stay in step by index, since records refer to each other by number.
  return write_bank(RawBank{
      .programs = encode_all(bank.programs, program_bytes),
      .sample_sets = encode_all(bank.sample_sets, sample_set_bytes),
      .samples = encode_all(bank.samples, sample_bytes),
      .vags = encode_all(bank.vags, vag_bytes),
      .body_size = bank.body_size,
  });
}

Bytes program_bytes(const BankProgram& p) {
  Bytes out;
  le::put32(out, kProgramBytes);
  // The count is one byte, so a program can describe at most 255 split blocks.
  le::put8(out, std::uint8_t(p.split_blocks.size()));
  le::put8(out, kSplitBlockBytes);
  // The casts give the list a single element type and keep the bits of negative values, so -1 is
  // written as 0xFF. These 14 bytes, the 6 before and the 16 after make up kProgramBytes; adding
  // or dropping a field means changing that constant.
  for (auto b : {p.volume, std::uint8_t(p.pan), std::uint8_t(p.transpose), std::uint8_t(p.detune),
                 std::uint8_t(p.key_follow_pan), p.key_follow_pan_centre, p.attribute, std::uint8_t(0),
                 p.pitch_lfo_wave, p.amp_lfo_wave, p.pitch_lfo_start_phase, p.amp_lfo_start_phase,
                 p.pitch_lfo_phase_random, p.amp_lfo_phase_random}) {
    le::put8(out, b);
  }
  for (auto h : {p.pitch_lfo_cycle, p.amp_lfo_cycle, std::uint16_t(p.pitch_lfo_depth_positive),
                 std::uint16_t(p.pitch_lfo_depth_negative), std::uint16_t(p.midi_pitch_depth_positive),
                 std::uint16_t(p.midi_pitch_depth_negative)}) {
    le::put16(out, h);
  }
  for (auto d :
       {p.amp_lfo_depth_positive, p.amp_lfo_depth_negative, p.midi_amp_depth_positive, p.midi_amp_depth_negative}) {
    le::put8(out, std::uint8_t(d));
  }
  // Each pass must write exactly kSplitBlockBytes: 2 + 4 + 2 + 2 + 10 = 20.
  for (const auto& s : p.split_blocks) {
    le::put16(out, s.sample_set);
    for (auto b : {s.key_low, s.crossfade_key, s.key_high, std::uint8_t(0)}) le::put8(out, b);
    le::put16(out, s.bend_low);
    le::put16(out, s.bend_high);
    for (auto b :
         {std::uint8_t(s.key_follow_pitch_lfo), s.key_follow_pitch_lfo_centre, std::uint8_t(s.key_follow_amp_lfo),
          s.key_follow_amp_lfo_centre, std::uint8_t(s.key_follow_pan), s.key_follow_pan_centre, s.volume,
          std::uint8_t(s.pan), std::uint8_t(s.transpose), std::uint8_t(s.detune)}) {
      le::put8(out, b);
    }
  }
  return out;
}

Bytes sample_set_bytes(const SampleSet& s) {
  // The length is 4 + 2 * n bytes, so an odd number of samples leaves put_chunk to add two bytes
  // of padding before the next record.
  Bytes out{s.velocity_curve, s.velocity_low, s.velocity_high, std::uint8_t(s.samples.size())};
  for (auto i : s.samples) le::put16(out, i);
  return out;
}

// Writes 42 bytes, in order: 2 + 16 + 4 + 10 + 8 + 2. The padding to 44 comes from put_chunk and
// is not part of the record.
Bytes sample_bytes(const BankSample& s) {
  Bytes out;
  le::put16(out, s.vag);
  for (auto b :
       {s.velocity_low, s.crossfade_velocity, s.velocity_high, std::uint8_t(s.velocity_follow_pitch_lfo),
        s.velocity_follow_pitch_lfo_centre, s.velocity_follow_pitch_lfo_curve, std::uint8_t(s.velocity_follow_amp_lfo),
        s.velocity_follow_amp_lfo_centre, s.velocity_follow_amp_lfo_curve, s.base_note, std::uint8_t(s.detune),
        std::uint8_t(s.pan), s.group, s.priority, s.volume, std::uint8_t(0)}) {
    le::put8(out, b);
  }
  le::put16(out, s.envelope1);
  le::put16(out, s.envelope2);
  for (auto b :
       {std::uint8_t(s.attack_follow), s.attack_follow_centre, std::uint8_t(s.decay_follow), s.decay_follow_centre,
        std::uint8_t(s.sustain_rate_follow), s.sustain_rate_follow_centre, std::uint8_t(s.release_follow),
        s.release_follow_centre, std::uint8_t(s.sustain_level_follow), s.sustain_level_follow_centre}) {
    le::put8(out, b);
  }
  for (auto h : {s.pitch_lfo_delay, s.pitch_lfo_fade, s.amp_lfo_delay, s.amp_lfo_fade}) le::put16(out, h);
  le::put8(out, s.lfo_attribute);
  le::put8(out, s.spu_attribute);
  return out;
}

Bytes vag_bytes(const VagInfo& v) {
  Bytes out;
  le::put32(out, v.offset);
  le::put16(out, v.sample_rate);
  le::put8(out, v.loop ? 1 : 0);
  le::put8(out, 0);
  return out;
}

BankProgram as_written(BankProgram program) {
  // Uses the constants program_bytes writes, so the expected struct and the bytes change together.
  program.split_offset = kProgramBytes;
  program.split_count = std::uint8_t(program.split_blocks.size());
  program.split_size = kSplitBlockBytes;
  return program;
}

SampleSet as_written(SampleSet set) {
  set.sample_count = std::uint8_t(set.samples.size());
  return set;
}

}  // namespace tovel::test
