// Sprite quads: the billboard matrix, the corners in GS coordinates, the palette, the
// alpha, depth and fog words; and the owner pruning.
#include "tovel/effect/sprite.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec_each.h"
#include "tovel/data/quotients_each.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/files.h"
#include "tovel/effect/host.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/quad.h"
#include "last_answer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovel::effect {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t kPi = 0x40490FDBu, k16 = 0x41800000u, k4096 = 0x45800000u, k4095 = 0x457FF000u;
constexpr std::int32_t kHidden = -1, kOffScreen = 2;

bool zero_exponent(std::uint32_t v) { return ((v >> 23) & 0xFFu) == 0; }

// Whether two matrices hold the same patterns, compared as one block.
bool same(const Mat4& a, const Mat4& b) {
#if defined(__SSE2__)
  __m128i equal = _mm_set1_epi32(-1);
  for (int r = 0; r < 4; ++r) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&a[r]));
    equal = _mm_and_si128(equal, _mm_cmpeq_epi32(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b[r]))));
  }
  return _mm_movemask_epi8(equal) == 0xFFFF;
#else
  return std::memcmp(&a, &b, sizeof(Mat4)) == 0;
#endif
}

template <class T>
const T* entry(const std::vector<std::vector<T>>& table, std::uint64_t file, std::uint64_t member) {
  if (file >= table.size() || member >= table[file].size()) return nullptr;
  return &table[file][member];
}

// Turns a sheet to face the camera: upside down about x (sheets are drawn y down), then
// the camera's rotation undone. The same for every sprite of a frame, so kept for as
// long as the camera stays.
const Mat4& billboard(const Mat4& camera) {
  thread_local struct {
    bool valid = false;
    Mat4 camera, turn;
  } cache;
  if (cache.valid && same(cache.camera, camera)) return cache.turn;
  Mat4 undo = Mat4::identity();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) undo[r][c] = camera[c][r];
  cache = {true, camera, Mat4::mul(undo, Mat4::rotate_x(Mat4::identity(), ps2f::neg(kPi)))};
  return cache.turn;
}

// The sprite's matrix is world_to_screen × translate(billboard × turn × scale, position).
// Both products go row by row (row i of a × b is b applied to row i of a) and translate
// changes row 3 alone, so rows 0 to 2 of the screen matrix, and row 3 before the position
// is added, hang on the scale, the turn and the camera only: the sprites of one frame
// mostly share them. Kept while those stay.
struct ScreenRows {
  Mat4 camera, world_to_screen;
  std::uint32_t scale_x = 0, scale_y = 0, rotation = 0;
  bool valid = false;
  std::uint64_t serial = 0;  // which rows the corner sums were taken over
  std::array<Vec4, 3> rows;  // rows 0 to 2 of the screen matrix
  Vec4 placed;               // row 3 of billboard × turn × scale, before the position
};

const ScreenRows& screen_rows(const EffectSprite& sprite, const EffectView& view) {
  thread_local ScreenRows cache;
  // A turn of a zero-exponent angle is no turn.
  const std::uint32_t rotation = zero_exponent(sprite.rotation) ? 0 : sprite.rotation;
  if (cache.valid && cache.scale_x == sprite.scale_x && cache.scale_y == sprite.scale_y &&
      cache.rotation == rotation && same(cache.camera, view.camera_matrix) && same(cache.world_to_screen, view.world_to_screen))
    return cache;
  Mat4 m = Mat4::identity();
  m[0].x = sprite.scale_x;
  m[1].y = sprite.scale_y;
  if (rotation != 0) m = Mat4::rotate_z(m, rotation);
  m = Mat4::mul(billboard(view.camera_matrix), m);
  cache.camera = view.camera_matrix;
  cache.world_to_screen = view.world_to_screen;
  cache.scale_x = sprite.scale_x;
  cache.scale_y = sprite.scale_y;
  cache.rotation = rotation;
  cache.valid = true;
  ++cache.serial;
  for (int i = 0; i < 3; ++i) cache.rows[std::size_t(i)] = Mat4::apply(view.world_to_screen, m[i]);
  cache.placed = m[3];
  return cache;
}

