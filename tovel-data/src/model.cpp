// The model chunk reader. Every block is one bounded read of its whole length, computed in
// 64 bits, so a damaged count fails at once instead of allocating for it.
#include "tovel/data/model.h"

#include <fmt/format.h>

#include "qrs_read.h"
#include "tovel/data/bytes.h"

namespace tovel::model {
namespace {

// Rounds up to a multiple of four: 13 gives 16, and 16 stays. It is applied to offsets in the
// whole file, not to offsets within a part.
constexpr std::uint64_t pad4(std::uint64_t o) { return (o + 3) & ~std::uint64_t(3); }

DataResult<ByteView> block(ByteView b, std::uint64_t at, std::uint64_t count, std::uint64_t size) {
  return slice_at(b, std::size_t(at), std::size_t(count * size));
}

// Six bytes a vertex, three signed 16-bit values. The cast through int16_t restores the sign.
std::vector<Position> positions_of(ByteView s) {
  std::vector<Position> out(s.size() / 6);
  for (std::size_t i = 0; i < out.size(); ++i)
    for (int k = 0; k < 3; ++k) out[i][std::size_t(k)] = std::int16_t(le::u16(s.data() + 6 * i + 2 * k));
  return out;
}

// Each four-byte record holds three signed components and a strip flag, so 00 81 7F 01 is the
// normal (0, -127, 127) with flag 1. The flags come only with the normals.
void normals_of(ByteView s, ModelPart& p) {
  const std::size_t n = s.size() / 4;
  p.normals.resize(n);
  p.strip_flags.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) p.normals[i][std::size_t(k)] = std::int8_t(s[4 * i + std::size_t(k)]);
    p.strip_flags[i] = s[4 * i + 3];
  }
}

std::vector<std::uint32_t> words_of(ByteView s) {
  std::vector<std::uint32_t> out(s.size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = le::u32(s.data() + 4 * i);
  return out;
}

// Reads one part at `at`; returns where it ends.
DataResult<std::uint64_t> read_part(ByteView b, std::uint16_t flags, std::uint64_t at, ModelPart& p) {
  // The long header wins over the skinned one, and a skinned part is never read as a silhouette.
  const bool long_header = flags & flag::kLongHeader, skinned = flags & flag::kSkinned,
             silhouette = !skinned && (flags & flag::kSilhouette);
  qrs::Cursor c(b, at);
  std::uint64_t n = 0, e = 0;
  if (long_header) {
    TRY_READ(va, c.u32());
    TRY_READ(vb, c.u32());
    TRY_READ(vn, c.u32());
    // Skips the fourth header word, so a long header ends at at + 20.
    c.seek(at + 16);
    TRY_READ(ve, c.u32());
    p.a = va, p.b = vb, n = vn, e = ve;
  } else if (skinned) {
    TRY_READ(vb, c.u32());
    TRY_READ(vn, c.u32());
    TRY_READ(ve, c.u32());
    p.b = vb, n = vn, e = ve;
  } else if (!silhouette) {
    TRY_READ(va, c.u32());
    TRY_READ(vb, c.u32());
    TRY_READ(vn, c.u32());
    p.a = va, p.b = vb, n = vn;
  }
  std::uint64_t h = c.at();
  if (silhouette) {
    p.kind = Silhouette;
    TRY_READ(v, c.u32());
    TRY_READ(i, c.u32());
    // Without vertices the part ends after its two counts, whatever the index count says.
    if (v == 0) return h + 8;
    TRY_READ(ps, block(b, h + 8, v, 6));
    p.positions = positions_of(ps);
    // The file counts indices, three to a triangle: 10 gives 3 triangles, and a negative count
    // gives none.
    const std::int64_t count = std::int32_t(i) < 0 ? 0 : std::int32_t(i) / 3;
    const std::uint64_t t = pad4(h + 8 + 6 * std::uint64_t(v));
    TRY_READ(ts, block(b, t, std::uint64_t(count), 12));
    const auto w = words_of(ts);
    p.triangles.resize(std::size_t(count));
    for (std::size_t k = 0; k < p.triangles.size(); ++k) p.triangles[k] = {w[3 * k], w[3 * k + 1], w[3 * k + 2]};
    return t + 12 * std::uint64_t(count);
  }
  // A skinned part without weighted entries has one node word before its positions. With h 100 and
  // n 3, positions run from 104 to 122, normals start at 124 after padding, uvs at 136, and the
  // part ends at 148.
  if (skinned && e == 0) {
    p.kind = SingleNode;
    TRY_READ(node, c.u32());
    p.node = node;
    TRY_READ(ps, block(b, h + 4, n, 6));
    p.positions = positions_of(ps);
    h = pad4(h + 4 + 6 * n);
    TRY_READ(ns, block(b, h, n, 4));
    normals_of(ns, p);
    TRY_READ(us, block(b, h + 4 * n, n, 4));
    p.uvs = words_of(us);
    p.triangles = strip_triangles(p.strip_flags);
    return h + 8 * n;
  }
  if (skinned) {
    p.kind = Weighted;
    TRY_READ(es, block(b, h, e, 8));
    TRY_READ(ns, block(b, h + 8 * e, e, 4));
    std::vector<WeightedEntry> group;
    std::uint64_t vertices = 0;
    for (std::size_t k = 0; k < e; ++k) {
      const std::uint8_t* q = es.data() + 8 * k;
      // Three fields share this word: the low nine bits, bit 9 as the end-of-vertex mark, and the
      // top six bits. 0x5605 splits into 5, a set mark and 21.
      const std::uint16_t packed = le::u16(q + 6);
      WeightedEntry w{std::uint16_t(packed & 0x1FF), std::int16_t(le::u16(q)), std::int16_t(le::u16(q + 2)),
                      std::int16_t(le::u16(q + 4)), std::uint8_t(packed >> 10),
                      {std::int8_t(ns[4 * k]), std::int8_t(ns[4 * k + 1]), std::int8_t(ns[4 * k + 2])}};
      group.push_back(w);
      // The marked entry closes the vertex, and its flag byte becomes the vertex's strip flag. The
      // clear is needed because a moved-from vector has unspecified contents.
      if (packed & 0x200) {
        p.vertex_groups.push_back(std::move(group));
        group.clear();
        p.strip_flags.push_back(ns[4 * k + 3]);
        ++vertices;
      }
    }
    // There is one uv per vertex, not per entry, so this block's size is known only after the
    // loop.
    TRY_READ(us, block(b, h + 12 * e, vertices, 4));
    p.uvs = words_of(us);
    p.triangles = strip_triangles(p.strip_flags);
    return h + 12 * e + 4 * vertices;
  }
  p.kind = Rigid;
  TRY_READ(ps, block(b, h, n, 6));
  p.positions = positions_of(ps);
  h = pad4(h + 6 * n);
  // The flags say what is absent. A missing block takes no space, so h moves only past blocks that
  // are there.
  if (!(flags & flag::kNoNormals)) {
    TRY_READ(ns, block(b, h, n, 4));
    normals_of(ns, p);
    h += 4 * n;
  }
  if (!(flags & flag::kNoColours)) {
    TRY_READ(cs, block(b, h, n, 4));
    // The colours are in the file but not wanted; h must still step over them or the uvs would be
    // read from the wrong place.
    if (!(flags & flag::kSkipColours)) {
      p.colours.resize(std::size_t(n));
      for (std::size_t k = 0; k < n; ++k) p.colours[k] = {cs[4 * k], cs[4 * k + 1], cs[4 * k + 2], cs[4 * k + 3]};
    }
    h += 4 * n;
  }
  if (!(flags & flag::kNoUvs)) {
    TRY_READ(us, block(b, h, n, 4));
    p.uvs = words_of(us);
    h += 4 * n;
  }
  // Without normals strip_flags is empty, and so is the triangle list.
  p.triangles = strip_triangles(p.strip_flags);
  return h;
}

DataResult<Model> read_model(const qrs::QrsIndex& index, std::uint64_t o) {
  const ByteView b = index.bytes;
  qrs::Cursor c(b, o + 8);
  Model m;
  m.offset = o;
  TRY_READ(id, c.u32());
  TRY_READ(scale, c.u32());
  TRY_READ(flags, c.u16());
  TRY_READ(parts, c.u16());
  TRY_READ(kept_a, c.u16());
  TRY_READ(kept_b, c.u16());
  m.id = std::int32_t(id);
  m.scale = scale;
  // For versions up to 0xFF only the low byte of the flags counts, so the high bits cannot change
  // how parts are read.
  m.flags = index.version <= 0xFF ? std::uint16_t(flags & 0xFF) : flags;
  m.kept_a = kept_a, m.kept_b = kept_b;
  std::uint64_t at = o + 28;
  // A part takes at least a word of the file, except headerless silhouette parts, which take two.
  if (c.fits(parts, 4)) m.parts.reserve(parts);
  // Each part starts where the one before ended, so a wrong size in one would shift the rest. The
  // comparison with the separately walked chunk end catches such a mismatch.
  for (unsigned k = 0; k < parts; ++k) {
    ModelPart p;
    TRY_READ(end, read_part(b, m.flags, at, p));
    m.parts.push_back(std::move(p));
    at = end;
  }
  TRY_READ(walked, qrs::model_chunk_end(index, o));
  if (auto ok = check_model_end(o, at, walked); !ok) return std::unexpected(ok.error());
  m.end = at;
  return m;
}

}  // namespace

