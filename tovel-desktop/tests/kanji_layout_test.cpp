// A rendered line laid out as quads: segments per band, the widths of each class, the
// shadow before the text, the quad limit, colour escapes and the screen clip; and the
// collector's text draws.
#include <gtest/gtest.h>

#include "kanji_fixture.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {
namespace {

using testing::Bytes;
using testing::text;

using testing::kNames;

// Trims of 'A', 'B', 'C': 1, 2, 0; every other glyph 0.
KanjiFont abc_font() {
  // In class 0 the advances are 8 - 1 = 7, 8 - 2 = 6 and 8 - 0 = 8, so "ABC" is 21 wide. The
  // widths expected in the tests below rest on that sum.
  KanjiFont f = testing::blank_font();
  f.small_trims.assign(131, 0);
  f.small_trims[33] = 1;
  f.small_trims[34] = 2;
  return f;
}

// A layout moves the style's x and fills in its counters, so a test that wants a known starting
// pen takes a fresh style from here.
TextStyle line_style(float x = 100, float y = 100) {
  TextStyle s = TextStyle::make(3, 16);
  s.x = x;
  s.y = y;
  return s;
}

// Expected coordinates go through the same Ps2F32 steps and truncation as the layout's. Plain
// float arithmetic could round differently and miss by one unit.
std::int32_t gs(float v) { return trunc_i32(v); }

TEST(KanjiLayout, AClassZeroSegmentIsAPixelNarrowerThanItsTexels) {
  const KanjiFont f = abc_font();
  const Viewport vp = Viewport::full_screen();
  TextStyle s = line_style();
  const auto quads = f.layout(s, text("ABC"), 0xFFFFFFFFu, vp, kNames);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(s.glyph_count, 3u);
  // The quad is 20 units wide but samples all 21 texels, and the pen gains 20 + 1. Mixing up the
  // two widths would shift the text that follows.
  EXPECT_EQ(s.last_width, 20.0f);
  EXPECT_EQ(s.last_width_px, 21);
  EXPECT_EQ(s.cell_height_px, 16);
  EXPECT_EQ(s.x, 121.0f);  // W and the class's one pixel
  // X and Y are the pen in GS units, and the scales are GS units per design unit. The shadow goes
  // one design unit right and down from the pen, the text one left and up.
  const auto [X, Y] = vp.to_gs(100, 100);
  const std::int32_t dx = gs(Ps2F32::mul(20.0f, vp.scale_x)), dy = gs(Ps2F32::mul(16.0f, vp.scale_y));
  const TextQuad& shadow = quads[0];
  const TextQuad& body = quads[1];
  EXPECT_EQ(shadow.shadow, 1);
  EXPECT_EQ(shadow.rgba, (std::array<std::uint8_t, 4>{0x10, 0x10, 0x10, 0x80}));
  EXPECT_EQ(shadow.x0, gs(Ps2F32::add(Ps2F32::from_i32(X), vp.scale_x)));
  EXPECT_EQ(shadow.y0, gs(Ps2F32::add(Ps2F32::from_i32(Y), vp.scale_y)));
  // The width is truncated on its own and then added to the truncated left edge. Truncating the
  // sum instead could give another right edge.
  EXPECT_EQ(shadow.x1, shadow.x0 + dx);
  EXPECT_EQ(body.shadow, 0);
  EXPECT_EQ(body.rgba, (std::array<std::uint8_t, 4>{0x80, 0x80, 0x80, 0x80}));
  EXPECT_EQ(body.x0, gs(Ps2F32::sub(Ps2F32::from_i32(X), vp.scale_x)));
  EXPECT_EQ(body.y1, body.y0 + dy);
  for (const TextQuad& q : quads) {
    EXPECT_EQ(q.u0, 0);
    EXPECT_EQ(q.u1, 16 * 21);
    // Texture coordinates count sixteenths of a texel, and v falls from 2047 at the quad's y0 to
    // 2048 - 256 = 1792 at y1. Band 0 therefore lies at the high end of v.
    EXPECT_EQ(q.v0, 16 * 128 - 1);
    EXPECT_EQ(q.v1, 16 * 128 - 16 * 16);
  }
}

TEST(KanjiLayout, WidthsOfTheOtherClasses) {
  KanjiFont f = abc_font();
  f.large_trims.assign(131, 0);
  // Only 'A' is trimmed among the large glyphs, so class 2 gives 10 + 12 + 12 = 34, with 33 texels
  // sampled. Classes 1 and 3 ignore trims: 3 x 8 = 24 and 3 x 12 = 36.
  f.large_trims[33] = 2;
  struct Case {
    std::uint8_t size_class;
    float width;
    std::int32_t width_px, height;
    float pen;
  } cases[] = {{1, 24, 24, 16, 124}, {2, 34, 33, 20, 134}, {3, 36, 36, 20, 136}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.size_class));
    TextStyle s = line_style();
    s.size_class = c.size_class;
    const auto quads = f.layout(s, text("ABC"), 0xFFFFFFFFu, Viewport::full_screen(), kNames);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(s.last_width, c.width);
    EXPECT_EQ(s.last_width_px, c.width_px);
    EXPECT_EQ(s.cell_height_px, c.height);
    EXPECT_EQ(s.x, c.pen);
    EXPECT_EQ(quads[1].v1, quads[1].v0 + 1 - 16 * c.height);
  }
}