// A corner (x, y, 0, 1) under the screen matrix is, lane by lane, ((x × r0 + y × r1) +
// 0 × r2) + 1 × r3 in that order: the first three terms hang on the cell's corners and the
// shared rows, only the last on the sprite's position. Kept with the cell's texel
// coordinates while the rows and the cell stay.
struct CornerSums {
  std::uint64_t serial = 0;
  std::array<std::uint32_t, 4> corners{};
  std::uint32_t uv = 0;
  std::uint16_t width = 0, height = 0;
  std::array<Vec4, 4> leading;  // corners 0 to 3: x and y in the low and high bit of the index
  std::array<std::uint32_t, 2> u{}, v{};
  ps2f::PlacedFrame placed;  // the screen matrix, row 3 before the position and the leads
};

const CornerSums& corner_sums(const ScreenRows& rows, const EffectSprite& sprite, std::uint32_t uv) {
  thread_local CornerSums cache;
  if (cache.serial == rows.serial && cache.corners == sprite.corners && cache.uv == uv &&
      cache.width == sprite.cell_width && cache.height == sprite.cell_height)
    return cache;
  cache = {rows.serial, sprite.corners, uv, sprite.cell_width, sprite.cell_height, {}, {}, {}, {}};
  const std::uint32_t cu = uv & 0xFFFFu, cv = uv >> 16;
  const std::uint32_t xs[2] = {sprite.corners[0], sprite.corners[2]}, ys[2] = {sprite.corners[1], sprite.corners[3]};
  const std::uint32_t us[2] = {0, sprite.cell_width}, vs[2] = {0, sprite.cell_height};
  const Vec4 &r0 = rows.rows[0], &r1 = rows.rows[1], &r2 = rows.rows[2];
  auto lead = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t x, std::uint32_t y) {
    return ps2f::add(ps2f::add(ps2f::mul(a, x), ps2f::mul(b, y)), ps2f::mul(c, 0));
  };
  for (int k = 0; k < 4; ++k) {
    const std::uint32_t x = xs[k & 1] + cu, y = ys[k >> 1] + cv;
    cache.leading[std::size_t(k)] = {lead(r0.x, r1.x, r2.x, x, y), lead(r0.y, r1.y, r2.y, x, y),
                                     lead(r0.z, r1.z, r2.z, x, y), lead(r0.w, r1.w, r2.w, x, y)};
  }
  for (int i = 0; i < 2; ++i) {
    cache.u[std::size_t(i)] = ps2f::div(ps2f::from_i32(std::int32_t(us[i] + cu)), k4096);
    cache.v[std::size_t(i)] = ps2f::div(ps2f::from_i32(std::int32_t(vs[i] + cv)), k4096);
  }
  cache.placed = ps2f::placed_frame(rows.world_to_screen, rows.placed, cache.leading);
  return cache;
}

// ps2f::to_i32 through the host's own conversion, which truncates toward zero as the
// console does for every pattern below 2^31 in magnitude (a zero-exponent one reads as a
// denormal there and gives 0 too); the rest saturate, which the host does not do alike.
std::int32_t whole(std::uint32_t v) {
  return (v & 0x7FFFFFFFu) < 0x4F000000u ? std::int32_t(std::bit_cast<float>(v)) : ps2f::to_i32(v);
}

// The alpha, over 32, of a sprite's opacity times its cell's level. Sprites drawn one
// after another mostly share both, so the last answer is kept.
std::int32_t alpha_32nds(std::uint32_t opacity, std::int16_t level) {
  thread_local LastAnswer<std::int32_t, std::uint32_t, std::int16_t> last;
  return last.of([=] { return whole(ps2f::mul(opacity, ps2f::from_i32(level))) >> 5; }, opacity, level);
}

// mul(v, 16.0): four binades up, which a number of exponent 1 to 250 takes exactly.
std::uint32_t times_16(std::uint32_t v) {
  return ((v >> 23) & 0xFFu) - 1u < 250u ? v + (4u << 23) : ps2f::mul(v, k16);
}


