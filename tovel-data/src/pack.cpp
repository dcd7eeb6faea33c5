/*
 * Keeps one volume's entries with their chunk references and converts them to and from the bytes
 * of a .disc container. write puts down a header, one flat table of all chunk references, then the
 * entries, which name their chunks by first index and count; parse reads the same order and gives
 * each entry its own copy of its references. find goes through an index built by the constructor,
 * and both normalise paths with pack::index_key. The chunks' contents are not handled here.
 */
#include "tovel/data/pack.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "tovel/data/bytes.h"
#include "tovel/data/iso.h"

namespace tovel {
namespace {

// u64 offset, u32 stored, u32 raw, u8 codec, digest.
constexpr std::size_t kChunkRefSize = 8 + 4 + 4 + 1 + 32;
// u16 path length, u32 sector, u32 size, u8 folder, u32 first, u32 count, digest.
constexpr std::size_t kEntryFixedSize = 2 + 4 + 4 + 1 + 4 + 4 + 32;

DataError disc_error(std::string_view what) {
  return DataError::format(fmt::format(".disc: {}", what));
}

// The longest prefix of at most `limit` bytes that does not cut a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s;
  // If the first byte left out continues a sequence, the cut moves back to that sequence's lead
  // byte. A two-byte character with a limit of 1 therefore leaves an empty string.
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// A cursor over the container's bytes whose every read names the container on failure.
struct Reader {
  ByteView bytes;
  std::size_t pos = 0;

  DataResult<ByteView> take(std::size_t n) {
    // pos never exceeds the size, so this subtraction cannot wrap, whereas pos + n could for a
    // huge n.
    if (n > bytes.size() - pos) {
      return std::unexpected(disc_error(fmt::format("cut short: {} bytes wanted at byte {}, {} in the file",
                                                    n, pos, bytes.size())));
    }
    ByteView out = bytes.subspan(pos, n);
    pos += n;
    return out;
  }
};

}  // namespace

// Records where each chunk begins in the unpacked file: raw sizes 100, 50 and 70 give 0, 100 and
// 150. It must run again whenever the chunks change.
void PackEntry::compute_starts() {
  starts.clear();
  starts.reserve(chunks.size());
  std::uint64_t at = 0;
  for (const ChunkRef& c : chunks) {
    starts.push_back(at);
    at += c.raw;
  }
}

Pack::Pack(std::string name, Volume volume, std::vector<PackEntry> entries)
    : name_(std::move(name)), volume_(volume), entries_(std::move(entries)) {
  index_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].compute_starts();
    index_.emplace(pack::index_key(entries_[i].path), i);  // the first of a path wins
  }
}

const PackEntry* Pack::find(std::string_view path) const {
  auto it = index_.find(pack::index_key(path));
  // The pointer leads into entries_ and must not outlive them.
  return it == index_.end() ? nullptr : &entries_[it->second];
}

