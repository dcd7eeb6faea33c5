/*
 * Finds the gzip members that start on sector boundaries of a byte image and inflates them one at
 * a time on request. Opening scans the sectors, parses each member's header and fixes its length,
 * then hands bytes and list to a shared const Archive. A read by name goes through the lookup to
 * the entry read and on to the inflater. Bad data comes back as a DataError, while a foreign entry
 * or a zlib setup or memory failure is fatal. Reads can also be recorded, per thread, between a
 * start call and a take call.
 */
#include "tovel/data/archive.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <zlib.h>

#include "tovel/data/fatal.h"

namespace tovel {

namespace {

constexpr std::uint8_t kFlagExtra = 0x04;
constexpr std::uint8_t kFlagName = 0x08;
constexpr std::uint8_t kFlagComment = 0x10;
constexpr std::uint8_t kFlagHeaderCrc = 0x02;
constexpr std::size_t kFixedHeader = 10;

// No value means that nothing is being recorded; an empty set means recording has begun with no
// read yet.
thread_local std::optional<std::set<ArchiveRead>> tracked_reads;

// The subtraction needs at <= bytes.size(), which the scan in open guarantees. A last sector
// shorter than three bytes is no member.
bool starts_member(ByteView bytes, std::size_t at) {
  return bytes.size() - at >= 3 && bytes[at] == 0x1F && bytes[at + 1] == 0x8B && bytes[at + 2] == 0x08;
}

// The NUL-ended text at `at`, moving `at` past its NUL.
DataResult<std::string> zero_ended(ByteView bytes, std::size_t& at) {
  // The clamp keeps subspan valid when `at` is already past the end; the search then finds no NUL
  // and an error is returned with `at` unmoved.
  auto rest = bytes.subspan(std::min(at, bytes.size()));
  auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  if (nul == rest.end()) return std::unexpected(past_end_error(1, bytes.size(), bytes.size()));
  std::string text(rest.begin(), nul);
  at += text.size() + 1;
  return text;
}

// The header of the member at `offset`: its name and MTIME.
DataResult<ArchiveMember> read_header(ByteView bytes, std::size_t offset) {
  ArchiveMember m;
  m.offset = offset;
  // Once this slice succeeds, the flag byte and the four MTIME bytes are known to be present, so
  // the value() below cannot fail.
  auto fixed = slice_at(bytes, offset, kFixedHeader);
  if (!fixed) return std::unexpected(fixed.error());
  const std::uint8_t flags = (*fixed)[3];
  m.mtime = read_u32_at(*fixed, 4).value();
  std::size_t at = offset + kFixedHeader;
  // The optional fields follow each other in the order tested here, and `at` walks through them.
  // Skipping one wrongly would make the name start at the wrong byte.
  if (flags & kFlagExtra) {
    auto xlen = read_u16_at(bytes, at);
    if (!xlen) return std::unexpected(xlen.error());
    at += 2;
    if (auto extra = slice_at(bytes, at, *xlen); !extra) return std::unexpected(extra.error());
    at += *xlen;
  }
  if (flags & kFlagName) {
    auto name = zero_ended(bytes, at);
    if (!name) return std::unexpected(name.error());
    m.name = std::move(*name);
  }
  if (flags & kFlagComment) {
    if (auto comment = zero_ended(bytes, at); !comment) return std::unexpected(comment.error());
  }
  // Only the presence of the two bytes is checked; their value is not compared.
  if (flags & kFlagHeaderCrc) {
    if (auto crc = slice_at(bytes, at, 2); !crc) return std::unexpected(crc.error());
  }
  return m;
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string member_label(const ArchiveMember& m) {
  if (m.name.empty()) return fmt::format("member {} at 0x{:x}", m.position, m.offset);
  return fmt::format("{} at 0x{:x}", m.name, m.offset);
}

// Inflates the one gzip stream at the start of `in`; what follows it (the padding up to
// the next sector) is ignored.
DataResult<std::vector<std::uint8_t>> inflate_member(ByteView in, const ArchiveMember& m) {
  // Adding 16 to the window bits makes zlib expect a gzip wrapper, so it also parses the header
  // and checks the trailer.
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) fatal("zlib could not start an inflater");
  // Releases the inflater on each way out of the function, the error returns included.
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};