// The corners' x and y in 1/16 GS pixels, how many corners lie on screen (0 < x, y <
// 4095) before the first that does not, and their depths times 16. On screen, a
// coordinate is a positive number of exponent 1 to 139, so the pattern order reads the
// bounds, 16 times it is four binades up, and the host truncates that below 2^31 as
// to_i32 does: the four corners go through the host's vector lanes together. A depth
// takes the lanes where its exponent is 1 to 153, which keeps it below 2^31 too.
struct ScreenWords {
  std::array<std::int32_t, 4> x{}, y{}, z{};
  std::size_t on_screen = 0;
};

ScreenWords screen_words(const std::array<Vec4, 4>& p) {
  ScreenWords out;
#if defined(__SSE2__)
  __m128i c[4];
  for (std::size_t k = 0; k < 4; ++k) c[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p[k]));
  const __m128i lo = _mm_unpacklo_epi32(c[0], c[1]), hi = _mm_unpacklo_epi32(c[2], c[3]);
  const __m128i xs = _mm_unpacklo_epi64(lo, hi), ys = _mm_unpackhi_epi64(lo, hi);
  const __m128i zs = _mm_unpacklo_epi64(_mm_unpackhi_epi32(c[0], c[1]), _mm_unpackhi_epi32(c[2], c[3]));
  const auto inside = [](__m128i v) {
    return _mm_and_si128(_mm_cmpgt_epi32(v, _mm_set1_epi32(0x007FFFFF)), _mm_cmplt_epi32(v, _mm_set1_epi32(int(k4095))));
  };
  const auto seen = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(inside(xs), inside(ys)))));
  out.on_screen = std::size_t(std::countr_one(seen));
  const __m128i up = _mm_set1_epi32(4 << 23);
  const auto words = [&](__m128i v, std::array<std::int32_t, 4>& to) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to.data()), _mm_cvttps_epi32(_mm_castsi128_ps(_mm_add_epi32(v, up))));
  };
  words(xs, out.x);
  words(ys, out.y);
  words(zs, out.z);
  const __m128i e = _mm_and_si128(_mm_srli_epi32(zs, 23), _mm_set1_epi32(0xFF));
  const auto near = unsigned(_mm_movemask_ps(_mm_castsi128_ps(
      _mm_and_si128(_mm_cmpgt_epi32(e, _mm_setzero_si128()), _mm_cmplt_epi32(e, _mm_set1_epi32(154))))));
  for (std::size_t k = 0; k < 4; ++k)
    if ((near >> k & 1u) == 0) out.z[k] = whole(times_16(p[k].z));
#else
  for (const Vec4& c : p) {
    if (!ps2f::lt(0, c.x) || !ps2f::lt(c.x, k4095) || !ps2f::lt(0, c.y) || !ps2f::lt(c.y, k4095)) break;
    out.x[out.on_screen] = whole(times_16(c.x));
    out.y[out.on_screen] = whole(times_16(c.y));
    out.z[out.on_screen] = whole(times_16(c.z));
    ++out.on_screen;
  }
#endif
  return out;
}

}  // namespace

