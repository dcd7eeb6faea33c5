// Sprite quads to GS batches, field by field as the GS registers lay them out.
#include "tovel/effect/quad.h"

#include <algorithm>
#include <bit>
#include <string>

#include "tovel/data/ps2f.h"

namespace tovel::effect {
namespace {

// The toolkit's primitive for the GS PRIM register's type bits: points, lines and line
// strips are drawn as strips, triangles as lists, fans as fans, sprites as sprites.
constexpr std::uint8_t kPrims[8] = {2, 2, 2, 1, 2, 3, 0, 2};

constexpr std::uint64_t field(std::uint64_t word, int at, int width) { return (word >> at) & ((1ull << width) - 1); }

// A blend selector: 0 and 1 as they are, 2 and 3 both the fixed or zero term.
std::uint8_t selector(std::uint64_t word, int at) { return std::uint8_t(std::min<std::uint64_t>(field(word, at, 2), 2)); }

float pow2(std::uint8_t exponent) { return exponent < 64 ? float(1ull << exponent) : 0.0f; }

}  // namespace

gs::GsBatch quad_to_gs_item(const SpriteQuad& quad, std::string_view file_name) {
  gs::GsBatch b;
  const bool textured_sheet = (quad.status & 1) != 0;
  const std::uint16_t option = quad.texture_option;
  // 1. Corners: GS positions relative to the screen's origin, texel coordinates scaled to
  // the texture's size. The 1/16-pixel words are unsigned on the GS.
  const float su = textured_sheet ? pow2(std::uint8_t(field(quad.settings, 32, 8))) : 1.0f;
  const float sv = textured_sheet ? pow2(std::uint8_t(field(quad.settings, 40, 8))) : 1.0f;
  const auto c32 = std::uint32_t(quad.colour);
  for (const QuadCorner& c : quad.corners) {
    gs::GsVertex v;
    v.x = (float(std::uint16_t(c.x)) - float(0x7000)) / 16.0f;
    v.y = (float(std::uint16_t(c.y)) - float(0x7200)) / 16.0f;
    v.z = std::uint32_t(c.z);
    v.u = std::bit_cast<float>(c.u) * su;
    v.v = std::bit_cast<float>(c.v) * sv;
    v.rgba = {std::uint8_t(c32), std::uint8_t(c32 >> 8), std::uint8_t(c32 >> 16), std::uint8_t(c32 >> 24)};
    b.vertices.push_back(v);
  }
  // 2. The sheet's texture, by its file's name.
  if ((option & 0x10) != 0 && textured_sheet)
    b.texture = gs::texref::Named{std::string(file_name), quad.texture, std::int32_t(quad.palette)};
  // 3. TEST: ATE, ATST, AREF, AFAIL; ZTST.
  if ((quad.test_word & 1) != 0)
    b.alpha_test = gs::AlphaTest{std::uint8_t(field(quad.test_word, 12, 2)), std::uint8_t(field(quad.test_word, 1, 3)),
                                 std::uint8_t(field(quad.test_word, 4, 8))};
  b.z_test = std::uint8_t(field(quad.test_word, 17, 2));
  // 4. ALPHA, only for a primitive with blending on.
  if ((option & 0x40) != 0)
    b.blend = gs::Blend{selector(quad.blend_word, 0), selector(quad.blend_word, 2), selector(quad.blend_word, 4),
                        selector(quad.blend_word, 6), std::uint8_t(field(quad.blend_word, 32, 8))};
  // 5. The depth mask, fog, shading and primitive; the scissor is the full screen.
  b.z_write = (quad.depth_test & (1ull << 32)) == 0 ? 1 : 0;
  if ((option & 0x20) != 0)
    b.fog = std::array<std::uint8_t, 4>{quad.fog, std::uint8_t(quad.fog_colour), std::uint8_t(quad.fog_colour >> 8),
                                        std::uint8_t(quad.fog_colour >> 16)};
  b.gouraud = (option & 0x08) != 0 ? 1 : 0;
  b.prim = kPrims[option & 7];
  b.scissor = {0, 511, 0, 447};
  return b;
}

}  // namespace tovel::effect