DataResult<void> check_model_end(std::uint64_t offset, std::uint64_t decoded, std::uint64_t walked) {
  if (decoded == walked) return {};
  return std::unexpected(DataError::format(
      fmt::format("model at 0x{:x} decodes to 0x{:x}, the walk says 0x{:x}", offset, decoded, walked)));
}

// A zero flag makes a triangle from this vertex and the two before it; a nonzero flag makes none,
// and the first of a run restarts the winding. Flags 1, 1, 0, 0 give {1, 0, 2} and then {1, 2, 3},
// the swap keeping the facing the same.
std::vector<Triangle> strip_triangles(std::span<const std::uint8_t> flags) {
  std::vector<Triangle> out;
  std::uint8_t base = 0;
  for (std::uint32_t g = 0; g < flags.size(); ++g) {
    if (flags[g] != 0) {
      // Cutting g to eight bits does no harm, as only the parity of g - base is used and 256 is
      // even.
      if (g == 0 || flags[g - 1] == 0) base = std::uint8_t(g);
      continue;
    }
    if (g < 2) continue;
    if ((g - base) & 1) out.push_back({g - 2, g - 1, g});
    else out.push_back({g - 1, g - 2, g});
  }
  return out;
}

DataResult<std::vector<Model>> read_models(const qrs::QrsIndex& index) {
  std::vector<Model> out;
  for (const qrs::QrsChunk& c : qrs::scan_chunks(index).chunks) {
    // Ends the search at the first chunk in the stream instead of skipping it, so models after it
    // are not read.
    if (c.in_stream) break;
    if (c.type() != qrs::chunk::kModel) continue;
    auto m = read_model(index, c.offset);
    // One unreadable model fails the whole call; the models already read are dropped.
    if (!m) return std::unexpected(m.error());
    out.push_back(std::move(*m));
  }
  return out;
}

}  // namespace tovel::model