TEST(KanjiLayout, TwentyGlyphsMakeTwoSegmentsSideBySide) {
  const KanjiFont f = abc_font();
  TextStyle s = line_style();
  const auto quads = f.layout(s, text("CCCCCCCCCCCCCCCCCCCC"), 0xFFFFFFFFu, Viewport::full_screen(), kNames);
  EXPECT_EQ(s.glyph_count, 20u);
  // The quads come in pairs, a segment's shadow and then its text, so odd indexes are the text
  // quads here.
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_EQ(quads[0].shadow, 1);
  EXPECT_EQ(quads[2].shadow, 1);
  // The second segment samples band 1 from its left edge and sits right of the first.
  EXPECT_EQ(quads[3].u0, 0);
  EXPECT_EQ(quads[3].u1, 16 * 32);
  // One band further on means 16 texels less in v, or 256 units. Four glyphs of 8 fill 32 texels
  // of it.
  EXPECT_EQ(quads[3].v0, quads[1].v0 - 16 * 16);
  EXPECT_EQ(quads[1].u1, 16 * 128);
  // The first segment is 127 wide plus class 0's one pixel, so the second starts at 100 + 128 =
  // 228, on the same screen row.
  const auto [X2, Y2] = Viewport::full_screen().to_gs(100 + 127 + 1, 100);
  EXPECT_EQ(quads[3].x0, gs(Ps2F32::sub(Ps2F32::from_i32(X2), Viewport::full_screen().scale_x)));
  EXPECT_EQ(quads[3].y0, quads[1].y0);
  EXPECT_EQ(s.last_v, 16 * 16);
  EXPECT_EQ(s.x, 100.0f + 128 + 32);
}

// The limit cuts what is placed, not what is rendered: ten glyphs are in the picture and counted,
// while the quad spans 5 x 8 = 40 texels.
TEST(KanjiLayout, ALimitPlacesTheFirstGlyphsOfAWholePicture) {
  const KanjiFont f = abc_font();
  TextStyle s = line_style();
  const auto quads = f.layout(s, text("CCCCCCCCCC"), 5, Viewport::full_screen(), kNames);
  EXPECT_EQ(s.glyph_count, 10u);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(s.last_width_px, 40);
  TextStyle none = line_style();
  EXPECT_TRUE(f.layout(none, text("CCCCCCCCCC"), 0, Viewport::full_screen(), kNames).empty());
  EXPECT_EQ(none.glyph_count, 0u);  // a limit of 0 renders nothing either
}

// The shadow comes first and uses up the last quad. The segment's width is added along with the
// text quad, so without one the pen moves from 100 to just 101.
TEST(KanjiLayout, OneQuadLeftGivesOnlyTheShadowAndNoAdvance) {
  const KanjiFont f = abc_font();
  TextStyle s = line_style();
  s.max_quads = 1;
  const auto quads = f.layout(s, text("ABC"), 0xFFFFFFFFu, Viewport::full_screen(), kNames);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].shadow, 1);
  EXPECT_EQ(s.x, 101.0f);  // only class 0's pixel
  EXPECT_EQ(s.quad_count, 0u);
  TextStyle flat = line_style();
  // With the shadow off, the same single quad goes to the text.
  flat.shadow = 0;
  const auto plain = f.layout(flat, text("ABC"), 0xFFFFFFFFu, Viewport::full_screen(), kNames);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].shadow, 0);
}