DataResult<std::vector<std::uint8_t>> Pack::write() const {
  const auto too_big = [](std::string_view what, std::uint64_t n) {
    return std::unexpected(DataError::format(fmt::format("{} ({}) does not fit its field", what, n)));
  };
  std::uint64_t chunk_total = 0;
  for (const PackEntry& e : entries_) chunk_total += e.chunks.size();
  // Both counts are checked before anything is written, so the casts below lose nothing and the
  // running chunk index cannot wrap.
  if (entries_.size() > std::numeric_limits<std::uint32_t>::max()) return too_big("the entry count", entries_.size());
  if (chunk_total > std::numeric_limits<std::uint32_t>::max()) return too_big("the chunk count", chunk_total);

  std::vector<std::uint8_t> out;
  out.reserve(16 + kNameSize + 9 + chunk_total * kChunkRefSize + entries_.size() * (kEntryFixedSize + 24));
  le::put_bytes(out, ByteView(reinterpret_cast<const std::uint8_t*>(kMagic.data()), kMagic.size()));
  le::put32(out, kVersion);
  // These zeros fill the header up to the 16 bytes that parse takes first; parse does not look at
  // them.
  le::put32(out, 0);
  std::string_view name = utf8_prefix(name_, kNameSize);
  le::put_bytes(out, ByteView(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
  // A name that fills the field is stored without a NUL.
  out.resize(out.size() + (kNameSize - name.size()), 0);
  le::put8(out, volume_.index());
  le::put32(out, static_cast<std::uint32_t>(entries_.size()));
  le::put32(out, static_cast<std::uint32_t>(chunk_total));
  for (const PackEntry& e : entries_) {
    for (const ChunkRef& c : e.chunks) {
      le::put64(out, c.offset);
      le::put32(out, c.stored);
      le::put32(out, c.raw);
      le::put8(out, c.codec);
      le::put_bytes(out, c.digest);
    }
  }
  // Entries must be walked in the same order as for the table above, because first is an index
  // into it. Entries with 2, 0 and 3 chunks get 0, 2 and 2.
  std::uint32_t first = 0;
  for (const PackEntry& e : entries_) {
    if (e.path.size() > std::numeric_limits<std::uint16_t>::max()) {
      return too_big(fmt::format("the length of path {}...", e.path.substr(0, 64)), e.path.size());
    }
    le::put16(out, static_cast<std::uint16_t>(e.path.size()));
    le::put_bytes(out, ByteView(reinterpret_cast<const std::uint8_t*>(e.path.data()), e.path.size()));
    le::put32(out, e.sector);
    le::put32(out, e.size);
    le::put8(out, e.is_dir ? 1 : 0);
    le::put32(out, first);
    le::put32(out, static_cast<std::uint32_t>(e.chunks.size()));
    le::put_bytes(out, e.digest);
    first += static_cast<std::uint32_t>(e.chunks.size());
  }
  return out;
}

DataResult<Pack> Pack::parse(ByteView bytes) {
  Reader in{bytes};
  auto header = in.take(16);
  if (!header) return std::unexpected(header.error());
  if (std::memcmp(header->data(), kMagic.data(), kMagic.size()) != 0) {
    return std::unexpected(disc_error("not a volume container (no TOVELDSC magic)"));
  }
  if (std::uint32_t v = le::u32(header->data() + 8); v != kVersion) {
    return std::unexpected(disc_error(fmt::format("format version {}, this port reads version {}", v, kVersion)));
  }
  auto name_bytes = in.take(kNameSize);
  // If the name could not be read, its error is passed along and reported by the one test below.
  // The nine bytes are the volume and the two counts.
  auto fixed = name_bytes ? in.take(9) : name_bytes;
  if (!fixed) return std::unexpected(fixed.error());
  std::string name(reinterpret_cast<const char*>(name_bytes->data()), kNameSize);
  // Cuts the name at its first NUL; the string's own terminator stops the search when the field
  // has none.
  name.resize(std::strlen(name.c_str()));
  auto volume = Volume::try_index((*fixed)[0]);
  if (!volume) return std::unexpected(disc_error(fmt::format("volume {} is none of the four", (*fixed)[0])));
  const std::uint32_t entry_count = le::u32(fixed->data() + 1);
  const std::uint32_t chunk_count = le::u32(fixed->data() + 5);

  // Taking the bytes first proves that the count fits the file, so a false count fails before the
  // table is allocated.
  auto table_bytes = in.take(std::size_t{chunk_count} * kChunkRefSize);
  if (!table_bytes) return std::unexpected(table_bytes.error());
  std::vector<ChunkRef> table(chunk_count);
  for (std::size_t i = 0; i < chunk_count; ++i) {
    const std::uint8_t* p = table_bytes->data() + i * kChunkRefSize;
    table[i] = ChunkRef{le::u64(p), le::u32(p + 8), le::u32(p + 12), p[16], {}};
    std::memcpy(table[i].digest.data(), p + 17, table[i].digest.size());
  }

  std::vector<PackEntry> entries;
  // The reservation is capped by how many entries the remaining bytes could hold, each needing at
  // least its fixed part. A false count then costs no memory, and the loop fails on its first
  // short read.
  entries.reserve(std::min<std::size_t>(entry_count, (bytes.size() - in.pos) / kEntryFixedSize));
  for (std::uint32_t i = 0; i < entry_count; ++i) {
    auto length = in.take(2);
    if (!length) return std::unexpected(length.error());
    auto path = in.take(le::u16(length->data()));
    auto rest = path ? in.take(kEntryFixedSize - 2) : path;
    if (!rest) return std::unexpected(rest.error());
    PackEntry e;
    e.path.assign(reinterpret_cast<const char*>(path->data()), path->size());
    const std::uint8_t* p = rest->data();
    e.sector = le::u32(p);
    e.size = le::u32(p + 4);
    e.is_dir = p[8] != 0;
    const std::uint32_t first = le::u32(p + 9);
    const std::uint32_t count = le::u32(p + 13);
    std::memcpy(e.digest.data(), p + 17, 32);
    // The first test makes the subtraction valid. Adding instead could wrap: 0xFFFFFFFF and 2 sum
    // to 1 in 32 bits and would pass.
    if (first > chunk_count || count > chunk_count - first) {
      return std::unexpected(disc_error(fmt::format("{}: chunks {} to {} of a table of {}", e.path, first,
                                                    std::uint64_t{first} + count, chunk_count)));
    }
    e.chunks.assign(table.begin() + first, table.begin() + first + count);
    // A file must be exactly its chunks, or a read would run past them.
    std::uint64_t raw = 0;
    for (const ChunkRef& c : e.chunks) raw += c.raw;
    // The sum is 64-bit, so many large chunks cannot wrap round to a matching size. Folders are
    // exempt.
    if (!e.is_dir && raw != e.size) {
      return std::unexpected(disc_error(fmt::format("{}: {} bytes, but its chunks hold {}", e.path, e.size, raw)));
    }
    entries.push_back(std::move(e));
  }
  // Leftover bytes mean that the counts and the contents disagree, so they are refused.
  if (in.pos != bytes.size()) {
    return std::unexpected(disc_error(fmt::format("{} bytes after the last entry", bytes.size() - in.pos)));
  }
  return Pack(std::move(name), *volume, std::move(entries));
}

namespace pack {

// Joins the plain names of the path's parts with single slashes and raises a to z to capitals.
// Other bytes are left alone, so the key does not depend on the locale and UTF-8 sequences stay
// whole.
std::string index_key(std::string_view path) {
  std::string key;
  for (std::string_view part : iso::split_path(path)) {
    if (!key.empty()) key.push_back('/');
    for (char c : iso::plain_name(part)) key.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  }
  return key;
}

bool is_disc_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[8];
  ssize_t n = ::pread(fd, magic, sizeof magic, 0);
  ::close(fd);
  // A file shorter than eight bytes gives a short read and so is not a container. One that cannot
  // be opened also answers false.
  return n == 8 && std::memcmp(magic, Pack::kMagic.data(), 8) == 0;
}

std::vector<std::pair<Volume, std::filesystem::path>> discs_in(const std::filesystem::path& folder) {
  std::vector<std::pair<Volume, std::filesystem::path>> out;
  for (Volume v : Volume::all()) {
    std::error_code ec;
    std::filesystem::path p = folder / v.container_name();
    // The overload with an error code makes a missing folder or file a plain no instead of an
    // exception. Only the name and file type are tested, not the magic.
    if (std::filesystem::is_regular_file(p, ec)) out.emplace_back(v, std::move(p));
  }
  return out;
}

}  // namespace pack
}  // namespace tovel
