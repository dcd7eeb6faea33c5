#include "tovel/data/scei.h"

#include <string>
#include <string_view>

#include "tovel/data/bytes.h"

namespace tovel {
namespace {

// Where everything lies in a bank header. The Vers chunk at 0, the Head chunk at 16 and
// the body size at byte 32 are fixed by how the game finds its banks; the rest follows
// the sound library's chunk scheme, which the sequence files share: a chunk size at +8,
// the highest record number at +12 and a table of record offsets from +16, relative to
// the chunk, 0xFFFFFFFF for an absent record. Every offset of the format is here.
namespace layout {
constexpr std::size_t kVers = 0;
constexpr std::size_t kHead = 16;
constexpr std::size_t kHeadHeaderSize = 12;
constexpr std::size_t kHeadBodySize = 16;
// Where the Head chunk keeps the record chunks' offsets (each from the header's start).
constexpr std::size_t kHeadProg = 20;
constexpr std::size_t kHeadSset = 24;
constexpr std::size_t kHeadSmpl = 28;
constexpr std::size_t kHeadVagi = 32;
constexpr std::size_t kHeadBytes = 36;
constexpr std::size_t kChunkMaxRecord = 12;
constexpr std::size_t kChunkTable = 16;
constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

constexpr std::size_t kProgramBytes = 36;
constexpr std::size_t kSplitBlockBytes = 20;
constexpr std::size_t kSampleSetBytes = 4;  // then the u16 sample indices
constexpr std::size_t kSampleBytes = 42;
constexpr std::size_t kVagBytes = 8;
}  // namespace layout

// A tag as the library writes it: the four characters stored as one little-endian word,
// so the bytes of "Vers" read "sreV" in the file.
constexpr std::uint32_t tag(std::string_view text) {
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}
constexpr std::uint32_t kCreator = tag("SCEI");

std::string tag_text(std::uint32_t word) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((word >> shift) & 0xFF);
    out += (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  return out;
}

// The offset arithmetic works in 64 bits, so offsets from the file never wrap.
bool fits(ByteView bytes, std::uint64_t offset, std::uint64_t count) {
  return offset <= bytes.size() && count <= bytes.size() - offset;
}

DataError past_header(std::string_view what, std::uint64_t offset, ByteView bytes) {
  return DataError::format(fmt::format("{} at 0x{:x} runs past the header (0x{:x} bytes)", what, offset, bytes.size()));
}

// Checks the creator and type words of a chunk.
std::expected<void, DataError> expect_chunk(ByteView bytes, std::uint64_t at, std::string_view type) {
  if (!fits(bytes, at, 8)) return std::unexpected(past_header(fmt::format("{} chunk", type), at, bytes));
  const std::uint32_t creator = le::u32(bytes.data() + at);
  const std::uint32_t found = le::u32(bytes.data() + at + 4);
  if (creator != kCreator || found != tag(type)) {
    return std::unexpected(DataError::format(
        fmt::format("expected SCEI/{} at 0x{:x}, found {}/{}", type, at, tag_text(creator), tag_text(found))));
  }
  return {};
}

// Field readers over a record already checked to lie inside the header.
struct Fields {
  const std::uint8_t* p;
  std::uint8_t u8(std::size_t at) const { return p[at]; }
  std::int8_t i8(std::size_t at) const { return std::int8_t(p[at]); }
  std::uint16_t u16(std::size_t at) const { return le::u16(p + at); }
  std::int16_t i16(std::size_t at) const { return std::int16_t(le::u16(p + at)); }
  std::uint32_t u32(std::size_t at) const { return le::u32(p + at); }
};

SplitBlock read_split_block(Fields f) {
  SplitBlock s;
  s.sample_set = f.u16(0);
  s.key_low = f.u8(2);
  s.crossfade_key = f.u8(3);
  s.key_high = f.u8(4);
  s.bend_low = f.u16(6);
  s.bend_high = f.u16(8);
  s.key_follow_pitch_lfo = f.i8(10);
  s.key_follow_pitch_lfo_centre = f.u8(11);
  s.key_follow_amp_lfo = f.i8(12);
  s.key_follow_amp_lfo_centre = f.u8(13);
  s.key_follow_pan = f.i8(14);
  s.key_follow_pan_centre = f.u8(15);
  s.volume = f.u8(16);
  s.pan = f.i8(17);
  s.transpose = f.i8(18);
  s.detune = f.i8(19);
  return s;
}

// How many split blocks and sample indices the whole bank may still decode: as many as
// the header's bytes could hold. Records of a real bank each have their own bytes; a
// table whose entries all name one long record would otherwise turn a small header
// into a large allocation.
struct Budget {
  std::size_t split_blocks;
  std::size_t sample_indices;
};

DataError over_budget(std::string_view record, std::size_t index, std::uint64_t at, std::string_view what) {
  return DataError::format(fmt::format("{} record {} at 0x{:x}: the records' {} add up to more than the header holds",
                                       record, index, at, what));
}

DataResult<BankProgram> read_program(ByteView bytes, std::uint64_t at, std::size_t index, Budget& budget) {
  if (!fits(bytes, at, layout::kProgramBytes)) {
    return std::unexpected(past_header(fmt::format("Prog record {}", index), at, bytes));
  }
  const Fields f{bytes.data() + at};
  BankProgram p;
  p.split_offset = f.u32(0);
  p.split_count = f.u8(4);
  p.split_size = f.u8(5);
  p.volume = f.u8(6);
  p.pan = f.i8(7);
  p.transpose = f.i8(8);
  p.detune = f.i8(9);
  p.key_follow_pan = f.i8(10);
  p.key_follow_pan_centre = f.u8(11);
  p.attribute = f.u8(12);
  p.pitch_lfo_wave = f.u8(14);
  p.amp_lfo_wave = f.u8(15);
  p.pitch_lfo_start_phase = f.u8(16);
  p.amp_lfo_start_phase = f.u8(17);
  p.pitch_lfo_phase_random = f.u8(18);
  p.amp_lfo_phase_random = f.u8(19);
  p.pitch_lfo_cycle = f.u16(20);
  p.amp_lfo_cycle = f.u16(22);
  p.pitch_lfo_depth_positive = f.i16(24);
  p.pitch_lfo_depth_negative = f.i16(26);
  p.midi_pitch_depth_positive = f.i16(28);
  p.midi_pitch_depth_negative = f.i16(30);
  p.amp_lfo_depth_positive = f.i8(32);
  p.amp_lfo_depth_negative = f.i8(33);
  p.midi_amp_depth_positive = f.i8(34);
  p.midi_amp_depth_negative = f.i8(35);

  if (p.split_count == 0) return p;
  if (p.split_size < layout::kSplitBlockBytes) {
    return std::unexpected(
        DataError::format(fmt::format("Prog record {} at 0x{:x} has split blocks of {} bytes, under {}", index, at,
                                      p.split_size, layout::kSplitBlockBytes)));
  }
  const std::uint64_t first = at + p.split_offset;
  const std::uint64_t span = std::uint64_t(p.split_count - 1) * p.split_size + layout::kSplitBlockBytes;
  if (!fits(bytes, first, span)) {
    return std::unexpected(past_header(fmt::format("Prog record {}'s split blocks", index), first, bytes));
  }
  if (p.split_count > budget.split_blocks) return std::unexpected(over_budget("Prog", index, at, "split blocks"));
  budget.split_blocks -= p.split_count;
  p.split_blocks.reserve(p.split_count);
  for (std::size_t i = 0; i < p.split_count; ++i) {
    p.split_blocks.push_back(read_split_block(Fields{bytes.data() + first + i * p.split_size}));
  }
  return p;
}

DataResult<SampleSet> read_sample_set(ByteView bytes, std::uint64_t at, std::size_t index, Budget& budget) {
  if (!fits(bytes, at, layout::kSampleSetBytes)) {
    return std::unexpected(past_header(fmt::format("Sset record {}", index), at, bytes));
  }
  const Fields f{bytes.data() + at};
  SampleSet s;
  s.velocity_curve = f.u8(0);
  s.velocity_low = f.u8(1);
  s.velocity_high = f.u8(2);
  s.sample_count = f.u8(3);
  const std::uint64_t list = at + layout::kSampleSetBytes;
  if (!fits(bytes, list, std::uint64_t(s.sample_count) * 2)) {
    return std::unexpected(past_header(fmt::format("Sset record {}'s sample indices", index), list, bytes));
  }
  if (s.sample_count > budget.sample_indices) return std::unexpected(over_budget("Sset", index, at, "sample indices"));
  budget.sample_indices -= s.sample_count;
  s.samples.reserve(s.sample_count);
  for (std::size_t i = 0; i < s.sample_count; ++i) s.samples.push_back(f.u16(layout::kSampleSetBytes + 2 * i));
  return s;
}

DataResult<BankSample> read_sample(ByteView bytes, std::uint64_t at, std::size_t index) {
  if (!fits(bytes, at, layout::kSampleBytes)) {
    return std::unexpected(past_header(fmt::format("Smpl record {}", index), at, bytes));
  }
  const Fields f{bytes.data() + at};
  BankSample s;
  s.vag = f.u16(0);
  s.velocity_low = f.u8(2);
  s.crossfade_velocity = f.u8(3);
  s.velocity_high = f.u8(4);
  s.velocity_follow_pitch_lfo = f.i8(5);
  s.velocity_follow_pitch_lfo_centre = f.u8(6);
  s.velocity_follow_pitch_lfo_curve = f.u8(7);
  s.velocity_follow_amp_lfo = f.i8(8);
  s.velocity_follow_amp_lfo_centre = f.u8(9);
  s.velocity_follow_amp_lfo_curve = f.u8(10);
  s.base_note = f.u8(11);
  s.detune = f.i8(12);
  s.pan = f.i8(13);
  s.group = f.u8(14);
  s.priority = f.u8(15);
  s.volume = f.u8(16);
  s.envelope1 = f.u16(18);
  s.envelope2 = f.u16(20);
  s.attack_follow = f.i8(22);
  s.attack_follow_centre = f.u8(23);
  s.decay_follow = f.i8(24);
  s.decay_follow_centre = f.u8(25);
  s.sustain_rate_follow = f.i8(26);
  s.sustain_rate_follow_centre = f.u8(27);
  s.release_follow = f.i8(28);
  s.release_follow_centre = f.u8(29);
  s.sustain_level_follow = f.i8(30);
  s.sustain_level_follow_centre = f.u8(31);
  s.pitch_lfo_delay = f.u16(32);
  s.pitch_lfo_fade = f.u16(34);
  s.amp_lfo_delay = f.u16(36);
  s.amp_lfo_fade = f.u16(38);
  s.lfo_attribute = f.u8(40);
  s.spu_attribute = f.u8(41);
  return s;
}

DataResult<VagInfo> read_vag(ByteView bytes, std::uint64_t at, std::size_t index) {
  if (!fits(bytes, at, layout::kVagBytes)) {
    return std::unexpected(past_header(fmt::format("Vagi record {}", index), at, bytes));
  }
  const Fields f{bytes.data() + at};
  return VagInfo{.offset = f.u32(0), .sample_rate = f.u16(4), .loop = f.u8(6) != 0};
}

// Reads one record chunk into its list: the chunk at the offset the Head chunk gives
// (none when absent), its record table, and each record through `read`.
template <class Record, class Reader>
std::expected<void, DataError> read_chunk(ByteView bytes, std::uint32_t chunk, std::string_view type, Reader read,
                                          std::vector<std::optional<Record>>& out) {
  if (chunk == layout::kAbsent) return {};
  if (auto ok = expect_chunk(bytes, chunk, type); !ok) return ok;
  if (!fits(bytes, std::uint64_t(chunk) + layout::kChunkMaxRecord, 4)) {
    return std::unexpected(past_header(fmt::format("{} chunk", type), chunk, bytes));
  }
  // The highest record number; 0xFFFFFFFF (-1) leaves the chunk without records.
  const std::uint64_t count = std::uint64_t(le::u32(bytes.data() + chunk + layout::kChunkMaxRecord) + 1u);
  const std::uint64_t table = std::uint64_t(chunk) + layout::kChunkTable;
  // Checked before anything is allocated: a record count from the file is bounded by
  // the table's bytes.
  if (!fits(bytes, table, count * 4)) {
    return std::unexpected(past_header(fmt::format("{} chunk's record table", type), table, bytes));
  }
  out.reserve(std::size_t(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t offset = le::u32(bytes.data() + table + 4 * i);
    if (offset == layout::kAbsent) {
      out.emplace_back();
      continue;
    }
    auto record = read(bytes, std::uint64_t(chunk) + offset, i);
    if (!record) return std::unexpected(std::move(record.error()));
    out.emplace_back(std::move(*record));
  }
  return {};
}

}  // namespace

DataResult<std::shared_ptr<const SceiBank>> SceiBank::parse(ByteView header) {
  if (auto ok = expect_chunk(header, layout::kVers, "Vers"); !ok) return std::unexpected(ok.error());
  if (auto ok = expect_chunk(header, layout::kHead, "Head"); !ok) return std::unexpected(ok.error());
  if (!fits(header, layout::kHead, layout::kHeadBytes)) {
    return std::unexpected(past_header("Head chunk", layout::kHead, header));
  }
  const std::uint8_t* head = header.data() + layout::kHead;

  auto bank = std::make_shared<SceiBank>();
  bank->header_size = le::u32(head + layout::kHeadHeaderSize);
  bank->body_size = le::u32(head + layout::kHeadBodySize);
  Budget budget{header.size() / layout::kSplitBlockBytes, header.size() / 2};
  auto program = [&](ByteView b, std::uint64_t at, std::size_t i) { return read_program(b, at, i, budget); };
  auto sample_set = [&](ByteView b, std::uint64_t at, std::size_t i) { return read_sample_set(b, at, i, budget); };
  std::expected<void, DataError> ok =
      read_chunk(header, le::u32(head + layout::kHeadProg), "Prog", program, bank->programs);
  if (ok) ok = read_chunk(header, le::u32(head + layout::kHeadSset), "Sset", sample_set, bank->sample_sets);
  if (ok) ok = read_chunk(header, le::u32(head + layout::kHeadSmpl), "Smpl", read_sample, bank->samples);
  if (ok) ok = read_chunk(header, le::u32(head + layout::kHeadVagi), "Vagi", read_vag, bank->vags);
  if (!ok) return std::unexpected(std::move(ok.error()));
  return bank;
}

DataResult<SceiSequence> SceiSequence::parse(ByteView bytes) {
  auto tagged = [&](std::size_t at, std::string_view type) {
    return fits(bytes, at, 8) && le::u32(bytes.data() + at) == kCreator && le::u32(bytes.data() + at + 4) == tag(type);
  };
  if (!tagged(0, "Vers")) return std::unexpected(DataError::format("not an SCEI .sq: no Vers chunk"));
  if (!tagged(0x10, "Sequ")) return std::unexpected(DataError::format("no Sequ chunk at 0x10"));
  return SceiSequence{.bytes = std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

}  // namespace tovel
