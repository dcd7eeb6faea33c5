// The QRS container: header, name table and the chunk walk. Every read is bounds-checked
// against the file; a chunk that cannot be walked ends the list instead of failing.
#include "tovel/data/qrs.h"

#include <fmt/format.h>

#include "tovel/data/bytes.h"

namespace tovel::qrs {
namespace {

// Names are stored as Latin-1: every byte is the code point of the same value.
std::string latin1(ByteView bytes, std::size_t max) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < max && bytes[i] != 0; ++i) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      out.push_back(char(b));
    } else {
      out.push_back(char(0xC0 | (b >> 6)));
      out.push_back(char(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

bool object_part_type(std::uint16_t t) {
  switch (t) {
    case 0x0001: case 0x0002: case 0x0003: case 0x0005: case 0x0100: case 0x0200: case 0x0300: case 0x0400:
    case 0x0500: case 0x0600: case 0x0700: case 0x0800: case 0x0900: case 0x0A00: case 0x0B00: case 0x0C00:
    case 0x0D00: case 0x0E00: case 0x1000: case 0x1100: case 0x1200: case 0x1300: case 0x1400: case 0x1700:
    case 0x1800: case 0x1900: case 0x2000: case 0x2200:
      return true;
    default:
      return false;
  }
}

bool stream_type(std::uint16_t t) {
  switch (t) {
    case 0x0005: case 0x0101: case 0x0108: case 0x0201: case 0x0502: case 0x0601: case 0x0602: case 0x0604:
    case 0x0606: case 0x0608: case 0x0802: case 0x0803: case 0x1801: case 0x1901: case 0x2201: case 0xFF01:
      return true;
    default:
      return false;
  }
}

std::uint64_t pad4(std::uint64_t o) { return (o + 3) & ~std::uint64_t(3); }

// The end of a texture chunk from its level headers, or none when they run past the file.
std::optional<std::uint64_t> texture_chunk_end(ByteView b, std::uint16_t version, std::uint64_t o) {
  const std::uint64_t p = o + 8 + (version > 0x91 ? 12 : 8);
  std::uint64_t level = 0;
  unsigned levels = 1;
  if (version < 0x90) {
    level = p + 4;
  } else {
    auto count = read_u8_at(b, std::size_t(p + 2));
    if (!count) return std::nullopt;
    levels = unsigned(*count) + 1;
    level = p + 8;
  }
  for (unsigned i = 0; i < levels; ++i) {
    if (level > b.size() || b.size() - level < 8) return std::nullopt;
    level += 8 + 4 * std::uint64_t(*read_u32_at(b, std::size_t(level + 4)));
  }
  return level;
}

}  // namespace

DataResult<QrsIndex> QrsIndex::read(std::vector<std::uint8_t> bytes) {
  QrsIndex index;
  const ByteView b = bytes;
  auto first = read_u32_at(b, 0);
  if (!first) return std::unexpected(first.error());
  if (*first != chunk::kHeaderWord) return std::unexpected(DataError::format("not a QRSF file"));
  auto magic = slice_at(b, 8, 4);
  if (!magic) return std::unexpected(magic.error());
  if (std::string_view(reinterpret_cast<const char*>(magic->data()), 4) != "QRSF")
    return std::unexpected(DataError::format("not a QRSF file"));
  auto name = slice_at(b, 12, 32);
  if (!name) return std::unexpected(name.error());
  index.name = latin1(*name, 32);
  auto version = read_u16_at(b, 44);
  if (!version) return std::unexpected(version.error());
  index.version = *version;
  auto value = read_u32_at(b, 48);
  if (!value) return std::unexpected(value.error());
  index.header_value = *value;
  auto n = read_u32_at(b, 52);
  if (!n) return std::unexpected(n.error());
  for (std::uint64_t i = 0; i < *n; ++i) {
    auto v = read_u32_at(b, std::size_t(56 + 4 * i));
    if (!v) return std::unexpected(v.error());
    index.header_list.push_back(*v);
  }
  const std::uint64_t table = 56 + 4 * std::uint64_t(*n);
  auto word = read_u32_at(b, std::size_t(table));
  if (!word) return std::unexpected(word.error());
  if (*word != chunk::kNamesWord)
    return std::unexpected(DataError::format(fmt::format("chunk at 0x{:x} is not the name table", table)));
  auto files = read_u32_at(b, std::size_t(table + 8));
  if (!files) return std::unexpected(files.error());
  auto objects = read_u32_at(b, std::size_t(table + 12));
  if (!objects) return std::unexpected(objects.error());
  std::uint64_t at = table + 16;
  for (std::uint64_t i = 0; i < *files; ++i, at += 32) {
    auto entry = slice_at(b, std::size_t(at), 32);
    if (!entry) return std::unexpected(entry.error());
    index.file_names.push_back(latin1(*entry, 32));
  }
  for (std::uint64_t i = 0; i < *objects; ++i, at += 32) {
    auto entry = slice_at(b, std::size_t(at), 32);
    if (!entry) return std::unexpected(entry.error());
    index.objects.push_back({latin1(*entry, 30), le::u16(entry->data() + 30)});
  }
  index.bytes = std::move(bytes);
  return index;
}

DataResult<std::uint64_t> model_chunk_end(const QrsIndex& index, std::uint64_t o) {
  const ByteView b = index.bytes;
  auto u32 = [&](std::uint64_t at) { return read_u32_at(b, std::size_t(at)); };
  auto flags_word = read_u16_at(b, std::size_t(o + 16));
  if (!flags_word) return std::unexpected(flags_word.error());
  auto parts = read_u16_at(b, std::size_t(o + 18));
  if (!parts) return std::unexpected(parts.error());
  const std::uint16_t flags = index.version <= 0xFF ? std::uint16_t(*flags_word & 0xFF) : *flags_word;
  const bool long_header = flags & 0x2, skinned = flags & 0x4, silhouette = !skinned && (flags & 0x8);
  std::uint64_t at = o + 28;
  for (unsigned part = 0; part < *parts; ++part) {
    std::uint64_t n = 0, e = 0, h = at;
    if (long_header) {
      auto vn = u32(at + 8);
      if (!vn) return std::unexpected(vn.error());
      auto ve = u32(at + 16);
      if (!ve) return std::unexpected(ve.error());
      n = *vn, e = *ve, h = at + 20;
    } else if (skinned) {
      auto vn = u32(at + 4);
      if (!vn) return std::unexpected(vn.error());
      auto ve = u32(at + 8);
      if (!ve) return std::unexpected(ve.error());
      n = *vn, e = *ve, h = at + 12;
    } else if (!silhouette) {
      auto vn = u32(at + 8);
      if (!vn) return std::unexpected(vn.error());
      n = *vn, h = at + 12;
    }
    if (skinned) {
      if (e == 0) {
        at = pad4(h + 4 + 6 * n) + 8 * n;
      } else {
        std::uint64_t closing = 0;
        for (std::uint64_t k = 0; k < e; ++k) {
          auto byte = read_u8_at(b, std::size_t(h + 8 * k + 7));
          if (!byte) return std::unexpected(byte.error());
          if (*byte & 0x02) ++closing;
        }
        at = h + 12 * e + 4 * closing;
      }
    } else if (silhouette) {
      auto v = u32(h);
      if (!v) return std::unexpected(v.error());
      auto i = u32(h + 4);
      if (!i) return std::unexpected(i.error());
      // A negative index count holds no triangles; taken as it is it would move the end
      // backwards and the chunk walk would come round to the same chunk again.
      const std::int32_t count = std::int32_t(*i);
      const std::uint64_t triangles = count < 0 ? 0 : std::uint64_t(count / 3);
      at = *v == 0 ? h + 8 : pad4(h + 8 + 6 * std::uint64_t(*v)) + 12 * triangles;
    } else {
      at = pad4(h + 6 * n);
      if (!(flags & 0x40)) at += 4 * n;
      if (!(flags & 0x200)) at += 4 * n;
      if (!(flags & 0x400)) at += 4 * n;
    }
  }
  return at;
}

ChunkScan scan_chunks(const QrsIndex& index) {
  ChunkScan scan;
  const ByteView b = index.bytes;
  if (b.size() < 8) return scan;
  bool in_stream = false;
  std::uint64_t o = 0;
  auto stop = [&] {
    scan.complete = false;
    scan.stopped_at = o;
    return scan;
  };
  while (b.size() - o >= 8) {
    const std::uint32_t word = le::u32(b.data() + o), size = le::u32(b.data() + o + 4);
    const auto t = std::uint16_t(word & 0xFFFF), m = std::uint16_t(word >> 16);
    if (m != 0 && m != 0xCCCC) return stop();
    if (in_stream ? !stream_type(t) : !object_part_type(t)) return stop();
    std::uint64_t end = o + 8 + 4 * std::uint64_t(size);
    if (!in_stream && t == chunk::kTexture) {
      auto e = texture_chunk_end(b, index.version, o);
      if (!e) return stop();
      end = *e;
    } else if (!in_stream && t == chunk::kModel) {
      auto e = model_chunk_end(index, o);
      if (!e) return stop();
      end = *e;
    }
    if (end <= o || end > b.size()) return stop();
    scan.chunks.push_back({o, end, size, word, in_stream});
    if (t == chunk::kStream) in_stream = true;
    o = end;
  }
  return scan;
}

std::optional<std::int32_t> object_index(const QrsIndex& index, std::string_view name) {
  for (std::size_t i = 0; i < index.objects.size(); ++i)
    if (index.objects[i].name == name) return std::int32_t(i);
  return std::nullopt;
}

}  // namespace tovel::qrs