TEST(KanjiLayout, ColourEscapesSplitSegmentsAndKeepTheAlpha) {
  const KanjiFont f = abc_font();
  TextStyle s = line_style();
  s.colour = 0x40302010;
  const auto quads = f.layout(s, text("#Yab#Wcd"), 0xFFFFFFFFu, Viewport::full_screen(), kNames);
  // Each colour change closes a segment, so two colours on one line make two pairs of quads.
  ASSERT_EQ(quads.size(), 4u);
  // Entry 6 of the test colours is (6, 12, 18).
  EXPECT_EQ(quads[1].rgba, (std::array<std::uint8_t, 4>{6, 12, 18, 0x40}));
  // "#W" goes back to the style's own colour, whose lowest byte is red: 0x40302010 reads as 10 20
  // 30 with alpha 40. The shadow takes that alpha too.
  EXPECT_EQ(quads[3].rgba, (std::array<std::uint8_t, 4>{0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(quads[0].rgba[3], 0x40);
  EXPECT_EQ(quads[2].u0, quads[0].u1);  // cd follows ab in the same band
  EXPECT_EQ(s.colour, 0x40302010u);
  // Entry n of the test table is (n, 2n, 3n), so the results show that "#B" reads entry 17, "#R"
  // 18 and "#G" 20. The unknown "#Q" leaves the style's colour in place.
  TextStyle colours = line_style();
  const struct {
    std::string_view text;
    std::array<std::uint8_t, 3> rgb;
  } cases[] = {{"#Bx", {17, 34, 51}}, {"#Gx", {20, 40, 60}}, {"#Rx", {18, 36, 54}}, {"#Qx", {0x80, 0x80, 0x80}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto q = f.layout(colours, text(c.text), 0xFFFFFFFFu, Viewport::full_screen(), kNames);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ((std::array<std::uint8_t, 3>{q[1].rgba[0], q[1].rgba[1], q[1].rgba[2]}), c.rgb);
  }
}

TEST(KanjiLayout, AnEscapePastTheColourTableStopsTheProcess) {
  KanjiFont f = abc_font();
  // "#B" reads entry 17, past the end of ten entries. The death test runs the layout in a child
  // process, so the style here stays unchanged.
  const std::vector<Rgba> short_table(10);
  f.colours = short_table;
  TextStyle s = line_style();
  EXPECT_DEATH((void)f.layout(s, text("#Bx"), 0xFFFFFFFFu, Viewport::full_screen(), kNames),
               "index 17 out of range for a list of 10");
}

TEST(KanjiLayout, QuadsOffTheScreenAreDroppedWhileThePenMoves) {
  const KanjiFont f = abc_font();
  TextStyle s = line_style(-100, 100);
  EXPECT_TRUE(f.layout(s, text("ABC"), 0xFFFFFFFFu, Viewport::full_screen(), kNames).empty());
  // The pen moves by 21 even though nothing was drawn, so text that starts off the left edge still
  // arrives at the right place.
  EXPECT_EQ(s.x, -100.0f + 21);
  TextStyle below = line_style(100, 500);
  EXPECT_TRUE(f.layout(below, text("ABC"), 0xFFFFFFFFu, Viewport::full_screen(), kNames).empty());
  // Half on screen still shows.
  TextStyle edge = line_style(-10, 100);
  // From -10 a quad 20 wide reaches about 10, and touching the screen is enough to keep it.
  EXPECT_EQ(f.layout(edge, text("ABC"), 0xFFFFFFFFu, Viewport::full_screen(), kNames).size(), 2u);
}

TEST(KanjiLayout, TwoLayoutsWithOneStyleContinueTheLine) {
  const KanjiFont f = abc_font();
  TextStyle s = line_style();
  (void)f.layout(s, text("C"), 0xFFFFFFFFu, Viewport::full_screen(), kNames);
  // One "C" is 7 wide plus the extra pixel, so each call moves the pen by its full advance of 8
  // and the glyphs join without a gap.
  EXPECT_EQ(s.x, 108.0f);
  (void)f.layout(s, text("C"), 0xFFFFFFFFu, Viewport::full_screen(), kNames);
  EXPECT_EQ(s.x, 116.0f);
}

TEST(KanjiDrawText, ATextsPictureIsItsPlaceAmongTheDrawnTexts) {
  const KanjiFont f = abc_font();
  Layers layers;
  TextStyle s = line_style();
  layers.draw_text(f, s, 5, Viewport::full_screen(), text("AB"), kNames);
  // Nothing visible: no picture, no batch.
  TextStyle off = line_style(-300, 100);
  layers.draw_text(f, off, 5, Viewport::full_screen(), text("AB"), kNames);
  TextStyle escapes = line_style();
  // A colour escape and a percent without a glyph leave nothing to place, just like the limit of 0
  // below.
  layers.draw_text(f, escapes, 6, Viewport::full_screen(), text("#Y%!"), kNames);
  TextStyle typing = line_style();
  layers.draw_text_upto(f, typing, 6, Viewport::full_screen(), text("AB"), kNames, 0);
  ASSERT_EQ(layers.textures.size(), 1u);
  // A text without quads does not even create its layer's entry.
  EXPECT_EQ(layers.layers.count(6), 0u);
  TextStyle second = line_style(100, 200);
  second.blend_mode = 40;  // clamped to the last mode
  layers.draw_text_upto(f, second, 7, Viewport::full_screen(), text("ABCABC"), kNames, 2);
  ASSERT_EQ(layers.textures.size(), 2u);
  const gs::GsFileTexture& t = layers.textures[1];
  // The id is the picture's index in the texture list. The three skipped texts took none, so the
  // second visible text gets 1; a number spent on a skipped one would point batches at the wrong
  // picture.
  EXPECT_EQ(t.id, 1);
  EXPECT_EQ(t.width, 128);
  EXPECT_EQ(t.height, 128);
  EXPECT_EQ(t.format, gs::PixelFormat::Indexed4);
  EXPECT_EQ(t.data, second.glyph_buffer);
  EXPECT_EQ(t.palette.size(), 2u);
  EXPECT_EQ(t.palette[1], (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0x80}));
  ASSERT_EQ(layers.layers.at(7).batches.size(), 1u);
  const Batch& batch = layers.layers.at(7).batches[0];
  ASSERT_EQ(batch.size(), 2u);
  const auto& item = std::get<gs::GsBatch>(batch[1]);
  ASSERT_TRUE(item.texture);
  EXPECT_EQ(std::get<gs::texref::Picture>(*item.texture).id, 1);
  EXPECT_EQ(item.blend, blend_modes[8]);
  // Two vertices describe a quad by its opposite corners.
  EXPECT_EQ(item.vertices.size(), 2u);
  EXPECT_EQ(item.prim, 0);
}

TEST(KanjiDrawText, TheOneCallDrawUsesAFreshClassZeroStyle) {
  const KanjiFont f = abc_font();
  Layers layers;
  // The context refers to these layers and does not own a copy, which is why the draw shows up in
  // them afterwards.
  const TextContext context{kNames, layers, f};
  draw_text_at(context, 3, Viewport::full_screen(), 0x80102030u, text("ABC"), 50, 60);
  ASSERT_EQ(layers.textures.size(), 1u);
  EXPECT_EQ(layers.textures[0].data.size(), 8192u);
  const Batch& batch = layers.layers.at(3).batches.at(0);
  ASSERT_EQ(batch.size(), 2u);
  const auto& body = std::get<gs::GsBatch>(batch[1]);
  // The lowest byte of the colour is red, so 0x80102030 arrives as 30 20 10 with alpha 80. Item 1
  // is the text, since the shadow at item 0 has its own colour.
  EXPECT_EQ(body.vertices[0].rgba, (std::array<std::uint8_t, 4>{0x30, 0x20, 0x10, 0x80}));
}

}  // namespace
}  // namespace tovel::desktop
