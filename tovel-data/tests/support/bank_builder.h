#pragma once
// Sound-bank headers for tests: the Vers and Head chunks, then the "Vagi", "Smpl", "Sset"
// and "Prog" chunks with their record tables and records, from records given as structs
// or, to test the byte layout itself, as raw bytes.
//
//   test::BankSpec desc;
//   desc.programs.push_back(BankProgram{.volume = 100, .split_blocks = {SplitBlock{}}});
//   desc.vags.push_back(VagInfo{.offset = 0, .sample_rate = 44100});
//   auto written = test::write_bank(desc);
//   auto bank = SceiBank::parse(written.bytes);
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/scei.h"

namespace tovel::test {

using Bytes = std::vector<std::uint8_t>;

// Records as their bytes; nullopt writes 0xFFFFFFFF in the record table.
struct RawBank {
  std::vector<std::optional<Bytes>> programs, sample_sets, samples, vags;
  std::uint32_t body_size = 0;
};

struct BankSpec {
  std::vector<std::optional<BankProgram>> programs;
  std::vector<std::optional<SampleSet>> sample_sets;
  std::vector<std::optional<BankSample>> samples;
  std::vector<std::optional<VagInfo>> vags;
  std::uint32_t body_size = 0;
};

inline constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;

// Appends a chunk's creator and type words: "SCEI" and `type`, each stored as a
// little-endian word of its text, so that the file's bytes read "IECS" and the type reversed.
void put_scei_tag(Bytes& out, std::string_view type);

// The written header and where its parts went, for tests that break a given byte.
struct WrittenBank {
  Bytes bytes;
  // Offsets of the chunks from the header's start (kNoRecord for an empty list, which
  // is written as an absent chunk).
  std::uint32_t prog = kNoRecord, sset = kNoRecord, smpl = kNoRecord, vagi = kNoRecord;
  // Each record's offset from the header's start, kNoRecord when absent.
  std::vector<std::uint32_t> program_at, sample_set_at, sample_at, vag_at;
};

WrittenBank write_bank(const RawBank& bank);
WrittenBank write_bank(const BankSpec& bank);

// One record's bytes. A program's split blocks follow its 36 bytes at once, 20 bytes
// each; its split offset, count and size are written from its list, not its fields.
// A sample set's count is its list's length.
Bytes program_bytes(const BankProgram& program);
Bytes sample_set_bytes(const SampleSet& set);
Bytes sample_bytes(const BankSample& sample);
Bytes vag_bytes(const VagInfo& vag);

// What SceiBank::parse gives for a program written by program_bytes: its offset, count
// and size fields as written.
BankProgram as_written(BankProgram program);
SampleSet as_written(SampleSet set);

}  // namespace tovel::test
