// Sprite quads to GS batches: the TEST and ALPHA words decoded, the primitive bits of
// the texture option, the corners and the texture.
#include <gtest/gtest.h>

#include "effect_fixture.h"
#include "tovel/effect/quad.h"

namespace tovel::effect {
namespace {

using test::bits;

// Builds one textured quad and converts it with quad_to_gs_item, changing a field or two per case
// to see how each register word reaches the batch. The alpha and depth tests come from test_word,
// the blend from blend_word and a bit of texture_option, and the vertices from the corners,
// settings and colour. Each test begins with a fresh copy of this quad, so no case depends on an
// earlier one.
SpriteQuad textured_quad() {
  SpriteQuad q;
  q.corners = {QuadCorner{0, 0, 7, 0x7000, 0x7200}, QuadCorner{bits(0.25f), 0, 7, 0x7100, 0x7200},
               QuadCorner{0, bits(0.5f), 7, 0x7000, 0x7300}, QuadCorner{bits(0.25f), bits(0.5f), 7, 0x7100, 0x7300}};
  q.status = 1;
  q.settings = 0x0000030500000000ull;  // a 32 x 8 texture
  q.texture_option = 84;
  q.colour = 0x3F80000080402010ull;
  q.palette = 12;
  q.texture = 5;
  return q;
}

TEST(QuadToGsItem, DecodesTheAlphaAndDepthTests) {
  struct Case {
    const char* name;
    std::uint64_t test;
    std::optional<gs::AlphaTest> alpha;
    std::uint8_t z_test;
  } cases[] = {
      {"the unblended sprites' test", 0x5100B, gs::AlphaTest{1, 5, 0}, 2},
      {"the blended sprites' test", 0x51001, gs::AlphaTest{1, 0, 0}, 2},
      {"a reference and a fail mode", 0x2FF5ull | 0x60000, gs::AlphaTest{2, 2, 0xFF}, 3},
      {"alpha test off", 0x5100A, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteQuad q = textured_quad();
    q.test_word = c.test;
    // Bit 0 of the word turns the alpha test on, bits 1-3 give the method, 4-11 the reference,
    // 12-13 the fail mode and 17-18 the depth test. 0x5100B thus gives method 5, reference 0, fail
    // 1 and depth 2. The third case has bit 16 clear and still yields its depth method, 3.
    const gs::GsBatch b = quad_to_gs_item(q, "xeffect");
    // Must stop the test on a mismatch, since the lines below dereference the batch's optional.
    ASSERT_EQ(b.alpha_test.has_value(), c.alpha.has_value());
    if (c.alpha) {
      EXPECT_EQ(b.alpha_test->fail, c.alpha->fail);
      EXPECT_EQ(b.alpha_test->method, c.alpha->method);
      EXPECT_EQ(b.alpha_test->reference, c.alpha->reference);
    }
    EXPECT_EQ(b.z_test, c.z_test);
  }
}

TEST(QuadToGsItem, BlendsOnlyWithTheBlendBitAndFoldsTheSelectors) {
  struct Case {
    const char* name;
    std::uint16_t option;
    std::uint64_t blend;
    std::optional<gs::Blend> want;
  } cases[] = {
      {"the usual blend", 84, 0x44, gs::Blend{0, 1, 0, 1, 0}},
      {"selectors 2 and 3 both the third term", 84, 0x80000000FEull, gs::Blend{2, 2, 2, 2, 0x80}},
      {"additive", 84, 0x48, gs::Blend{0, 2, 0, 1, 0}},
      {"blending off", 84 & ~0x40, 0x44, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteQuad q = textured_quad();
    q.texture_option = c.option;
    q.blend_word = c.blend;
    // The selectors are two-bit fields from bit 0 up, with the fixed value at bit 32. 0x44 reads
    // as 0, 1, 0, 1; 0xFE reads as 2, 3, 3, 3 and folds to four 2s. Clearing 0x40 in the option
    // gives no blend whatever the word holds.
    const gs::GsBatch b = quad_to_gs_item(q, "xeffect");
    EXPECT_EQ(b.blend, c.want);
  }
}

TEST(QuadToGsItem, PlacesTheCornersAndNamesTheTexture) {
  SpriteQuad q = textured_quad();
  // Bit 32 masks depth writes, hence z_write 0 below; with the word at zero the second batch
  // writes depth.
  q.depth_test = 1ull << 32;
  const gs::GsBatch b = quad_to_gs_item(q, "xeffect");
  ASSERT_EQ(b.vertices.size(), 4u);
  EXPECT_EQ(b.vertices[0].x, 0.0f);
  EXPECT_EQ(b.vertices[0].y, 0.0f);
  // Corner positions count sixteenths of a pixel from 0x7000 and 0x7200: 0x7100 - 0x7000 = 256,
  // and 256 / 16 = 16.
  EXPECT_EQ(b.vertices[3].x, 16.0f);
  EXPECT_EQ(b.vertices[3].y, 16.0f);
  EXPECT_EQ(b.vertices[3].z, 7u);
  // Texel coordinates are scaled by the 32 x 8 texture: 0.25 * 32 = 8 and 0.5 * 8 = 4.
  EXPECT_EQ(b.vertices[3].u, 8.0f);
  EXPECT_EQ(b.vertices[3].v, 4.0f);
  // The low 32 bits of the colour, 0x80402010, are read from the lowest byte up.
  EXPECT_EQ(b.vertices[0].rgba, (std::array<std::uint8_t, 4>{0x10, 0x20, 0x40, 0x80}));
  ASSERT_TRUE(b.texture);
  const auto& named = std::get<gs::texref::Named>(*b.texture);
  EXPECT_EQ(named.file, "xeffect");
  EXPECT_EQ(named.clut, 12);
  EXPECT_EQ(named.texture, 5);  // the sheet's own texture, not the file's first id
  EXPECT_EQ(b.z_write, 0);
  EXPECT_EQ(b.prim, 2);  // option 84: a triangle strip
  EXPECT_EQ(b.gouraud, 0);
  EXPECT_FALSE(b.fog);
  EXPECT_EQ(b.scissor, (std::array<std::uint16_t, 4>{0, 511, 0, 447}));

  // Without a palette the sheet draws untextured, its texel coordinates unscaled; with
  // the fog bit the quad's fog byte and colour go along.
  q.status = 0;
  // 116 adds the fog bit 0x20 to 84, and 0x08 is the shading bit that sets gouraud.
  q.texture_option = 116 | 0x08;
  q.fog = 200;
  q.fog_colour = 0x332211;
  q.depth_test = 0;
  const gs::GsBatch plain = quad_to_gs_item(q, "xeffect");
  EXPECT_FALSE(plain.texture);
  EXPECT_EQ(plain.vertices[3].u, 0.25f);
  EXPECT_EQ(plain.z_write, 1);
  EXPECT_EQ(plain.gouraud, 1);
  EXPECT_EQ(plain.fog, (std::array<std::uint8_t, 4>{200, 0x11, 0x22, 0x33}));
}

}  // namespace
}  // namespace tovel::effect
