// A stream's members: its table row found, its files chosen, each member read with one
// ranged read and its gzip header checked against the table, and the members joined into
// the small archive the stream's files load from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/archive.h"
#include "tovel/stream/load.h"

namespace tovel::stream {

// The order is part of the lookup: stream_archive_path takes tag * 2, plus one for a header from
// lists_e. Tag 3 with such a header gives index 7, STR3E.BIN.
const std::array<std::string_view, 12> archive_paths = {
    "STREAM/STRCMN.BIN", "STREAM/STRCMNE.BIN", "STREAM/STR1.BIN", "STREAM/STR1E.BIN",
    "STREAM/STR2.BIN",   "STREAM/STR2E.BIN",   "STREAM/STR3.BIN", "STREAM/STR3E.BIN",
    "STREAM/STR4.BIN",   "STREAM/STR4E.BIN",   "STREAM/STRSUB.BIN", "STREAM/STRSUBE.BIN"};

namespace {

// Bits of the gzip header's flag byte: a header checksum, an extra field and a stored file name.
constexpr std::uint8_t kFlagHcrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08;

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Table offsets are i32 on the console and rounded up to a sector before they are used.
std::int64_t round_to_sector(std::int32_t value) {
  // An offset of 1 becomes 2048, and 2048 stays as it is. Widening to 64 bits first keeps values
  // near the top of the i32 range from overflowing.
  return (std::int64_t(value) + 2047) & ~std::int64_t(2047);
}

// Only A to Z change; bytes from 0x80 up pass through, so the result does not depend on a locale.
char lower_ascii(std::uint8_t c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); }

bool same_ignoring_ascii_case(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

// Where the member's name starts and the NUL that ends it, when the header has both.
struct NameField {
  std::size_t start = 0, nul = 0;
};

// Yields nothing unless the bytes start with the gzip magic and the deflate method, carry the name
// flag and hold the whole name. Empty input fails on the length test before a byte is read.
std::optional<NameField> gzip_name_field(ByteView b) {
  if (b.size() < 10 || b[0] != 0x1F || b[1] != 0x8B || b[2] != 0x08 || (b[3] & kFlagName) == 0)
    return std::nullopt;
  std::size_t start = 10;
  if (b[3] & kFlagExtra) {
    if (b.size() < 12) return std::nullopt;
    // The extra field's length is little-endian and follows the ten fixed bytes: 4 and 1 mean 260,
    // so the name starts at 272. The length comes from the data, hence the bounds test before the
    // search.
    start = 12 + std::size_t(b[10] | b[11] << 8);
    if (start > b.size()) return std::nullopt;
  }
  const auto nul = std::find(b.begin() + std::ptrdiff_t(start), b.end(), std::uint8_t(0));
  if (nul == b.end()) return std::nullopt;
  return NameField{start, std::size_t(nul - b.begin())};
}

}  // namespace

// The table's words are taken as signed, so offsets and sizes can come out negative;
// read_stream_member deals with both. A record without a file gets an empty name.
StreamTableEntry table_entry(const tovel::StreamFile& record) {
  StreamTableEntry e;
  if (record.file) e.name = text_bytes(*record.file);
  e.offset = std::int32_t(record.w0);
  e.size = std::int32_t(record.w1);
  e.tag = record.h0;
  e.kind = record.h1;
  e.unpacked_size = std::int32_t(record.w2);
  return e;
}

DataResult<StreamHeader> stream_header(const tovel::Stream& group, std::uint64_t number, bool second_voice) {
  if (number >= group.lists_e.size()) return std::unexpected(DataError::not_found(fmt::format("stream {}", number)));
  // A group with no first list falls back to lists_e, whichever voice was asked for. The header
  // remembers the choice in from_lists_e, since the archive has to come from the same side as the
  // offsets.
  const bool english = second_voice || group.lists.empty();
  const auto& list = english ? group.lists_e : group.lists;
  const auto no_header = [&] { return std::unexpected(DataError::format(fmt::format("stream {} has no header", number))); };
  // The number was checked against lists_e only, so the list actually chosen needs its own test.
  if (number >= list.size() || !list[number] || list[number]->empty() || !list[number]->front().file)
    return no_header();
  const auto& row = *list[number];
  const StreamTableEntry first = table_entry(row.front());
  StreamHeader h;
  h.name = first.name;
  h.offset = first.offset;
  h.size = first.size;
  h.unpacked_size = first.unpacked_size;
  h.tag = first.tag;
  h.kind = first.kind;
  // The first record describes the stream itself, and its files follow. The first record without a
  // file ends the list, even if named ones come after it.
  for (std::size_t i = 1; i < row.size() && row[i].file; ++i) h.entries.push_back(table_entry(row[i]));
  h.number = number;
  h.from_lists_e = english;
  return h;
}

DataResult<StreamHeader> stream_header(Volume volume, std::uint64_t number, bool second_voice) {
  return stream_header(store::stream(volume), number, second_voice);
}

void collect_resident_entries(std::vector<StreamTableEntry>& target, std::span<const StreamTableEntry> entries) {
  for (const auto& e : entries)
    if (e.tag == kResidentTag) target.push_back(e);
}

void collect_kind16_entries(std::vector<StreamTableEntry>& target, std::span<const StreamTableEntry> entries) {
  for (const auto& e : entries)
    if (e.kind == kResidentKind) target.push_back(e);
}

// An entry with both the resident tag and the resident kind is listed twice; read_stream_members
// drops the repeat.
std::vector<StreamTableEntry> resident_list(std::span<const StreamTableEntry> entries) {
  std::vector<StreamTableEntry> out;
  collect_resident_entries(out, entries);
  collect_kind16_entries(out, entries);
  return out;
}

// Takes one scene out of each group and every ungrouped entry that is not of the resident kind. An
// entry that has the resident tag but another kind lands in both lists.
StreamFileChoice select_stream_files(const StreamHeader& header, std::uint64_t variant) {
  StreamFileChoice out;
  const auto& e = header.entries;
  out.resident = resident_list(e);
  for (std::size_t i = 0; i < e.size();) {
    if (e[i].kind == kResidentKind) {
      ++i;
    } else if (e[i].kind == kGroupKind) {
      // A variant past the table only skips the group; it never wraps around.
      const std::size_t left = e.size() - i;
      if (variant < left) out.scenes.push_back(e[i + std::size_t(variant)]);
      // The variant counts from the group's own entry. With a group, two alternatives and a plain
      // entry, variant 1 takes the first alternative, the loop below passes over the second, and
      // the plain entry is handled next.
      i = variant < left ? i + std::size_t(variant) + 1 : e.size();
      while (i < e.size() && e[i].kind == kAlternativeKind) ++i;
    } else {
      out.scenes.push_back(e[i++]);
    }
  }
  return out;
}

// The header's tag decides, not that of the entry being read, so one stream's members come out of
// one archive.
DataResult<std::string_view> stream_archive_path(const StreamHeader& header) {
  if (header.tag > 5)
    return std::unexpected(
        DataError::not_found(fmt::format("stream {}: archive {} is not on this disc", header.number, header.tag)));
  return archive_paths[std::size_t(header.tag) * 2 + (header.from_lists_e ? 1 : 0)];
}

// Bytes from 0x80 up become two UTF-8 bytes: 0xE9 turns into 0xC3 0xA9. This keeps names in
// messages and in StreamMember valid text, whatever the header holds.
std::string latin1_name(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const std::uint8_t c : bytes) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      out.push_back(char(0xC0 | c >> 6));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

// Where a member was looked for, as the archive and its byte offset. The offset is the sum
// of the table's signed bases, so a negative one is printed as such, not as its two's
// complement.
std::string member_place(std::string_view path, std::uint64_t offset) {
  const auto signed_offset = std::int64_t(offset);
  // Subtracting from zero as unsigned gives the magnitude without overflow; an offset of -2048
  // prints as -0x800.
  if (signed_offset < 0) return fmt::format("{}-0x{:x}", path, 0 - std::uint64_t(offset));
  return fmt::format("{}+0x{:x}", path, offset);
}

}  // namespace

