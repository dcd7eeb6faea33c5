// Loose archives: no table says where their members lie, so every sector start that
// opens a gzip member is one, and each member is inflated to read the name in its QRS
// header. Only a member's first bytes are kept, so a large archive never needs its
// members' inflated sizes in memory at once.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/utf8.h"
#include "tovel/stream/load.h"

namespace tovel::stream {

namespace {

// Turns an archive's raw bytes into table entries, and entries into streams. scan_loose_archive
// collects the sector starts, then hands inflate_head the span from each start to the next; that
// checks header, checksum and length and returns the head the name is read from. One failing
// member ends the scan with an error, so a successful result covers every start found.
// group_loose_streams works on neighbouring entries and so depends on their order.
constexpr std::size_t kLooseSector = 2048, kKeptHead = 44;

// What inflating one member keeps: its first bytes and its whole length.
struct InflatedHead {
  // Zero-filled, so a shorter member leaves zeros at the end; length tells how many bytes are
  // real.
  std::array<std::uint8_t, kKeptHead> head{};
  std::uint64_t length = 0;
};

// The end of a zero-ended header field, refusing one of 65535 bytes or more.
std::expected<std::size_t, std::string> skip_zero_ended(ByteView b, std::size_t at) {
  const std::size_t limit = std::min(b.size(), at + 65535);
  for (std::size_t i = at; i < limit; ++i)
    if (b[i] == 0) return i + 1;
  // The loop ends either at the end of the data or at the length limit, and whichever bound was
  // smaller picks the message.
  if (limit == b.size()) return std::unexpected(std::string("unexpected end of file"));
  return std::unexpected(std::string("gzip header field too long"));
}

// Returns where the deflate data begins, stepping over the optional fields in the order gzip lays
// them out: extra data, name, comment, header checksum. Without flags that is byte 10; with only
// the one-letter name "a" and its zero it is 12.
std::expected<std::size_t, std::string> gzip_body_start(ByteView b) {
  if (b.size() < 10) return std::unexpected(std::string("unexpected end of file"));
  if (b[0] != 0x1F || b[1] != 0x8B) return std::unexpected(std::string("invalid gzip header"));
  if (b[2] != 8) return std::unexpected(std::string("unknown compression method"));
  const std::uint8_t flags = b[3];
  std::size_t at = 10;
  if (flags & 0x04) {
    if (b.size() < 12) return std::unexpected(std::string("unexpected end of file"));
    const std::size_t xlen = std::size_t(b[10] | b[11] << 8);
    if (xlen >= 65535) return std::unexpected(std::string("gzip header field too long"));
    at = 12 + xlen;
    if (at > b.size()) return std::unexpected(std::string("unexpected end of file"));
  }
  for (const std::uint8_t bit : {std::uint8_t(0x08), std::uint8_t(0x10)}) {
    if ((flags & bit) == 0) continue;
    auto end = skip_zero_ended(b, at);
    if (!end) return end;
    at = *end;
  }
  // The header checksum is stepped over without being compared. The step may pass the end, so the
  // bound is tested after it.
  if (flags & 0x02) at += 2;
  if (at > b.size()) return std::unexpected(std::string("unexpected end of file"));
  return at;
}

// The whole member is inflated through one reused buffer, because the checksum and length cover
// all the output even though only the head is kept.
std::expected<InflatedHead, std::string> inflate_head(ByteView span) {
  auto body = gzip_body_start(span);
  if (!body) return std::unexpected(body.error());
  z_stream z{};
  // Negative window bits make zlib expect bare deflate data, so it reads neither the gzip header
  // nor the trailer; both are handled by hand here.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) fatal("zlib could not start an inflater");
  // Releases the inflater on every way out, error returns included.
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  const ByteView data = span.subspan(*body);
  z.next_in = const_cast<Bytef*>(data.data());
  // uInt is narrower than size_t on 64-bit platforms, so the size is capped at 1 GiB before the
  // cast. The input is handed over once and not refilled in the loop.
  z.avail_in = uInt(std::min<std::size_t>(data.size(), 1u << 30));
  std::array<std::uint8_t, 16384> chunk{};
  InflatedHead out;
  uLong crc = crc32(0, nullptr, 0);
  for (;;) {
    z.next_out = chunk.data();
    z.avail_out = uInt(chunk.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - z.avail_out;
    // The head may arrive over several rounds. With 30 bytes already kept, at most 14 more are
    // copied, starting at position 30.
    if (out.length < kKeptHead)
      std::copy_n(chunk.begin(), std::min<std::uint64_t>(produced, kKeptHead - out.length),
                  out.head.begin() + std::ptrdiff_t(out.length));
    crc = crc32(crc, chunk.data(), uInt(produced));
    out.length += produced;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    // This code means zlib could make no progress. Each round offers fresh output room, so with no
    // input left the data must have ended early.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) return std::unexpected(std::string("unexpected end of file"));
    return std::unexpected(std::string(z.msg ? z.msg : "corrupt deflate stream"));
  }
  // What zlib left unread marks the end of the deflate data, where the 8 trailer bytes begin. More
  // bytes may follow them, since the span runs on to the next member's start.
  const std::size_t trailer = data.size() - z.avail_in;
  if (data.size() - trailer < 8) return std::unexpected(std::string("unexpected end of file"));
  const auto word = [&](std::size_t at) {
    return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16 |
           std::uint32_t(data[at + 3]) << 24;
  };
  if (word(trailer) != std::uint32_t(crc)) return std::unexpected(std::string("invalid gzip checksum"));
  // gzip stores the length modulo 2^32, hence the narrowing cast.
  if (word(trailer + 4) != std::uint32_t(out.length)) return std::unexpected(std::string("invalid gzip length"));
  return out;
}

bool starts_member(ByteView b, std::size_t at) {
  return at + 3 <= b.size() && b[at] == 0x1F && b[at + 1] == 0x8B && b[at + 2] == 0x08;
}

}  // namespace

std::expected<std::vector<StreamTableEntry>, std::string> scan_loose_archive(ByteView bytes) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < bytes.size(); at += kLooseSector)
    if (starts_member(bytes, at)) starts.push_back(at);
  std::vector<StreamTableEntry> out;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // No end is stored, so a member is taken to reach the next start, and its size includes any
    // padding between them.
    const std::size_t start = starts[i], end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
    auto head = inflate_head(bytes.subspan(start, end - start));
    if (!head) return std::unexpected(fmt::format("the member at 0x{:x}: {}", start, head.error()));
    const auto& h = head->head;
    const bool qrsf = head->length >= kKeptHead && h[8] == 'Q' && h[9] == 'R' && h[10] == 'S' && h[11] == 'F';
    // The name runs from byte 12 to the first zero or to the end of the kept head, so at most 32
    // bytes of it are used. An empty name is refused.
    const auto name_end = std::find(h.begin() + 12, h.end(), std::uint8_t(0));
    if (!qrsf || name_end == h.begin() + 12)
      return std::unexpected(fmt::format("the member at 0x{:x} is no QRSF file", start));
    const std::string name = lossy_utf8(ByteView(h.data() + 12, std::size_t(name_end - (h.begin() + 12))));
    StreamTableEntry e;
    e.name.assign(name.begin(), name.end());
    // The table's words are i32: archives past 2 GiB do not exist, and the values wrap.
    e.offset = std::int32_t(std::uint32_t(start));
    e.size = std::int32_t(std::uint32_t(end - start));
    e.unpacked_size = std::int32_t(std::uint32_t(head->length));
    e.tag = kLooseTag;
    e.kind = 0;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<LooseStream> group_loose_streams(std::span<const StreamTableEntry> entries) {
  std::vector<LooseStream> out;
  for (std::size_t i = 0; i < entries.size();) {
    const auto& a = entries[i];
    // The entry with the extra 'e' must come first: "s01e" followed by "s01" makes one stream of
    // two entries, while "s01" followed by "s01e" makes two streams.
    const bool pairs = !a.name.empty() && a.name.back() == 'e' && i + 1 < entries.size() &&
                       entries[i + 1].name.size() + 1 == a.name.size() &&
                       std::equal(entries[i + 1].name.begin(), entries[i + 1].name.end(), a.name.begin());
    if (pairs) {
      // Only this copy of the first entry gets the new tag and kind; its partner goes in
      // unchanged.
      StreamTableEntry resident = a;
      resident.tag = 0;
      resident.kind = kResidentKind;
      out.push_back(LooseStream{{std::move(resident), entries[i + 1]}});
      i += 2;
    } else {
      out.push_back(LooseStream{{a}});
      i += 1;
    }
  }
  return out;
}

}  // namespace tovel::stream
