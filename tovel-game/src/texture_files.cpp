// Texture lists of QRS files. Only the header, the name table's place and the texture
// chunks' sizes are read; everything is bounds-checked, and a chunk list that cannot be
// walked further simply ends.
#include "tovel/game/texture_files.h"

#include <fmt/format.h>

#include "tovel/data/log.h"

namespace tovel {
namespace {

const log::Target kLog{"tovel_game"};

constexpr std::uint32_t kHeaderWord = 0xCCCC0001, kNameTableWord = 0xCCCC0002;

// The chunk types read_texture_list walks over before the stream part; any other type ends the
// walk.
bool object_type(std::uint16_t t) {
  switch (t) {
    case 0x0001: case 0x0002: case 0x0003: case 0x0005: case 0x0100: case 0x0200: case 0x0300: case 0x0400:
    case 0x0500: case 0x0600: case 0x0700: case 0x0800: case 0x0900: case 0x0A00: case 0x0B00: case 0x0C00:
    case 0x0D00: case 0x0E00: case 0x1000: case 0x1100: case 0x1200: case 0x1300: case 0x1400: case 0x1700:
    case 0x1800: case 0x1900: case 0x2000: case 0x2200:
      return true;
    default: return false;
  }
}

// The types accepted once a 0x0005 chunk has been passed. The two sets differ: 0x0601 is accepted
// only here, 0x0300 only in the set above.
bool stream_type(std::uint16_t t) {
  switch (t) {
    case 0x0005: case 0x0101: case 0x0108: case 0x0201: case 0x0502: case 0x0601: case 0x0602: case 0x0604:
    case 0x0606: case 0x0608: case 0x0802: case 0x0803: case 0x1801: case 0x1901: case 0x2201: case 0xFF01:
      return true;
    default: return false;
  }
}

DataResult<void> check_header(ByteView b) {
  auto first = read_u32_at(b, 0);
  if (!first) return std::unexpected(first.error());
  if (*first != kHeaderWord) return std::unexpected(DataError::format("not a QRSF file"));
  auto magic = slice_at(b, 8, 4);
  if (!magic) return std::unexpected(magic.error());
  if (std::string_view(reinterpret_cast<const char*>(magic->data()), 4) != "QRSF")
    return std::unexpected(DataError::format("not a QRSF file"));
  return {};
}

}  // namespace

// Faults in the header, the version, the count or the name table's word are errors, as is a
// texture in a version below 0x90. Past those, a chunk that is unknown or cut short ends the walk,
// and the textures found so far are returned.
DataResult<std::vector<TextureInfo>> read_texture_list(ByteView b) {
  if (auto ok = check_header(b); !ok) return std::unexpected(ok.error());
  auto version = read_u16_at(b, 44);
  auto n = read_u32_at(b, 52);
  if (!version) return std::unexpected(version.error());
  if (!n) return std::unexpected(n.error());
  // The name table follows a list of 4-byte entries: 3 entries put it at 56 + 12 = 68. The sum is
  // made in 64 bits so that a huge count cannot wrap round to a small offset.
  const std::uint64_t table = 56 + 4 * std::uint64_t(*n);
  auto table_word = read_u32_at(b, std::size_t(table));
  if (!table_word) return std::unexpected(table_word.error());
  if (*table_word != kNameTableWord)
    return std::unexpected(DataError::format(fmt::format("chunk at 0x{:x} is not the name table", table)));

  // With version 0x92 and a texture chunk at 100, p is 100 + 8 + 12 = 120: the levels byte is at
  // 122, the sides at 124 and 125, and the first level at 128.
  const std::uint64_t fields = *version > 0x91 ? 12 : 8;
  std::vector<TextureInfo> out;
  bool in_stream = false;
  std::uint64_t o = 0;
  // o never passes the end of the data, because end is checked before it is taken over, so the
  // difference cannot wrap. Eight bytes left also mean that the two reads below succeed.
  while (b.size() - o >= 8) {
    const std::uint32_t word = *read_u32_at(b, std::size_t(o));
    const std::uint32_t size = *read_u32_at(b, std::size_t(o + 4));
    const auto type = std::uint16_t(word & 0xFFFF), marker = std::uint16_t(word >> 16);
    if (marker != 0 && marker != 0xCCCC) break;
    if (in_stream ? !stream_type(type) : !object_type(type)) break;

    // The size counts 4-byte words after the 8-byte chunk head: size 3 at 100 ends at 120.
    std::uint64_t end = o + 8 + 4 * std::uint64_t(size);
    if (!in_stream && type == 0x0800) break;
    if (!in_stream && type == 0x0300) {
      if (*version < 0x90) return std::unexpected(DataError::format("textures before version 0x90 carry no size"));
      const std::uint64_t p = o + 8 + fields;
      auto levels_byte = read_u8_at(b, std::size_t(p + 2));
      auto id = read_u32_at(b, std::size_t(o + 8));
      auto w = read_u8_at(b, std::size_t(p + 4)), h = read_u8_at(b, std::size_t(p + 5));
      if (!levels_byte || !id || !w || !h) break;
      std::uint64_t level = p + 8;
      bool cut = false;
      // The byte counts the levels after the first, so 0 still reads one level and 2 reads three.
      for (unsigned i = 0; i < unsigned(*levels_byte) + 1; ++i) {
        auto words = read_u32_at(b, std::size_t(level + 4));
        if (level + 8 > b.size() || !words) {
          cut = true;
          break;
        }
        level += 8 + 4 * std::uint64_t(*words);
      }
      if (cut) break;
      // A texture's end comes from walking its levels and replaces the one computed from the
      // chunk's size.
      end = level;
      if (end > b.size()) break;
      // Sizes of 2^32 and more cannot be drawn; they are kept saturated.
      auto side = [](std::uint8_t log2) { return log2 >= 32 ? 0xFFFFFFFFu : std::uint32_t(1) << log2; };
      // The id is sign-extended: 0xFFFFFFFF becomes 64 set bits. A side byte of 8 gives 256; 32
      // and more are caught before the shift, which would be undefined for a 32-bit value.
      out.push_back({std::uint64_t(std::int64_t(std::int32_t(*id))), side(*w), side(*h)});
    }
    if (end > b.size()) break;
    if (type == 0x0005) in_stream = true;
    o = end;
  }
  return out;
}

std::shared_ptr<const std::vector<TextureInfo>> GameAssets::get(std::string_view name) {
  // Held through the read as well, so two threads asking for the same name cannot both load it.
  std::lock_guard lock(mutex_);
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  std::shared_ptr<const std::vector<TextureInfo>> file;
  if (archive_ && archive_->find(name)) {
    auto bytes = archive_->read(name);
    if (!bytes) {
      kLog.warn("{}: {}", name, bytes.error().display());
    } else if (auto list = read_texture_list(*bytes); !list) {
      kLog.warn("{}: {}", name, list.error().display());
    } else {
      file = std::make_shared<const std::vector<TextureInfo>>(std::move(*list));
    }
  }
  // A failure is stored too, as null, so a missing or broken file is looked up and warned about
  // only once.
  loaded_.emplace(std::string(name), file);
  return file;
}

}  // namespace tovel