// The stored name has to be the table's name plus ".tmp", ignoring ASCII case. The one exception
// is "tmp.qrs", which is rewritten to the expected name. Data without a readable gzip name,
// including no data at all, is a format error.
DataResult<StreamMember> check_stream_member(Bytes bytes, std::string_view path, std::uint64_t offset,
                                             const StreamTableEntry& entry) {
  const auto field = gzip_name_field(bytes);
  if (!field) return std::unexpected(DataError::format(fmt::format("{}: no gzip member", member_place(path, offset))));
  const ByteView stored = ByteView(bytes).subspan(field->start, field->nul - field->start);
  std::string name = latin1_name(stored);
  Bytes expected = entry.name;
  for (const char c : std::string_view(".tmp")) expected.push_back(std::uint8_t(c));
  const std::string expected_text = latin1_name(expected);
  static constexpr std::uint8_t kTmpQrs[] = {'t', 'm', 'p', '.', 'q', 'r', 's'};
  if (same_ignoring_ascii_case(stored, kTmpQrs)) {
    // The rename shifts the deflate data, so a header checksum would no longer hold.
    if ((bytes[3] & kFlagHcrc) != 0)
      return std::unexpected(DataError::format(
          fmt::format("{}: cannot rename {} to {}", member_place(path, offset), name, expected_text)));
    Bytes renamed(bytes.begin(), bytes.begin() + std::ptrdiff_t(field->start));
    renamed.insert(renamed.end(), expected.begin(), expected.end());
    // The copy resumes at the old NUL, so the new name gets its terminator from there.
    renamed.insert(renamed.end(), bytes.begin() + std::ptrdiff_t(field->nul), bytes.end());
    // stored is a view into the old buffer and must not be read after this assignment.
    bytes = std::move(renamed);
    name = expected_text;
  } else if (!same_ignoring_ascii_case(stored, expected)) {
    return std::unexpected(
        DataError::format(fmt::format("{}: {}, the table says {}", member_place(path, offset), name, expected_text)));
  }
  return StreamMember{entry, std::move(bytes), std::move(name), offset};
}

