// EFF chunks: a 36-byte head after the chunk header, then n cells of 8 bytes.
#include "tovel/effect/eff_member.h"

#include "tovel/data/bytes.h"
#include "tovel/data/qrs.h"
#include "tovel/data/qrs_texture.h"

namespace tovel::effect {
namespace {

constexpr std::uint64_t kHead = 44;  // chunk header and the member's fixed fields
constexpr std::uint64_t kCell = 8;

// The texture's format block as stored: the format word, then the width and height
// exponents in bytes 4 and 5; the engine reads nothing of the two bytes after them.
std::uint64_t settings_of(const qrs::Texture& t) {
  return std::uint64_t(t.format) | std::uint64_t(t.width_log2) << 32 | std::uint64_t(t.height_log2) << 40;
}

}  // namespace

std::vector<EffMember> read_eff_members(const qrs::QrsIndex& file) {
  const std::span<const std::uint8_t> b = file.bytes;
  const std::uint64_t size = b.size();
  std::vector<EffMember> out;
  // The scan already ends at the first chunk it cannot walk; chunks inside the frame
  // stream are the stream's own.
  for (const qrs::QrsChunk& c : qrs::scan_chunks(file).chunks) {
    if (c.in_stream || c.type() != chunk::kEff) continue;
    // Offsets and the cell count come from the file: sums in 64 bits cannot wrap.
    if (c.offset > size || size - c.offset < kHead) continue;
    const std::uint8_t* p = b.data() + c.offset + 8;
    const std::uint64_t n = le::u16(p + 14);
    if (size - c.offset < kHead + kCell * n) continue;
    EffMember m;
    m.object = std::int32_t(le::u32(p));
    m.texture = std::int32_t(le::u32(p + 4));
    m.flags = le::u16(p + 8);
    m.param = std::int16_t(le::u16(p + 10));
    m.spare = std::int16_t(le::u16(p + 12));
    for (int i = 0; i < 4; ++i) m.rect[std::size_t(i)] = le::u32(p + 16 + 4 * i);
    m.width = le::u16(p + 32);
    m.height = le::u16(p + 34);
    m.frames.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::uint8_t* f = p + 36 + kCell * i;
      m.frames.push_back({le::u32(f), std::int16_t(le::u16(f + 4))});
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<MemberTexture> member_textures(const qrs::QrsIndex& file, std::span<const EffMember> members) {
  const auto set = qrs::read_textures(file);
  std::vector<MemberTexture> out;
  out.reserve(members.size());
  for (const EffMember& m : members) {
    MemberTexture t{false, m.texture, 0, 0};
    if (set) {
      for (const qrs::Texture& tex : set->textures) {
        if (tex.id != m.texture) continue;
        t = {true, tex.id, tex.palette_id, settings_of(tex)};
        break;
      }
    }
    out.push_back(t);
  }
  return out;
}

}  // namespace tovel::effect
