/*
 * Builds a sound data image in memory together with the table rows that say where each piece of it
 * lies. One set of bank records, a single looped sine sample, serves the common, area and music
 * banks alike, and their bodies and sequences differ. The common bank goes in first, then the area
 * banks, then the music bank. The file's current size is the layout cursor, so each later bank's
 * start has to be read before place() grows the file.
 */
#include "audio_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "adpcm_encoder.h"
#include "bank_builder.h"
#include "iso_builder.h"
#include "synth_bank.h"

namespace tovel::test {
namespace {

// Grows the file as needed but does not shrink it; bytes skipped before `at` become zero.
void put_at(std::vector<std::uint8_t>& file, std::size_t at, const std::vector<std::uint8_t>& bytes) {
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size());
  std::ranges::copy(bytes, file.begin() + std::ptrdiff_t(at));
}

// Rounds up to a multiple of 2048: 2049 gives 4096, while 2048 stays as it is.
std::size_t sector_after(std::size_t at) { return (at + 2047) / 2048 * 2048; }

// The header at `at`, the sequences after it and the body on the next sector after them;
// gives the header's size.
std::int32_t place(std::vector<std::uint8_t>& file, std::size_t at, const SceiBank& records,
                   const std::vector<std::uint8_t>& body, const std::vector<std::vector<std::uint8_t>>& sequences = {}) {
  BankSpec desc;
  desc.programs = records.programs;
  desc.sample_sets = records.sample_sets;
  desc.samples = records.samples;
  desc.vags = records.vags;
  desc.body_size = std::uint32_t(body.size());
  const std::vector<std::uint8_t> header = write_bank(desc).bytes;
  put_at(file, at, header);
  std::size_t end = at + header.size();
  // Sequences follow the header with no padding between them; the body alone is aligned.
  for (const auto& sq : sequences) put_at(file, end, sq), end += sq.size();
  put_at(file, sector_after(end), body);
  return std::int32_t(header.size());
}

}  // namespace

std::vector<std::int16_t> sine_loop(int amplitude) {
  std::vector<std::int16_t> s(336);
  for (std::size_t k = 0; k < s.size(); ++k)
    s[k] = std::int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * double(k) / 48)));
  return s;
}

SeRow se_row(std::uint8_t program, std::uint8_t channel, std::int8_t key, std::int8_t velocity, std::uint16_t range) {
  SeRow r;
  // A negative key or velocity keeps its bit pattern, so -1 is stored as 0xFF.
  r.bytes = {program, 0, channel, std::uint8_t(key), std::uint8_t(velocity), 0};
  r.value = range;
  return r;
}

AudioFixture audio_fixture(const AudioFixtureDesc& desc) {
  AudioFixture f;
  SceiBank records = synth_bank_records({synth_sample({.base_note = 60})});
  records.vags = {VagInfo{.offset = 0, .sample_rate = 48000, .loop = true}};
  f.common_body = encode_adpcm(sine_loop(), AdpcmEnd::Loop);
  const std::int32_t header = place(f.snddata, desc.common_offset, records, f.common_body);
  f.table.commse = {desc.common_offset, std::uint32_t(header), desc.area_base};
  std::uint32_t seed = 7;
  for (std::uint32_t body : desc.area_bodies) {
    const std::size_t at = sector_after(f.snddata.size());
    // The seed steps from 7 upward, one per body.
    const std::int32_t size = place(f.snddata, at, records, pattern_bytes(body, seed++));
    f.area_offsets.push_back(std::int32_t(at));
    f.table.desktop.sequences.push_back({.offset = std::int32_t(at), .header_size = size});
  }
  if (!desc.music.empty()) {
    const std::size_t at = sector_after(f.snddata.size());
    SequenceRow row{.offset = std::int32_t(at), .header_size = place(f.snddata, at, records, f.common_body, desc.music)};
    // Three sizes at most are recorded, though place() has written every sequence into the file.
    for (std::size_t k = 0; k < desc.music.size() && k < 3; ++k) row.sequence_sizes[k] = std::int32_t(desc.music[k].size());
    const VolumeRow volumes{{VolumeEntry{0, 1, 256}, VolumeEntry{1, 2, 256}, VolumeEntry{2, 3, 256}}};
    for (SoundSet* set : {&f.table.desktop, &f.table.field[0]}) {
      // Inserting at the front moves the desktop's area rows up by one: with two area bodies, the
      // second goes from index 1 to 2. The volumes and play types are then refilled to the same
      // length, which keeps the three lists parallel.
      set->sequences.insert(set->sequences.begin(), row);
      set->volumes.assign(set->sequences.size(), volumes);
      set->play_types.assign(set->sequences.size(), 0);
    }
    f.table.wave.push_back(WaveRow{{1, 0, 0, 0}});
    f.music_offset = row.offset;
  }
  for (int n = 0; n < 20; ++n) f.table.se.push_back(se_row(0, 0, 60, 100));
  return f;
}

}  // namespace tovel::test