SpriteQuad build_sprite_quad(const EffectSprite& sprite, const EffectFiles& files, std::uint16_t cell,
                             const EffectView& view) {
  // A hidden quad is blank but for its status. The drawn one is built from its fields at
  // the end, so the result is written once rather than cleared first and filled after.
  const auto hidden = [] {
    SpriteQuad h;
    h.status = kHidden;
    return h;
  };
  // 1. The member and its cell.
  const EffMember* member = entry(files.members, sprite.file, sprite.member);
  if (member == nullptr || cell >= member->frames.size()) return hidden();
  const SpriteFrame& frame = member->frames[cell];
  // 2. The palette of the member's texture, or the sprite's own for its file.
  const MemberTexture* texture = entry(files.member_textures, sprite.file, sprite.member);
  const bool palette = texture != nullptr && texture->found;
  std::uint32_t palette_number = 0;
  std::uint64_t settings = 0;
  if (palette) {
    settings = texture->settings;
    palette_number = std::uint32_t(texture->clut);
    if (sprite.override_file == sprite.file && (sprite.palette_override & 1u) != 0)
      palette_number = sprite.override_palette;
  }
  // 3. The alpha byte from the sprite's opacity and the cell's level.
  const std::int32_t alpha = alpha_32nds(sprite.alpha, frame.level);
  if (alpha < 0) return hidden();
  const auto alpha_byte = std::uint32_t(std::min(alpha, 255));
  // 4. Scale, the screen-plane turn, the billboard, the position and the view.
  const ScreenRows& rows = screen_rows(sprite, view);
  // 5. Corners: the cell's texel origin nudges the corner words as the console did. All
  // four are projected before the first is checked, so their divisions overlap.
  const CornerSums& sums = corner_sums(rows, sprite, frame.uv);
  std::array<Vec4, 4> projected;
  const Vec4 last = ps2f::placed_projections(sums.placed, sprite.position, projected);
  const std::uint32_t w = last.w;
  if (ps2f::lt(w, view.projection.near_z) || ps2f::lt(view.projection.far_z, w)) return hidden();
  std::int32_t status = palette ? 1 : 0;
  const ScreenWords words = screen_words(projected);
  if (words.on_screen < 4) status = kOffScreen;
  std::array<QuadCorner, 4> corners{};
  for (std::size_t k = 0; k < words.on_screen; ++k) {
    QuadCorner& c = corners[k];
    c.u = sums.u[k & 1];
    c.v = sums.v[k >> 1];
    // The low 16 bits: GS coordinates run past the signed range.
    c.x = std::int16_t(std::uint16_t(std::uint32_t(words.x[k])));
    c.y = std::int16_t(std::uint16_t(std::uint32_t(words.y[k])));
    c.z = words.z[k];
  }
  // 6. The alpha reference of an unblended sheet, and the depth test.
  std::uint64_t test = sprite.test_word;
  if ((sprite.flags & 0x20u) == 0 && palette) test |= ((((settings >> 24) & 0xFFu) * alpha_byte) >> 3) & 0x1FF0u;
  std::uint64_t depth_test = view.projection.depth_word;
  if ((test & 0x10000u) == 0) {
    test = (test & ~0x70000ull) | 0x30000u;
    depth_test |= 1ull << 32;
  }
  // 7. Fog by depth, held between the bounds.
  std::uint32_t f = ps2f::add(view.projection.fog_offset, ps2f::mul(view.projection.fog_slope, w));
  if (ps2f::lt(view.projection.fog_high, f)) f = view.projection.fog_high;
  if (ps2f::lt(f, view.projection.fog_low)) f = view.projection.fog_low;
  // 8. Palette, texture mode, colour and the copied words.
  return SpriteQuad{
      .corners = corners,
      .blend_word = sprite.blend_word,
      .test_word = test,
      .palette_word = palette ? (((settings >> 14) & 0x3FCu) | view.projection.palette_base) : 0,
      .texture_mode = palette && (settings & 0x10u) != 0 ? 5u : 0u,
      .colour = (std::uint64_t(ps2f::kOne) << 32) | (alpha_byte << 24) | (sprite.colour & 0xFFFFFFu),
      .depth_test = depth_test,
      .fog_colour = view.projection.fog_colour,
      .status = status,
      .palette = palette_number,
      .settings = settings,
      .texture_option = sprite.texture_option,
      .fog = std::uint8_t(whole(times_16(f)) >> 4),
      .depth = ps2f::quotient(last.z, w),
      .texture = palette ? texture->texture : 0,
  };
}

void draw_sprite(const EffectSprite& sprite, const EffectFiles& files, desktop::Layers& layers, std::int16_t layer,
                 std::uint16_t cell, const EffectView& view) {
  const SpriteQuad q = build_sprite_quad(sprite, files, cell, view);
  if (q.status == kHidden || q.status == kOffScreen) return;
  layers.push_depth(layer, quad_to_gs_item(q, files.files[sprite.file].name),
                    std::bit_cast<float>(q.depth));
}

GeneratorOwners prune_generator_owners(GeneratorOwners& owners, const particle::Particles& particles) {
  std::erase_if(owners, [&particles](const auto& entry) {
    return std::ranges::none_of(particles.live,
                                [&entry](const particle::Generator& g) { return std::uint32_t(g.id) == entry.second; });
  });
  GeneratorOwners copy;
  copy.reserve(owners.size());
  copy.insert(owners.begin(), owners.end());
  return copy;
}

}  // namespace tovel::effect