DataResult<StreamMember> read_stream_member(const DiscSource& source, std::optional<std::string_view> path,
                                            const StreamHeader& header, const StreamTableEntry& entry) {
  return read_stream_member(DiscMemberSource(source), path, header, entry);
}

// An explicit path bypasses the archive table, so a header whose tag has no archive can still be
// read that way.
DataResult<StreamMember> read_stream_member(const MemberSource& source, std::optional<std::string_view> path,
                                            const StreamHeader& header, const StreamTableEntry& entry) {
  std::string_view archive;
  if (path) {
    archive = *path;
  } else {
    auto tabled = stream_archive_path(header);
    if (!tabled) return std::unexpected(tabled.error());
    archive = *tabled;
  }
  auto file = source.find(archive);
  if (!file) return std::unexpected(file.error());
  // Each offset is rounded on its own before the sum: 1 and 1 give 4096, where rounding their sum
  // would give 2048.
  const std::int64_t at = round_to_sector(header.offset) + round_to_sector(entry.offset);
  // A negative size counts as zero. Nothing is read then, and the member check reports the empty
  // bytes.
  const std::uint64_t length = entry.size < 0 ? 0 : std::uint64_t(entry.size);
  Bytes bytes;
  // A base below the archive's start names no bytes of it: the member check refuses it.
  if (at >= 0 && length > 0) {
    auto read = source.read_range(*file, std::uint64_t(at), length);
    if (!read) return std::unexpected(read.error());
    bytes = std::move(*read);
  }
  return check_stream_member(std::move(bytes), archive, std::uint64_t(at), entry);
}

DataResult<std::vector<StreamMember>> read_stream_members(const DiscSource& source,
                                                          std::optional<std::string_view> path,
                                                          const StreamHeader& header,
                                                          const StreamFileChoice& files) {
  return read_stream_members(DiscMemberSource(source), path, header, files);
}

// Resident files are read first and keep that order in the result. The first failure ends the
// whole read, and the members read so far are discarded.
DataResult<std::vector<StreamMember>> read_stream_members(const MemberSource& source,
                                                          std::optional<std::string_view> path,
                                                          const StreamHeader& header,
                                                          const StreamFileChoice& files) {
  if (!path) {
    // Checked up front so that a tag without an archive fails even when there are no files to
    // read.
    if (auto tabled = stream_archive_path(header); !tabled) return std::unexpected(tabled.error());
  }
  std::vector<StreamMember> out;
  std::set<std::pair<Bytes, std::int32_t>> seen;
  for (const auto* list : {&files.resident, &files.scenes}) {
    for (const auto& entry : *list) {
      // Name and offset together identify a file, so equal names at different offsets are both
      // read.
      if (!seen.emplace(entry.name, entry.offset).second) continue;
      auto member = read_stream_member(source, path, header, entry);
      if (!member) return std::unexpected(member.error());
      out.push_back(std::move(*member));
    }
  }
  return out;
}

DataResult<ArchiveRef> build_member_archive(std::span<const StreamMember> members) {
  std::set<std::string> names;
  std::vector<const StreamMember*> kept;
  std::size_t total = 0;
  for (const auto& m : members) {
    // Here the name alone counts and the first member wins, which favours resident files over
    // scenes. The comparison is exact, so names differing in case are both kept.
    if (!names.insert(m.name).second) continue;
    kept.push_back(&m);
    total += (m.bytes.size() + Archive::kSector - 1) / Archive::kSector * Archive::kSector;
  }
  Bytes image;
  image.reserve(total);
  for (const auto* m : kept) {
    image.insert(image.end(), m->bytes.begin(), m->bytes.end());
    // Padding the whole image is enough to align each member, because the image ends on a sector
    // boundary before every insert.
    image.resize((image.size() + Archive::kSector - 1) / Archive::kSector * Archive::kSector, 0);
  }
  return Archive::open(std::move(image));
}

// Only the last extension goes: "A.QRS.tmp" becomes "a.qrs". A name without a dot is just lowered.
std::string member_stem(const StreamMember& member) {
  std::string stem = member.name;
  if (const auto dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  for (char& c : stem) c = lower_ascii(std::uint8_t(c));
  return stem;
}

}  // namespace tovel::stream