  // A first guess at the size; the buffer doubles as the stream needs.
  std::vector<std::uint8_t> out(std::clamp<std::size_t>(in.size() * 4, 4096, std::size_t{1} << 24));
  std::size_t fed = 0;
  std::size_t produced = 0;
  constexpr std::size_t kMaxChunk = std::numeric_limits<uInt>::max();
  for (;;) {
    if (z.avail_in == 0 && fed < in.size()) {
      const std::size_t n = std::min(in.size() - fed, kMaxChunk);
      z.next_in = const_cast<Bytef*>(in.data() + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    // Growing before the call gives inflate room each time. The resize may move the buffer, so
    // next_out is set afresh below.
    if (produced == out.size()) out.resize(out.size() * 2);
    const std::size_t room = std::min(out.size() - produced, kMaxChunk);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    // With all input handed over and used up, no progress means the stream stops before its end.
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed == in.size()) {
      return std::unexpected(DataError::format(fmt::format("{}: gzip data cut short", member_label(m))));
    }
    if (rc == Z_BUF_ERROR) continue;
    if (rc == Z_MEM_ERROR) fatal("out of memory inflating an archive member");
    return std::unexpected(DataError::format(
        fmt::format("{}: corrupt gzip data ({})", member_label(m), z.msg ? z.msg : "zlib error")));
  }
  out.resize(produced);
  return out;
}

}  // namespace

DataResult<ArchiveRef> Archive::open(std::vector<std::uint8_t> bytes) {
  std::vector<ArchiveMember> members;
  for (std::size_t at = 0; at < bytes.size(); at += kSector) {
    // A sector without the signature is passed over, being padding or the inside of a longer
    // member. A signature with an unreadable header fails the whole open.
    if (!starts_member(bytes, at)) continue;
    auto m = read_header(bytes, at);
    if (!m) return std::unexpected(m.error());
    m->position = members.size();
    members.push_back(std::move(*m));
  }
  if (members.empty()) {
    return std::unexpected(DataError::format(
        fmt::format("no gzip member at any {}-byte sector of {} bytes", kSector, bytes.size())));
  }
  // A length is known only once the next member is, so this is a second pass. It reaches to that
  // member's start, or to the end of the bytes, and so includes padding.
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::size_t end = i + 1 < members.size() ? members[i + 1].offset : bytes.size();
    members[i].length = end - members[i].offset;
  }
  return std::make_shared<const Archive>(Key{}, std::move(bytes), std::move(members));
}

// Matches the full name or the name without its last extension, so "A.B.C" answers to "a.b.c" and
// "a.b". The first match in offset order wins.
const ArchiveMember* Archive::find(std::string_view name) const {
  for (const ArchiveMember& m : members_) {
    std::string_view stem = m.name;
    if (auto dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
    if (equal_ignoring_case(m.name, name) || equal_ignoring_case(stem, name)) return &m;
  }
  return nullptr;
}

DataResult<std::vector<std::uint8_t>> Archive::read(std::string_view name) const {
  const ArchiveMember* m = find(name);
  if (!m) return std::unexpected(DataError::not_found(std::string(name)));
  return read_entry(*m);
}

DataResult<std::vector<std::uint8_t>> Archive::read_entry(const ArchiveMember& member) const {
  // The position is range checked first, so the comparisons after it index a real member.
  if (member.position >= members_.size() || members_[member.position].offset != member.offset ||
      members_[member.position].length != member.length) {
    fatal("an archive member read through another archive");
  }
  // Recorded before inflating, so a read that then fails is listed too.
  if (tracked_reads) tracked_reads->insert({member.name, member.offset, member.length});
  return inflate_member(ByteView(bytes_).subspan(member.offset, member.length), member);
}

// Starts with an empty set, dropping whatever this thread had recorded before.
void archive_track_reads() { tracked_reads.emplace(); }

// Also ends the recording; without one the result is empty.
std::set<ArchiveRead> archive_take_reads() {
  std::set<ArchiveRead> reads;
  if (tracked_reads) reads = std::move(*tracked_reads);
  tracked_reads.reset();
  return reads;
}

}  // namespace tovel
