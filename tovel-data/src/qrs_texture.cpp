// Texture and palette chunks, and the decoder of the two indexed storage modes.
#include "tovel/data/qrs_texture.h"

#include <fmt/format.h>

#include "tovel/data/bytes.h"

namespace tovel::qrs {
namespace {

DataResult<Texture> read_texture(const QrsIndex& index, std::uint64_t o) {
  const ByteView b = index.bytes;
  Texture t;
  auto id = read_u32_at(b, std::size_t(o + 8));
  if (!id) return std::unexpected(id.error());
  auto palette = read_u32_at(b, std::size_t(o + 12));
  if (!palette) return std::unexpected(palette.error());
  t.id = std::int32_t(*id);
  t.palette_id = std::int32_t(*palette);
  std::uint64_t p = o + 16;
  if (index.version >= 0x92) {
    auto extra = read_u32_at(b, std::size_t(p));
    if (!extra) return std::unexpected(extra.error());
    t.extra = *extra;
    p += 4;
  }
  auto block = slice_at(b, std::size_t(p), 8);
  if (!block) return std::unexpected(block.error());
  t.format = le::u32(block->data());
  t.width_log2 = (*block)[4];
  t.height_log2 = (*block)[5];
  const unsigned levels = unsigned((*block)[2]) + 1;
  std::uint64_t at = p + 8;
  for (unsigned i = 0; i < levels; ++i) {
    auto head = slice_at(b, std::size_t(at), 8);
    if (!head) return std::unexpected(head.error());
    const std::uint64_t bytes = 4 * std::uint64_t(le::u32(head->data() + 4));
    auto data = slice_at(b, std::size_t(at + 8), std::size_t(bytes));
    if (!data) return std::unexpected(data.error());
    t.levels.push_back({{data->begin(), data->end()}, std::int16_t(le::u16(head->data())),
                        std::int16_t(le::u16(head->data() + 2))});
    at += 8 + bytes;
  }
  return t;
}

DataResult<std::pair<std::int32_t, Palette>> read_palette(const QrsIndex& index, std::uint64_t o) {
  const ByteView b = index.bytes;
  const std::uint64_t p = o + (index.version >= 0x92 ? 16 : 12);
  auto id = read_u32_at(b, std::size_t(o + 8));
  if (!id) return std::unexpected(id.error());
  auto head = slice_at(b, std::size_t(p), 12);
  if (!head) return std::unexpected(head.error());
  Palette pal;
  pal.kept = (*head)[0];
  pal.a = std::int16_t(le::u16(head->data() + 4));
  pal.b = std::int16_t(le::u16(head->data() + 6));
  const std::uint64_t count = le::u32(head->data() + 8);
  auto entries = slice_at(b, std::size_t(p + 12), std::size_t(4 * count));
  if (!entries) return std::unexpected(entries.error());
  pal.entries.resize(count);
  for (std::uint64_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) pal.entries[i][c] = (*entries)[4 * i + c];
  return std::pair{std::int32_t(*id), std::move(pal)};
}

}  // namespace

DataResult<TextureSet> read_textures(const QrsIndex& index) {
  TextureSet set;
  for (const QrsChunk& c : scan_chunks(index).chunks) {
    if (c.in_stream) continue;
    if (c.type() == chunk::kTexture) {
      if (index.version < 0x90) return std::unexpected(DataError::format("textures before version 0x90 carry no size"));
      auto t = read_texture(index, c.offset);
      if (!t) return std::unexpected(t.error());
      set.textures.push_back(std::move(*t));
    } else if (c.type() == chunk::kPalette) {
      auto p = read_palette(index, c.offset);
      if (!p) return std::unexpected(p.error());
      set.palettes.insert_or_assign(p->first, std::move(p->second));
    }
  }
  return set;
}

std::uint32_t level_side(std::uint8_t log2, std::uint32_t level) {
  const std::uint32_t full = log2 < 32 ? std::uint32_t(1) << log2 : 0;
  return level < 32 ? full >> level : 0;
}

DataResult<std::vector<std::uint8_t>> decode_texture(const Texture& t, std::span<const Rgba8> palette,
                                                     std::uint32_t level) {
  if (level >= t.levels.size()) return std::unexpected(DataError::format(fmt::format("no mip level {}", level)));
  const std::uint8_t mode = t.psm();
  if (mode != psm::kT8 && mode != psm::kT4)
    return std::unexpected(DataError::format(fmt::format("psm 0x{:02x} not handled", mode)));
  const std::uint64_t n = std::uint64_t(level_side(t.width_log2, level)) * level_side(t.height_log2, level);
  const std::vector<std::uint8_t>& data = t.levels[level].pixels;
  const std::uint64_t needed = mode == psm::kT8 ? n : (n + 1) / 2;
  if (data.size() < needed) return std::unexpected(past_end_error(1, data.size(), data.size()));
  std::vector<Rgba8> colours(palette.begin(), palette.end());
  for (Rgba8& c : colours) c[3] = unorm_alpha(c[3]);
  std::vector<std::uint8_t> out(std::size_t(n) * 4);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t index = mode == psm::kT8 ? data[i] : ((i & 1) ? data[i / 2] >> 4 : data[i / 2] & 0x0F);
    const Rgba8 c = index < colours.size() ? colours[index] : Rgba8{0xFF, 0x00, 0xFF, 0xFF};
    std::copy(c.begin(), c.end(), out.begin() + std::ptrdiff_t(4 * i));
  }
  return out;
}

}  // namespace tovel::qrs
