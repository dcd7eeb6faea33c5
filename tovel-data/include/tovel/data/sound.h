#pragma once
// The `sound` group: where the console's sequence banks lie in DATA/SNDDATA.BIN, the
// sequence and volume rows of every kind of scene, and the sound-effect, wave and music
// tables; and the bank table the audio engine builds from the disc file at each start.
//
//   auto banks = SoundBanks::load(source);          // DataError: the game runs silent
//   auto common = banks->common_bank();             // loaded first, always
//   auto scene = store::sound(v).scene_sound({.kind = 4, .index = 2});
//   if (scene.found) auto bank = banks->bank_at(scene.sequence.offset);
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tovel/data/error.h"
#include "tovel/data/scei.h"
#include "tovel/data/store.h"
#include "tovel/data/table_reader.h"
#include "tovel/data/volume.h"

namespace tovel {

class DiscSource;

// One console sqData row: a bank and the sequence blocks after its header.
struct SequenceRow {
  std::int32_t offset = 0;       // of the bank's header in SNDDATA.BIN; negative: empty row
  std::int32_t header_size = 0;  // 0 or less: empty row
  std::array<std::int32_t, 3> sequence_sizes{};  // 0 or negative: no block
  std::int32_t spu_size = 0;     // sound RAM the table gives the bank's samples

  // Whether the row names a bank at all.
  bool names_bank() const { return offset >= 0 && header_size > 0; }
  bool operator==(const SequenceRow&) const = default;
};

// One of the three entries of a console sqVolTbl row; the audio engine reads them.
struct VolumeEntry {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int16_t c = 0;
  bool operator==(const VolumeEntry&) const = default;
};
struct VolumeRow {
  std::array<VolumeEntry, 3> entries{};
  bool operator==(const VolumeRow&) const = default;
};

// The sequence tables of one kind of scene; the volume row at an index goes with the
// sequence row at the same index.
struct SoundSet {
  std::vector<SequenceRow> sequences;
  std::vector<VolumeRow> volumes;
  std::vector<std::uint8_t> play_types;  // empty for the kinds with no play-type table
};

// One "seData" row: byte 0 the program, 2 the MIDI channel, 3 the key, 4 the velocity.
struct SeRow {
  std::array<std::uint8_t, 6> bytes{};
  std::uint16_t value = 0;
  bool operator==(const SeRow&) const = default;
};

// Words 1, 2, 3 and 5 of the desktop program's "Wave" rows.
struct WaveRow {
  std::array<std::int32_t, 4> values{};
  bool operator==(const WaveRow&) const = default;
};

// A "bgmWavTbl" row joined with its "bgmParam" row.
struct BgmRow {
  std::int32_t offset = 0;  // of the track in VOICE/BGM.BIN
  std::int32_t size = 0;
  std::int32_t param = 0;
  std::int16_t param_a = 0;
  std::int16_t param_b = 0;
  bool operator==(const BgmRow&) const = default;
};

// A scene whose music is asked for (a BGM request row without its last word; the game's
// SqLoad target has another shape and lives with the audio engine). Kinds: 1 desktop, 2 town, 3 field (of `field_type`
// 0 to 11), 4 dungeon, 5 event, 6 stream, 7 title; no kind asks for the top page.
struct BgmRequest {
  std::int32_t kind = 0;
  std::int32_t field_type = 0;
  std::int32_t index = 0;
};

// The rows a scene plays, copied; both are zero when not found.
struct SceneSound {
  bool found = false;
  SequenceRow sequence;
  VolumeRow volume;
};

struct SoundTable {
  // The console's "commseTbl": the common sound-effect bank's header offset and size,
  // and the sound RAM its samples take (every other bank's samples go after it).
  std::array<std::uint32_t, 3> commse{};
  std::array<SoundSet, 12> field;  // by field sound type
  SoundSet dungeon, town, title, desktop, toppage, event, stream;
  std::vector<SeRow> se;
  std::vector<WaveRow> wave;
  std::vector<BgmRow> bgm;

