#pragma once
// A cut-scene's files: the stream archives under STREAM/ and the two stream tables that
// say where each stream's gzip members lie, the members read, checked and joined into a
// small archive of their own, the loose archives that no table describes, every stream
// file loaded into the indexes the scene code looks chunks up in, and the gate movie's
// files and a stream's music changes.
//
//   auto header = stream::stream_header(volume, 12, second_voice);
//   auto files = stream::select_stream_files(*header, 0);
//   auto members = stream::read_stream_members(source, std::nullopt, *header, files);
//   auto archive = stream::build_member_archive(*members);
//   auto file = stream::load_stream_file(**archive, stream::member_stem(members->front()));
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/data/stream_tables.h"
#include "tovel/data/volume.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::stream {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kResidentTag = 0xFFFE, kLooseTag = 0xFFFF;
inline constexpr std::uint16_t kResidentKind = 0x10, kGroupKind = 2, kAlternativeKind = 4;

// The archive of each archive number, at number * 2 (+ 1 for the English voices).
extern const std::array<std::string_view, 12> archive_paths;

// One file of a stream as its table record holds it.
struct StreamTableEntry {
  Bytes name;
  std::int32_t offset = 0;  // from the stream's base, rounded up to 2048 when used
  std::int32_t size = 0;    // bytes to read; below 0 reads nothing
  std::int32_t unpacked_size = 0;
  std::uint16_t tag = 0;   // 0xFFFE resident, 0xFFFF loose
  std::uint16_t kind = 0;  // 0x10 resident only, 2 a group of alternatives, 4 a further one
  std::string name_text() const { return std::string(name.begin(), name.end()); }
  bool operator==(const StreamTableEntry&) const = default;
};

// A table record as an entry; a record without a name gives an empty name.
StreamTableEntry table_entry(const tovel::StreamFile& record);

struct StreamHeader {
  Bytes name;
  std::int32_t offset = 0;  // the stream's base in its archive
  std::int32_t size = 0, unpacked_size = 0;
  std::uint16_t tag = 0;  // the archive number
  std::uint16_t kind = 0;
  std::vector<StreamTableEntry> entries;
  std::uint64_t number = 0;
  bool from_lists_e = false;
};

// The stream's row of `lists`, or of `lists_e` for the second voice or when `lists` is
// empty: NotFound "stream {}" past `lists_e`, Format "stream {} has no header".
DataResult<StreamHeader> stream_header(const tovel::Stream& group, std::uint64_t number, bool second_voice);
DataResult<StreamHeader> stream_header(Volume volume, std::uint64_t number, bool second_voice);

struct StreamFileChoice {
  std::vector<StreamTableEntry> resident, scenes;
};
// The files loaded when the stream opens, and the scenes in play order with alternative
// `variant` of each group.
StreamFileChoice select_stream_files(const StreamHeader& header, std::uint64_t variant);

// Append every entry tagged resident, respectively every entry of the resident kind, in
// table order.
void collect_resident_entries(std::vector<StreamTableEntry>& target, std::span<const StreamTableEntry> entries);
void collect_kind16_entries(std::vector<StreamTableEntry>& target, std::span<const StreamTableEntry> entries);
// The files a stream keeps loaded for all its scenes: the entries tagged resident, then
// those of the resident kind. A stream's open and the gate movie's both build their
// resident list so.
std::vector<StreamTableEntry> resident_list(std::span<const StreamTableEntry> entries);

// The header's archive: NotFound "stream {}: archive {} is not on this disc" past 5.
DataResult<std::string_view> stream_archive_path(const StreamHeader& header);

struct StreamMember {
  StreamTableEntry entry;
  Bytes bytes;       // as read, the name rewritten for a "TMP.QRS" member
  std::string name;  // the gzip name, Latin-1
  std::uint64_t offset = 0;
};

// What a member read asks of a disc: the archive's record and one ranged read of it. A
// test wraps it to count the reads; a `DiscSource` is one through `DiscMemberSource`.
class MemberSource {
 public:
  virtual ~MemberSource() = default;
  virtual DataResult<DiscFile> find(std::string_view path) const = 0;
  virtual DataResult<Bytes> read_range(const DiscFile& file, std::uint64_t offset, std::uint64_t length) const = 0;
};

class DiscMemberSource final : public MemberSource {
 public:
  explicit DiscMemberSource(const DiscSource& source) : source_(&source) {}
  DataResult<DiscFile> find(std::string_view path) const override { return source_->find(path); }
  DataResult<Bytes> read_range(const DiscFile& file, std::uint64_t offset, std::uint64_t length) const override {
    return source_->read_range(file, offset, length);
  }

 private:
  const DiscSource* source_;
};

// The header check and rename of a member read from `path` at `offset` for `entry`.
DataResult<StreamMember> check_stream_member(Bytes bytes, std::string_view path, std::uint64_t offset,
                                             const StreamTableEntry& entry);
