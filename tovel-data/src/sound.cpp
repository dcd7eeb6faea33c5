/*
 * Turns the store's sound tables into a list of banks and cuts those banks out of the sound data
 * file. SoundTable::read decodes the rows, and SoundBanks::build merges rows that share a header
 * offset, sorts the result and checks the headers against the file's bytes. common_bank and
 * bank_at then look up a merged bank and pass it to load_bank, which parses its header and
 * sequences and copies its sample body. A bank lies in the file as header, present sequence blocks
 * back to back, then the aligned body; a sequence size of zero or less means that block is absent.
 */
#include "tovel/data/sound.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "tovel/data/disc_source.h"

namespace tovel {
namespace {

using store::TableReader;

constexpr std::string_view kSndData = "DATA/SNDDATA.BIN";
// Sample bodies start on a sector of the disc file.
constexpr std::int64_t kBodyAlign = 2048;

SequenceRow read_sequence(TableReader& r) {
  SequenceRow row;
  row.offset = r.i32();
  row.header_size = r.i32();
  // Sizes stay signed and as stored here; the code that uses them treats zero or less as no block.
  for (auto& s : row.sequence_sizes) s = r.i32();
  row.spu_size = r.i32();
  return row;
}

// Fields are read one at a time, two 32-bit words and a 16-bit one per entry, so padding in the
// struct has no effect on what is consumed.
VolumeRow read_volume(TableReader& r) {
  VolumeRow row;
  for (auto& e : row.entries) {
    e.a = r.i32();
    e.b = r.i32();
    e.c = r.i16();
  }
  return row;
}

SoundSet read_set(TableReader& r) {
  SoundSet set;
  set.sequences = r.vec(read_sequence);
  set.volumes = r.vec(read_volume);
  set.play_types = r.vec([](TableReader& r) { return r.u8(); });
  return set;
}

SeRow read_se(TableReader& r) {
  SeRow row;
  for (auto& b : row.bytes) b = r.u8();
  row.value = r.u16();
  return row;
}

WaveRow read_wave(TableReader& r) {
  WaveRow row;
  for (auto& v : row.values) v = r.i32();
  return row;
}

BgmRow read_bgm(TableReader& r) {
  BgmRow row;
  row.offset = r.i32();
  row.size = r.i32();
  row.param = r.i32();
  row.param_a = r.i16();
  row.param_b = r.i16();
  return row;
}

// A header offset as the console's tables write it: a negative row value shows as the
// unsigned word it was.
std::uint32_t hex(std::int32_t offset) { return static_cast<std::uint32_t>(offset); }

// The offset is bounded before the subtraction, so length - offset cannot go negative, and no sum
// is formed that could overflow. An empty range at the very end passes: offset 2048, size 0,
// length 2048.
bool inside(std::int64_t offset, std::int64_t size, std::size_t length) {
  return offset >= 0 && size >= 0 && offset <= static_cast<std::int64_t>(length) &&
         size <= static_cast<std::int64_t>(length) - offset;
}

DataError past_snddata(std::int64_t offset, std::int64_t size) {
  return DataError::format(fmt::format("0x{:x}+{} runs past SNDDATA.BIN", offset, size));
}

std::int32_t at_least_zero(std::int32_t v) { return std::max(v, 0); }

// The sets other than the field's, in the order the bank table meets them, with the
// names their labels use.
std::array<std::pair<std::string_view, const SoundSet*>, 7> named_sets(const SoundTable& t) {
  return {{{"dungeon", &t.dungeon},
           {"town", &t.town},
           {"title", &t.title},
           {"desktop", &t.desktop},
           {"toppage", &t.toppage},
           {"event", &t.event},
           {"stream", &t.stream}}};
}

// Step 3 of building the table: a new bank, one more label, or the disagreement.
std::expected<void, DataError> add_candidate(std::vector<SoundBank>& banks, const SequenceRow& row,
                                             std::string label) {
  // Sizes are clamped before they are compared, so a row with -1 for an absent sequence agrees
  // with one that has 0.
  std::array<std::int32_t, 3> sizes{};
  std::ranges::transform(row.sequence_sizes, sizes.begin(), at_least_zero);
  auto same = std::ranges::find(banks, row.offset, &SoundBank::offset);
  if (same == banks.end()) {
    // The body size is provisional: build replaces it with the one from the parsed header. The spu
    // size stays that of the first row seen and is not compared for later rows.
    banks.push_back(SoundBank{.labels = {std::move(label)},
                              .offset = row.offset,
                              .header_size = row.header_size,
                              .sequence_sizes = sizes,
                              .body_size = static_cast<std::uint32_t>(row.spu_size),
                              .spu_size = row.spu_size});
    return {};
  }
  if (same->header_size != row.header_size || same->sequence_sizes != sizes) {
    return std::unexpected(DataError::format(
        fmt::format("{} disagrees with {} about bank 0x{:x}", label, same->labels.front(), hex(row.offset))));
  }
  same->labels.push_back(std::move(label));
  return {};
}

}  // namespace

// The reads must follow the stored order and use up the group exactly, because decode_group
// reports leftover bytes as an error.
SoundTable SoundTable::read(TableReader& r) {
  SoundTable t;
  for (auto& w : t.commse) w = r.u32();
  for (auto& set : t.field) set = read_set(r);
  for (SoundSet* set : {&t.dungeon, &t.town, &t.title, &t.desktop, &t.toppage, &t.event, &t.stream})
    *set = read_set(r);
  t.se = r.vec(read_se);
  t.wave = r.vec(read_wave);
  t.bgm = r.vec(read_bgm);
  return t;
}

// Picks a set by the scene's kind, then a row by its index. An unknown kind, an index out of range
// or a row that names no bank all give the empty result.
SceneSound SoundTable::scene_sound(BgmRequest scene) const {
  const SoundSet* set = nullptr;
  switch (scene.kind) {
    case 1: set = &desktop; break;
    case 2: set = &town; break;
    case 3:
      // The cast turns a negative field type into a huge value, so one comparison rejects both
      // ends of the range.
      if (static_cast<std::uint32_t>(scene.field_type) < field.size()) set = &field[scene.field_type];
      break;
    case 4: set = &dungeon; break;
    case 5: set = &event; break;
    case 6: set = &stream; break;
    case 7: set = &title; break;
    default: break;
  }
  if (set == nullptr || scene.index < 0) return {};
  const auto i = static_cast<std::size_t>(scene.index);
  // The sequence and volume rows are parallel lists read separately, so the index has to fit both.
  if (i >= set->sequences.size() || i >= set->volumes.size()) return {};
  const SequenceRow& row = set->sequences[i];
  if (!row.names_bank()) return {};
  return {.found = true, .sequence = row, .volume = set->volumes[i]};
}

std::vector<SoundBank::Block> SoundBank::sequence_blocks() const {
  std::vector<Block> out;
  // Widened to 64 bits so that summing 32-bit table values cannot overflow. With offset 4096,
  // header size 512 and sizes {100, 0, 50}, the blocks are 100 bytes at 4608 and 50 bytes at 4708.
  std::int64_t at = std::int64_t(offset) + header_size;
  for (std::int32_t size : sequence_sizes) {
    if (size <= 0) continue;
    out.push_back({at, size});
    at += size;
  }
  return out;
}

// Finds slot n by its start offset, because absent blocks are not stored and n is therefore no
// index into sequences. With sizes {100, 0, 50}, slot 2 starts 100 bytes after the header and is
// sequences[1].
const SceiSequence* LoadedBank::sequence(int n) const {
  if (n < 0 || n > 2) return nullptr;
  const auto& sizes = bank.sequence_sizes;
  // Slot 0 is exempt from this test. When its own size is zero it starts right after the header,
  // which is also where the first present block starts, so that block is returned.
  if (n > 0 && sizes[n] <= 0) return nullptr;
  if (std::ranges::all_of(sizes, [](std::int32_t s) { return s <= 0; })) return nullptr;
  std::int64_t start = std::int64_t(bank.offset) + bank.header_size;
  for (int i = 0; i < n; ++i) start += at_least_zero(sizes[i]);
  for (std::size_t i = 0; i < starts_.size(); ++i)
    if (starts_[i] == start) return &sequences[i];
  return nullptr;
}

DataResult<SoundBanks> SoundBanks::load(const DiscSource& source) {
  auto volume = source.volume();
  if (!volume) return std::unexpected(std::move(volume.error()));
  auto bytes = source.read(kSndData);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return build(std::move(*bytes), *volume);
}

DataResult<SoundBanks> SoundBanks::build(std::vector<std::uint8_t> bytes, Volume volume) {
  return build(std::move(bytes), volume, store::sound(volume));
}

DataResult<SoundBanks> SoundBanks::build(std::vector<std::uint8_t> bytes, Volume volume, const SoundTable& table) {
  // 1-3. The common bank first, whatever its row holds, then every row that names a
  // bank, merged by header offset.
  std::vector<SoundBank> banks;
  // The common bank is described by three bare words, so they are put into row form to go through
  // the same merge. Being first, it supplies the label that a later row disagreeing at its offset
  // is reported against.
  const SequenceRow common{.offset = static_cast<std::int32_t>(table.commse[0]),
                           .header_size = static_cast<std::int32_t>(table.commse[1]),
                           .spu_size = static_cast<std::int32_t>(table.commse[2])};
  if (auto ok = add_candidate(banks, common, "commseTbl"); !ok) return std::unexpected(std::move(ok.error()));
  auto add_set = [&](std::string_view name, const SoundSet& set) -> std::expected<void, DataError> {
    for (std::size_t i = 0; i < set.sequences.size(); ++i) {
      const SequenceRow& row = set.sequences[i];
      if (!row.names_bank()) continue;
      // The label keeps the row's index in its set, skipped rows included, so "town[2]" can be
      // looked up directly in the table.
      if (auto ok = add_candidate(banks, row, fmt::format("{}[{}]", name, i)); !ok) return ok;
    }
    return {};
  };
  for (std::size_t i = 0; i < table.field.size(); ++i)
    if (auto ok = add_set(fmt::format("field{}", i), table.field[i]); !ok) return std::unexpected(ok.error());
  for (const auto& [name, set] : named_sets(table))
    if (auto ok = add_set(name, *set); !ok) return std::unexpected(ok.error());

  // 4-5. In file order, each header inside the file and parsing; its body size is the
  // header's own, not the table's.
  std::ranges::stable_sort(banks, {}, &SoundBank::offset);
  for (std::size_t i = 0; i < banks.size(); ++i) {
    SoundBank& bank = banks[i];
    // The index is the position in file order, so it can be set only after the sort.
    bank.index = i;
    // A negative offset sorts to the front and fails here, before the casts to size_t below.
    // Sequence blocks and sample bodies are not checked until load_bank.
    if (!inside(bank.offset, bank.header_size, bytes.size())) {
      return std::unexpected(DataError::format(fmt::format("bank at 0x{:x} runs past the file", hex(bank.offset))));
    }
    auto header = SceiBank::parse(ByteView(bytes).subspan(std::size_t(bank.offset), std::size_t(bank.header_size)));
    if (!header) return std::unexpected(std::move(header.error()));
    bank.body_size = (*header)->body_size;
  }
  return SoundBanks(std::move(bytes), std::move(banks), table, volume);
}

// Uses the same signed cast as build, so the offset compares equal to the one stored for the
// merged bank.
DataResult<SharedBank> SoundBanks::common_bank() const {
  const auto offset = static_cast<std::int32_t>(table_->commse[0]);
  auto bank = std::ranges::find(banks_, offset, &SoundBank::offset);
  if (bank == banks_.end()) return std::unexpected(DataError::not_found("the common SE bank"));
  return load_bank(*bank);
}

// The offset must be exactly where a bank's header starts; one inside a bank is not found.
DataResult<SharedBank> SoundBanks::bank_at(std::int32_t offset) const {
  auto bank = std::ranges::find(banks_, offset, &SoundBank::offset);
  if (bank == banks_.end()) return std::unexpected(DataError::not_found(fmt::format("bank at 0x{:x}", hex(offset))));
  return load_bank(*bank);
}

// Parses and copies anew on every call, and checks each range before cutting it from the file. Any
// failure returns an error and drops the partly filled bank.
DataResult<SharedBank> SoundBanks::load_bank(const SoundBank& bank) const {
  const ByteView file(bytes_);
  // 1. The header.
  if (!inside(bank.offset, bank.header_size, file.size())) {
    return std::unexpected(past_snddata(bank.offset, bank.header_size));
  }
  auto header = SceiBank::parse(file.subspan(std::size_t(bank.offset), std::size_t(bank.header_size)));
  if (!header) return std::unexpected(std::move(header.error()));

  // 2. Each sequence block, copied by its parse.
  auto loaded = std::make_shared<LoadedBank>();
  for (const SoundBank::Block& block : bank.sequence_blocks()) {
    if (!inside(block.offset, block.size, file.size())) return std::unexpected(past_snddata(block.offset, block.size));
    auto sequence = SceiSequence::parse(file.subspan(std::size_t(block.offset), std::size_t(block.size)));
    if (!sequence) return std::unexpected(std::move(sequence.error()));
    loaded->sequences.push_back(std::move(*sequence));
    // Pushed in step with sequences, since LoadedBank::sequence uses a position in this list as an
    // index into that one.
    loaded->starts_.push_back(block.offset);
  }

  // 3. The sample body, on the next sector boundary after the sequences.
  std::int64_t end = std::int64_t(bank.offset) + bank.header_size;
  for (std::int32_t size : bank.sequence_sizes) end += at_least_zero(size);
  // Rounds up to a multiple of 2048 and leaves an exact multiple alone: an end of 4758 gives 6805
  // / 2048 = 3, so the body starts at 6144, while 4096 stays 4096.
  const std::int64_t body = (end + kBodyAlign - 1) / kBodyAlign * kBodyAlign;
  if (!inside(body, bank.body_size, file.size())) return std::unexpected(past_snddata(body, bank.body_size));
  const auto from = file.begin() + body;
  loaded->body.assign(from, from + bank.body_size);

  loaded->bank = bank;
  loaded->header = std::move(*header);
  return loaded;
}

namespace store {

// Hands a failure back as text for the caller to deal with.
std::expected<const SoundTable*, std::string> sound_checked(Volume volume) {
  return instance().group_checked<SoundTable>(volume, Group::Sound, &SoundTable::read);
}

}  // namespace store

}  // namespace tovel