  static SoundTable read(store::TableReader& r);

  // The sequence row of the scene and the volume row beside it; not found for a kind or
  // field type that selects no set, an index past either list, or a row that names no
  // bank. Allocates nothing.
  SceneSound scene_sound(BgmRequest scene) const;
};

// One distinct bank of SNDDATA.BIN, as the tables name it.
struct SoundBank {
  // "commseTbl", "field3[5]", "event[0]": every row that names this bank, as met.
  std::vector<std::string> labels;
  std::size_t index = 0;  // position in SoundBanks::banks
  std::int32_t offset = 0;
  std::int32_t header_size = 0;
  std::array<std::int32_t, 3> sequence_sizes{};  // none negative
  std::uint32_t body_size = 0;  // from the bank's own header
  std::int32_t spu_size = 0;

  struct Block {
    std::int64_t offset = 0;  // in SNDDATA.BIN
    std::int64_t size = 0;
    bool operator==(const Block&) const = default;
  };
  // The non-empty sequence blocks after the header, in file order.
  std::vector<Block> sequence_blocks() const;
};

// One bank ready for the sound processor. It owns its copies, so it outlives the
// SoundBanks that made it; the audio engine shares it with its output thread.
struct LoadedBank {
  SoundBank bank;
  std::shared_ptr<const SceiBank> header;
  std::vector<SceiSequence> sequences;  // one per block of sequence_blocks, in order
  std::vector<std::uint8_t> body;       // body_size bytes of sample data

  // The sequence the console plays as number n (0 to 2): the block that starts after
  // the sizes before n. None when n is past 2, when size n is 0 (n > 0), when there are
  // no blocks, or when no block starts there.
  const SceiSequence* sequence(int n) const;

 private:
  friend class SoundBanks;
  std::vector<std::int64_t> starts_;  // each sequence's block offset
};

using SharedBank = std::shared_ptr<const LoadedBank>;

// The bank table of one volume: every distinct bank its tables name, each header checked
// once when built; the file's bytes are kept and each load parses afresh.
class SoundBanks {
 public:
  // The source's volume, its DATA/SNDDATA.BIN, then build.
  static DataResult<SoundBanks> load(const DiscSource& source);
  // Over store::sound of the volume.
  static DataResult<SoundBanks> build(std::vector<std::uint8_t> bytes, Volume volume);
  // Over a given table, which must outlive the result.
  static DataResult<SoundBanks> build(std::vector<std::uint8_t> bytes, Volume volume, const SoundTable& table);

  // The bank of the first commseTbl word; NotFound "the common SE bank".
  DataResult<SharedBank> common_bank() const;
  // The bank whose header is at `offset`; NotFound "bank at 0x{}".
  DataResult<SharedBank> bank_at(std::int32_t offset) const;
  // The header, the sequence blocks and the sample body, each checked against the file.
  DataResult<SharedBank> load_bank(const SoundBank& bank) const;

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // Ascending by offset, each offset once.
  const std::vector<SoundBank>& banks() const { return banks_; }
  const SoundTable& table() const { return *table_; }
  Volume volume() const { return volume_; }

 private:
  SoundBanks(std::vector<std::uint8_t> bytes, std::vector<SoundBank> banks, const SoundTable& table, Volume volume)
      : bytes_(std::move(bytes)), banks_(std::move(banks)), table_(&table), volume_(volume) {}

  std::vector<std::uint8_t> bytes_;
  std::vector<SoundBank> banks_;
  const SoundTable* table_;
  Volume volume_;
};

namespace store {

// The volume's `sound` group, loaded once.
inline const SoundTable& sound(Volume volume) {
  return instance().group<SoundTable>(volume, Group::Sound, &SoundTable::read);
}
// The same, with the stop's text as a failure (nothing cached then).
std::expected<const SoundTable*, std::string> sound_checked(Volume volume);

}  // namespace store

}  // namespace tovel