// One ranged read of the entry's member and its check. `path` is given for a loose
// archive; otherwise the header's archive number picks it.
DataResult<StreamMember> read_stream_member(const DiscSource& source, std::optional<std::string_view> path,
                                            const StreamHeader& header, const StreamTableEntry& entry);
DataResult<StreamMember> read_stream_member(const MemberSource& source, std::optional<std::string_view> path,
                                            const StreamHeader& header, const StreamTableEntry& entry);
// The resident entries, then the scenes, each distinct name and offset read once; the
// archive number is checked before anything is read. The first error fails the whole.
DataResult<std::vector<StreamMember>> read_stream_members(const DiscSource& source,
                                                          std::optional<std::string_view> path,
                                                          const StreamHeader& header,
                                                          const StreamFileChoice& files);
DataResult<std::vector<StreamMember>> read_stream_members(const MemberSource& source,
                                                          std::optional<std::string_view> path,
                                                          const StreamHeader& header,
                                                          const StreamFileChoice& files);
// The first member of each gzip name, each padded to a sector, as one archive.
DataResult<ArchiveRef> build_member_archive(std::span<const StreamMember> members);
// The member's name lower-cased without its last extension.
std::string member_stem(const StreamMember& member);
// Each byte the character of that code.
std::string latin1_name(ByteView bytes);

// The members found at the sector starts of a whole loose archive, each with the name in
// its QRS header and its inflated length; the first failure is the only result.
std::expected<std::vector<StreamTableEntry>, std::string> scan_loose_archive(ByteView bytes);

struct LooseStream {
  std::vector<StreamTableEntry> entries;  // an "e" file (resident) and its plain file, or one
};
std::vector<LooseStream> group_loose_streams(std::span<const StreamTableEntry> entries);

// The few numbers of a file's chunks the scene code and the drawing look up by object id.
struct SlotTable {
  std::unordered_map<std::int32_t, std::uint16_t> class0, class1;
  std::optional<std::uint16_t> class0_zero;  // the slot of class 0 with id 0
};

struct AudioEntry {
  std::uint64_t offset = 0;  // of its blocks
  std::int32_t count = 0, words = 0;
  std::uint8_t track = 0;
  bool operator==(const AudioEntry&) const = default;
};

struct ShadowRecord {
  std::int32_t a = 0;
  std::array<std::uint16_t, 4> halves{};
  std::uint8_t d = 0, e = 0;
  bool operator==(const ShadowRecord&) const = default;
};

// A chunk of the file's timed part: its body's offset, its size word and its kind.
struct StreamCommand {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  std::uint16_t kind = 0;
  bool operator==(const StreamCommand&) const = default;
};

struct StreamFile {
  Bytes name;
  desktop::QrsFileRef qrs;
  std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> lists_0900;
  std::vector<std::int32_t> ids_0500;
  std::vector<std::pair<std::int32_t, std::int16_t>> ids_0600;
  std::vector<AudioEntry> entries_2200;
  std::optional<SlotTable> slot_table;
  std::unordered_map<std::int32_t, std::uint16_t> kinds;
  std::unordered_map<std::int32_t, std::array<std::int32_t, 3>> records_0100;
  std::unordered_map<std::int32_t, std::array<std::int32_t, 2>> records_0a00;
  std::unordered_map<std::int32_t, std::array<std::int32_t, 4>> records_2000;
  std::unordered_map<std::int32_t, ShadowRecord> records_1800;
  std::int32_t id_0005 = 0;  // the frame count
  std::vector<StreamCommand> commands;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> replacements;  // target, replacement

  // The indexes of a parsed file; a damaged chunk list ends them without an error.
  static StreamFile make(std::string_view name, desktop::QrsFileRef qrs);
  // Draws `replacement` in place of `target`; false when either is missing or links to
  // another file, or the target is no object.
  bool replace_object(std::string_view target, std::string_view replacement);
  ByteView bytes() const { return qrs->index.bytes; }
};

// The member parsed again on every call; the archive's or the reader's error unchanged.
DataResult<StreamFile> load_stream_file(const Archive& archive, std::string_view name);

struct GateFiles {
  std::vector<StreamTableEntry> files, scenes;
};
// The gate movie's setup files and scenes around the gate stream's own files.
std::expected<GateFiles, std::string> gate_movie_files(const tovel::Stream& group, const StreamHeader& gate,
                                                       std::int32_t town, std::int32_t arrival_field,
                                                       std::uint8_t crisis);
std::expected<GateFiles, std::string> gate_movie_files(Volume volume, const StreamHeader& gate, std::int32_t town,
                                                       std::int32_t arrival_field, std::uint8_t crisis);
// A copy of the stream's music changes; empty out of range or without any.
std::vector<StreamBgmRow> stream_music_changes(const tovel::Stream& group, std::uint64_t stream);
std::vector<StreamBgmRow> stream_music_changes(Volume volume, std::uint64_t stream);

}  // namespace tovel::stream
