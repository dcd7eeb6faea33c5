// The GS pixel pipeline drawn headless and compared with the GS equations.
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "pixels.h"

namespace tovel::gs {
namespace {

using testing::expect_near;
using testing::keep_if_failed;
using testing::Px;
using testing::render;
using testing::small_frame;
using testing::sprite;

// Clamps before rounding, so an equation that leaves the byte range is expected at its end: a sum
// of 300 / 255 gives 255 and a negative difference gives 0.
int unorm(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Each case owns one pixel column of a single frame: a grey of 100 is laid under all columns, then
// one blended sprite of grey 200 goes over each. One draw call of the renderer so covers the whole
// table, and a failure names its row.
TEST(GsBlend, EveryRowOfTheBlendTable) {
  auto* r = testing::renderer();
  if (!r) return;
  // Cs = 200, Cd = 100 (bytes), As = 0x20 (F = 0.25).
  const double cs = 200 / 255.0, cd = 100 / 255.0, f = 0.25;
  // The selectors a, b and d take 0 for Cs, 1 for Cd and 2 for zero; want is written out for each
  // row, in unorm units. Row 0 1 1 gives 200 * 0.25 + 100 * 0.75 = 125, and row 2 1 0 gives 200 -
  // 100 * 0.25 = 175. Row 1 0 2 would be negative and is expected as 0.
  struct Case {
    std::uint8_t a, b, d;
    double want;
  } cases[] = {
      {0, 0, 1, cd},                   {1, 1, 1, cd},                   {2, 2, 1, cd},
      {0, 1, 1, cs * f + cd * (1 - f)}, {0, 2, 1, cs * f + cd},         {1, 0, 1, cs * f + cd * (1 - f)},
      {1, 2, 1, cs * f + cd * (1 - f)}, {2, 1, 1, cd * (1 - f)},        {2, 0, 1, cd - cs * f},
      {0, 0, 0, cs},                   {0, 1, 0, cs * f + cd * (1 - f)}, {0, 2, 0, cs * f + cd * (1 - f)},
      {1, 0, 0, cs * (1 - f) + cd * f}, {1, 2, 0, cs + cd * f},         {2, 1, 0, cs - cd * f},
      {2, 0, 0, cs * f + cd * (1 - f)}, {0, 0, 2, 0},                   {0, 1, 2, (cs - cd) * f},
      {0, 2, 2, cs * f},               {1, 0, 2, 0},                    {1, 2, 2, cd * f},
      {2, 0, 2, 0},                    {2, 1, 2, cs * f + cd * (1 - f)},
  };
  const auto n = static_cast<std::uint16_t>(std::size(cases));
  GsFrame frame = small_frame(n, 2);
  // This must come before the blended sprites, since it puts the Cd they read into the frame.
  frame.items.emplace_back(sprite(0, 0, n, 2, {100, 100, 100, 0x80}));
  for (std::uint16_t i = 0; i < n; ++i) {
    GsBatch b = sprite(i, 0, i + 1, 2, {200, 200, 200, 0x20});
    // The third member picks the blend factor; 0 takes the source alpha, here 0x20 / 0x80 = 0.25,
    // so the FIX value in the last member plays no part.
    b.blend = Blend{cases[i].a, cases[i].b, 0, cases[i].d, 0};
    frame.items.emplace_back(std::move(b));
  }
  auto pic = render(*r, std::move(frame));
  for (std::uint16_t i = 0; i < n; ++i) {
    const auto& c = cases[i];
    const int v = unorm(c.want);
    // The tolerance of 1 leaves room for rounding in the blend, which may differ from rounding the
    // exact equation once at the end.
    expect_near(pic.at(i, 1), {v, v, v, 255}, 1, fmt::format("a={} b={} d={}", c.a, c.b, c.d));
  }
  keep_if_failed(pic, "blend_table");
}

// Covers what the table above holds fixed: the choice of factor and the clamps. Each column gets
// its own under and over sprite, so the cases can't disturb one another.
TEST(GsBlend, AlphaSourcesAndClamps) {
  auto* r = testing::renderer();
  if (!r) return;
  struct Case {
    const char* name;
    // In the order a, b, factor, d, FIX. Factor 0 is As, 1 is Ad and 2 is FIX, and 0x80 stands for
    // 1.0 in each. The first case is 200 * 0.5 + 60 * 0.5 = 130.
    Blend blend;
    // The alpha of under matters when the factor is Ad: 0x40 there gives 200 * 0.5 + 60 * 0.5 =
    // 130. An over alpha of 0xFF must act as 1.0 and give 200; taken as 255 / 128 it would
    // overshoot to 255.
    std::array<std::uint8_t, 4> under, over;
    int want;
  } cases[] = {
      {"(Cs + Cd) / 2 with As 0x40", {0, 1, 0, 1, 0}, {60, 60, 60, 0x80}, {200, 200, 200, 0x40}, 130},
      {"Cs + Cd clamped with FIX 0x80", {0, 2, 2, 1, 0x80}, {200, 200, 200, 0x80}, {100, 100, 100, 0x80}, 255},
      {"Cd - Cs As clamped at 0", {2, 0, 0, 1, 0}, {50, 50, 50, 0x80}, {200, 200, 200, 0x80}, 0},
      {"an As above 0x80 blends as 0x80", {0, 1, 0, 1, 0}, {60, 60, 60, 0x80}, {200, 200, 200, 0xFF}, 200},
      {"Ad is the alpha the frame buffer kept", {0, 1, 1, 1, 0}, {60, 60, 60, 0x40}, {200, 200, 200, 0x80}, 130},
      {"FIX 0x40 halves", {0, 2, 2, 2, 0x40}, {60, 60, 60, 0x80}, {200, 200, 200, 0x80}, 100},
  };
  const auto n = static_cast<std::uint16_t>(std::size(cases));
  GsFrame frame = small_frame(n, 1);
  for (std::uint16_t i = 0; i < n; ++i) {
    frame.items.emplace_back(sprite(i, 0, i + 1, 1, cases[i].under));
    GsBatch b = sprite(i, 0, i + 1, 1, cases[i].over);
    b.blend = cases[i].blend;
    frame.items.emplace_back(std::move(b));
  }
  auto pic = render(*r, std::move(frame));
  // The alpha read back is expected to be 255 even where the under sprite stored 0x40, so the kept
  // alpha shows through the blend result and not through this channel.
  for (std::uint16_t i = 0; i < n; ++i) expect_near(pic.at(i, 0), {cases[i].want, cases[i].want, cases[i].want, 255}, 1, cases[i].name);
  keep_if_failed(pic, "blend_alpha_sources");
}

// Which sprite won is read from the colour: red means the second was rejected, green that it
// passed. Each column has its own pair of Z values, so one depth buffer serves all the cases.
TEST(GsDepth, TestsAndWritesZAsTheGsDoes) {
  auto* r = testing::renderer();
  if (!r) return;
  // A first sprite (red) then a second (green) over it.
  struct Case {
    const char* name;
    std::uint32_t z1;
    // With 0 here the first sprite still shows its colour but leaves the cleared depth in place.
    // The second, at Z 0x10 with GREATER, must then pass although the first was drawn at 0x20.
    std::uint8_t write1;
    std::uint32_t z2;
    std::uint8_t test2;
    bool second_wins;
  } cases[] = {
      {"equal Z with GEQUAL: the later wins", 0x10, 1, 0x10, ztst::kGequal, true},
      {"equal Z with GREATER: the earlier stays", 0x10, 1, 0x10, ztst::kGreater, false},
      {"0x11 over 0x10 with GEQUAL", 0x10, 1, 0x11, ztst::kGequal, true},
      {"0x11 over 0x10 with GREATER", 0x10, 1, 0x11, ztst::kGreater, true},
      {"nearer first blocks GEQUAL", 0x20, 1, 0x10, ztst::kGequal, false},
      {"a first draw without Z write blocks nothing", 0x20, 0, 0x10, ztst::kGreater, true},
      {"NEVER draws nothing", 0x00, 1, 0x10, ztst::kNever, false},
      {"ALWAYS draws behind", 0x20, 1, 0x10, ztst::kAlways, true},
      {"sub-unit Z differences tie", 0x1000000, 1, 0x1000000, ztst::kGreater, false},
  };
  const auto n = static_cast<std::uint16_t>(std::size(cases));
  GsFrame frame = small_frame(n, 1);
  for (std::uint16_t i = 0; i < n; ++i) {
    GsBatch a = sprite(i, 0, i + 1, 1, {255, 0, 0, 0x80}, cases[i].z1);
    a.z_write = cases[i].write1;
    // The first sprite has to land whatever its Z, even 0x00, or a rejected second sprite would
    // leave the clear colour instead of red.
    a.z_test = ztst::kAlways;
    GsBatch b = sprite(i, 0, i + 1, 1, {0, 255, 0, 0x80}, cases[i].z2);
    b.z_write = 1;
    b.z_test = cases[i].test2;
    // The pair must be queued in this order, as each case is about what the later draw finds in
    // the depth buffer.
    frame.items.emplace_back(std::move(a));
    frame.items.emplace_back(std::move(b));
  }
  auto pic = render(*r, std::move(frame));
  for (std::uint16_t i = 0; i < n; ++i) {
    const Px want = cases[i].second_wins ? Px{0, 255, 0, 255} : Px{255, 0, 0, 255};
    // Both colours are unblended and full or zero in each channel, so no rounding is allowed for.
    expect_near(pic.at(i, 0), want, 0, cases[i].name);
  }
  keep_if_failed(pic, "depth_tests");
}

// One frame holds all combinations: the row is the fail mode and the column is method * 3 + alpha.
// Method 5 with alpha 0x41 lands at x = 17, for example. The clear colour is red, as its low byte
// is the red channel, and the sprites are green.
TEST(GsAlphaTest, MethodsReferenceAndFailModes) {
  auto* r = testing::renderer();
  if (!r) return;
  // Columns: the eight methods against alphas 0x3F, 0x40, 0x41 with reference 0x40.
  const std::uint8_t alphas[3] = {0x3F, 0x40, 0x41};
  // The row index is the method number and the three entries are alpha below, equal to and above
  // the reference. Row 3, {1, 1, 0}, passes below and equal, so it is less-or-equal; row 7, {1, 0,
  // 1}, is not-equal.
  const bool pass[8][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
  const std::uint8_t fails[4] = {afail::kKeep, afail::kFbOnly, afail::kZbOnly, afail::kRgbOnly};
  GsFrame frame = small_frame(24, 4, 0x000000FF);
  for (std::uint8_t f = 0; f < 4; ++f)
    for (std::uint8_t m = 0; m < 8; ++m)
      for (int a = 0; a < 3; ++a) {
        const float x = float(m * 3 + a);
        GsBatch b = sprite(x, f, x + 1, f + 1, {0, 255, 0, alphas[a]});
        b.alpha_test = AlphaTest{fails[f], m, 0x40};
        frame.items.emplace_back(std::move(b));
      }
  auto pic = render(*r, std::move(frame));
  for (int f = 0; f < 4; ++f)
    for (int m = 0; m < 8; ++m)
      for (int a = 0; a < 3; ++a) {
        // A failed test still writes colour under kFbOnly and kRgbOnly, while kKeep and kZbOnly
        // leave the red. Only colour is compared, so within each of these pairs the modes look
        // alike here; what happens to Z is not looked at.
        const bool drawn = pass[m][a] || fails[f] == afail::kFbOnly || fails[f] == afail::kRgbOnly;
        const Px want = drawn ? Px{0, 255, 0, 255} : Px{255, 0, 0, 255};
        expect_near(pic.at(m * 3 + a, f), want, 0, fmt::format("fail {} method {} alpha 0x{:x}", f, m, alphas[a]));
      }
  keep_if_failed(pic, "alpha_test");
}

// An EQUAL test has no slack: if interpolating three equal alphas of 0x40 came out slightly off at
// some pixels, those would be dropped and show as holes. A triangle is used so that the alpha is
// interpolated between corners.
TEST(GsAlphaTest, ConstantVertexAlphaTestsExactly) {
  auto* r = testing::renderer();
  if (!r) return;
  GsFrame frame = small_frame(32, 32, 0x000000FF);
  GsBatch b;
  // 1 draws the vertices as a triangle, where the sprite helper uses 0 with two corners.
  b.prim = 1;
  b.vertices = {testing::vtx(0, 0, {0, 255, 0, 0x40}), testing::vtx(32, 0, {0, 255, 0, 0x40}),
                testing::vtx(0, 32, {0, 255, 0, 0x40})};
  b.vertices[1].rgba = {0, 255, 0, 0x40};
  b.alpha_test = AlphaTest{afail::kKeep, atst::kEqual, 0x40};
  frame.items.emplace_back(std::move(b));
  auto pic = render(*r, std::move(frame));
  // The long edge runs along x + y = 32. A pixel's centre adds 0.5 to each coordinate, so x + y =
  // 30 has its centre at 31, inside, while x + y = 31 falls exactly on the edge and is left out.
  for (std::uint32_t y = 0; y < 31; ++y)
    for (std::uint32_t x = 0; x + y < 31; ++x) ASSERT_EQ(pic.at(x, y)[1], 255) << x << "," << y;
  keep_if_failed(pic, "constant_alpha");
}

// F is the weight of the sprite's own colour, and the fog colour gets 255 - F. The expected value
// is worked out from the equation for each column, then the two ends are checked again as plain
// numbers.
TEST(GsFog, MixesWithTheFogColour) {
  auto* r = testing::renderer();
  if (!r) return;
  struct Case {
    std::uint8_t f;
    int want;
  } cases[] = {{255, 199}, {0, 100}, {128, 150}};
  GsFrame frame = small_frame(3, 1);
  for (std::uint16_t i = 0; i < 3; ++i) {
    GsBatch b = sprite(i, 0, i + 1, 1, {200, 200, 200, 0x80});
    // F comes first, followed by the fog colour's red, green and blue.
    b.fog = std::array<std::uint8_t, 4>{cases[i].f, 100, 100, 100};
    frame.items.emplace_back(std::move(b));
  }
  auto pic = render(*r, std::move(frame));
  for (std::uint16_t i = 0; i < 3; ++i) {
    // (C F + FOGCOL (255 - F)) / 256 in unorm units.
    const double c = 200 / 255.0, fc = 100 / 255.0, f = cases[i].f;
    // The weights add up to 255 but the divisor is 256, so even equal colours come out slightly
    // darker. For F = 128 this is (200 * 128 + 100 * 127) / 256 = 149.6, expected as 150.
    const int want = unorm((c * f + fc * (255 - f)) / 256.0);
    expect_near(pic.at(i, 0), {want, want, want, 255}, 1, fmt::format("F = {}", cases[i].f));
  }
  // The two ends the GS gives: F = 255 keeps 255/256 of the colour, F = 0 gives
  // 255/256 of the fog colour.
  EXPECT_NEAR(pic.at(0, 0)[0], 199, 1);
  // Integer division makes this 99 while the exact value is 99.6; the tolerance accepts both 99
  // and 100.
  EXPECT_NEAR(pic.at(1, 0)[0], 100 * 255 / 256, 1);
  keep_if_failed(pic, "fog");
}

// Builds a frame of one batch that samples one picture, over a red clear colour so that undrawn
// pixels stand out. Any texture already set on the batch is replaced. Both arguments are taken by
// value, so a caller can pass the same picture again.
GsFrame textured_frame(std::uint16_t w, std::uint16_t h, GsFileTexture tex, GsBatch b) {
  GsFrame frame = small_frame(w, h, 0x000000FF);
  // The id must be read before the picture is moved into the frame on the next line; it is what
  // ties the batch to that picture.
  b.texture = texref::Picture{tex.id};
  frame.file_textures.push_back(std::move(tex));
  frame.items.emplace_back(std::move(b));
  return frame;
}

// The picture is one flat colour, so the result depends on the texture function and vertex colour,
// not on which texel is sampled.
TEST(GsTexture, FunctionsAndColourScaling) {
  auto* r = testing::renderer();
  if (!r) return;
  auto tex = testing::picture(7, 4, 4, [](int, int) { return std::array<std::uint8_t, 4>{100, 60, 200, 0x80}; });
  struct Case {
    const char* name;
    // MODULATE multiplies by the vertex colour over 128: 60 * 255 / 128 = 119.5, expected as 120,
    // while 200 reaches 398 and clamps to 255. HIGHLIGHT does the same and then adds the vertex
    // alpha, so 100 becomes 100 + 51 = 151.
    std::uint8_t tfx;
    std::array<std::uint8_t, 4> vc;
    Px want;
  } cases[] = {
      {"MODULATE by 128 reproduces the texel", 0, {128, 128, 128, 128}, {100, 60, 200, 255}},
      {"MODULATE by 255 doubles it, clamped", 0, {255, 255, 255, 128}, {199, 120, 255, 255}},
      {"DECAL takes the texel", 1, {10, 10, 10, 128}, {100, 60, 200, 255}},
      {"HIGHLIGHT adds the vertex alpha", 2, {128, 128, 128, 51}, {151, 111, 251, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GsBatch b = sprite(0, 0, 4, 4, c.vc);
    b.tfx = c.tfx;
    auto pic = render(*r, textured_frame(4, 4, tex, std::move(b)));
    expect_near(pic.at(1, 1), c.want, 1, c.name);
    keep_if_failed(pic, c.name);
  }
}

TEST(GsTexture, TexelAlphaInGsUnits) {
  auto* r = testing::renderer();
  if (!r) return;
  // Stored texel alpha 255 (GS 0x80) gives 128, stored 128 (GS 0x40) gives 64: seen
  // through the alpha test's EQUAL.
  struct Case {
    // Each alpha is tried against its exact value and against one less, which must fail. An alpha
    // that is one step too low would therefore show up in both cases.
    std::uint8_t gs_alpha, reference;
    bool drawn;
  } cases[] = {{0x80, 128, true}, {0x80, 127, false}, {0x40, 64, true}, {0x40, 63, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("alpha 0x{:x} against {}", c.gs_alpha, c.reference));
    auto tex = testing::picture(3, 2, 2, [&](int, int) { return std::array<std::uint8_t, 4>{0, 255, 0, c.gs_alpha}; });
    GsBatch b = sprite(0, 0, 2, 2, {128, 128, 128, 128});
    // Takes the texel's alpha into the result; the vertex alpha of 128 is the neutral factor and
    // leaves it unchanged.
    b.tcc = 1;
    b.alpha_test = AlphaTest{afail::kKeep, atst::kEqual, c.reference};
    auto pic = render(*r, textured_frame(2, 2, tex, std::move(b)));
    EXPECT_EQ(pic.at(0, 0)[1], c.drawn ? 255 : 0);
  }
}

// Each texel's colour tells its position, 16 steps per column in red and per row in green, so a
// wrong address is visible in the pixel itself.
TEST(GsTexture, RegionRepeatMasksAndFixes) {
  auto* r = testing::renderer();
  if (!r) return;
  auto texel = [](int x, int y) { return std::array<std::uint8_t, 4>{std::uint8_t(x * 16), std::uint8_t(y * 16), 0, 0x80}; };
  auto tex = testing::picture(5, 8, 8, texel);
  GsBatch b = sprite(0, 0, 8, 8, {128, 128, 128, 128});
  b.tfx = 1;
  // The mask 3 and the fix 4 apply to both axes: the coordinate is ANDed with the first, then ORed
  // with the second. Column 0 reads 4, column 2 reads 6 and column 5 reads 5, so columns 4 to 7
  // appear twice.
  b.wrap = Wrap{Wrap::RegionRepeat, 0x3, 0x4};
  auto pic = render(*r, textured_frame(8, 8, tex, std::move(b)));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const auto t = texel((x & 3) | 4, (y & 3) | 4);
      expect_near(pic.at(x, y), {t[0], t[1], 0, 255}, 0, fmt::format("pixel {},{}", x, y));
    }
  keep_if_failed(pic, "region_repeat");
}

// A background whose colours tell their position is drawn first, then shrunk into its own corner.
// Source and destination overlap: pixel (0, 0) takes (1, 1), which the same draw replaces, so the
// values must come from the frame as it was before the draw.
TEST(GsTexture, FramePointReadsEverySecondPixel) {
  auto* r = testing::renderer();
  if (!r) return;
  auto texel = [](int x, int y) { return std::array<std::uint8_t, 4>{std::uint8_t(x * 10), std::uint8_t(y * 20), 0, 0x80}; };
  GsFrame frame = small_frame(16, 8);
  frame.file_textures.push_back(testing::picture(1, 16, 8, texel));
  GsBatch back = sprite(0, 0, 16, 8, {128, 128, 128, 128});
  back.texture = texref::Picture{1};
  back.tfx = 1;
  frame.items.emplace_back(std::move(back));
  // The reduced 8 x 4 picture drawn into the top-left quarter, point-sampled.
  GsBatch b = sprite(0, 0, 8, 4, {128, 128, 128, 128});
  // The size of the reduced picture. The sprite's texture coordinates run over the same 8 x 4,
  // giving one reduced texel per pixel.
  b.texture = texref::FramePoint{8, 4};
  b.tfx = 1;
  b.bilinear = 0;
  frame.items.emplace_back(std::move(b));
  auto pic = render(*r, std::move(frame));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      // Of each 2 x 2 block the lower right pixel is expected: (3, 2) takes (7, 5), whose colour
      // is red 70 and green 100. An average of the block would give other values.
      const auto t = texel(2 * x + 1, 2 * y + 1);
      expect_near(pic.at(x, y), {t[0], t[1], 0, 255}, 0, fmt::format("pixel {},{}", x, y));
    }
  // Outside the reduced picture the frame is unchanged.
  const auto t = texel(12, 6);
  expect_near(pic.at(12, 6), {t[0], t[1], 0, 255}, 0, "outside");
  keep_if_failed(pic, "frame_point");
}

// The frame is copied at the point in the item list where the copying batch stands, so the items
// before it are in the copy and those after it are not.
TEST(GsTexture, FrameRectSeesOnlyEarlierItems) {
  auto* r = testing::renderer();
  if (!r) return;
  GsFrame frame = small_frame(8, 2);
  frame.items.emplace_back(sprite(0, 0, 4, 2, {255, 0, 0, 0x80}));
  // Copies the left half, drawn into the right half.
  GsBatch copy = sprite(4, 0, 8, 2, {128, 128, 128, 128});
  // The sprite helper sets u and v to the screen position, here 4 to 8. They must count from the
  // corner of the copied rectangle instead, so they are set to 0 to 4.
  copy.vertices[0].u = 0;
  copy.vertices[1].u = 4;
  copy.vertices[0].v = 0;
  copy.vertices[1].v = 2;
  copy.texture = texref::FrameRect{0, 0, 4, 2};
  copy.tfx = 1;
  frame.items.emplace_back(std::move(copy));
  // Drawn after the copy: not in it.
  frame.items.emplace_back(sprite(0, 0, 1, 2, {0, 0, 255, 0x80}));
  auto pic = render(*r, std::move(frame));
  // Pixel 4 shows column 0 of the copy, the column that is painted blue afterwards, so red here
  // shows that the copy was made in time.
  expect_near(pic.at(4, 0), {255, 0, 0, 255}, 0, "copied red");
  expect_near(pic.at(0, 0), {0, 0, 255, 255}, 0, "later blue");
  expect_near(pic.at(5, 1), {255, 0, 0, 255}, 0, "later blue is not in the copy");
  keep_if_failed(pic, "frame_rect");
}

// The copy must keep the full size of the rectangle even when part of it is outside the frame.
// Were it to start at the first visible column, red would move two columns to the left.
TEST(GsTexture, FrameRectCutAtTheFrameEdgeKeepsItsPlaceInTheCopy) {
  auto* r = testing::renderer();
  if (!r) return;
  // At scale 2 the target is 16 x 4 while the batches keep frame coordinates, so the cut has to be
  // scaled as well.
  r->set_render_scale(2);
  GsFrame frame = small_frame(8, 2);
  frame.items.emplace_back(sprite(0, 0, 4, 2, {255, 0, 0, 0x80}));
  // A shadow set between them ends the pass too; one of no size draws nothing.
  frame.items.emplace_back(std::make_unique<GsShadow>());
  // Two columns of the rectangle lie left of the frame: they stay transparent black.
  GsBatch copy = sprite(4, 0, 8, 2, {128, 128, 128, 128});
  copy.vertices[0].u = 0;
  copy.vertices[1].u = 4;
  copy.vertices[0].v = 0;
  copy.vertices[1].v = 2;
  // Copy columns 0 and 1 are outside and 2 and 3 hold frame columns 0 and 1. Drawn from x = 4 at
  // scale 2, the empty part covers pixels 8 to 11 and the red part 12 to 15.
  copy.texture = texref::FrameRect{-2, 0, 4, 2};
  copy.tfx = 1;
  frame.items.emplace_back(std::move(copy));
  auto pic = render(*r, std::move(frame));
  // The renderer is shared by the process. The scale is put back before the ASSERT below, which
  // would leave the test early.
  r->set_render_scale(1);
  ASSERT_EQ(pic.width, 16u);
  expect_near(pic.at(9, 1), {0, 0, 0, 255}, 0, "outside the frame");
  expect_near(pic.at(13, 1), {255, 0, 0, 255}, 0, "copied red");
  expect_near(pic.at(2, 1), {255, 0, 0, 255}, 0, "left half unchanged");
  keep_if_failed(pic, "frame_rect_edge");
}


// Draws of different states get pipelines made for what each one uses; in one frame,
// switching among them, every draw must come out as it does alone.
TEST(GsPipelines, MixedStatesInOneFrameDrawAsEachDoesAlone) {
  auto* r = testing::renderer();
  if (!r) return;
  // The left two columns have an alpha below the test's reference of 0x40 and the right two above
  // it, so one draw shows both outcomes.
  auto tex = testing::picture(3, 4, 4, [](int x, int) { return std::array<std::uint8_t, 4>{90, 40, 220, std::uint8_t(x < 2 ? 0x20 : 0x80)}; });
  // The texture is kept as a flag because frame_of attaches it, together with the picture it
  // refers to.
  struct Item {
    const char* name;
    GsBatch batch;
    bool textured;
  };
  // The order matters: item k must cover the 4 x 4 quadrant at column k % 2 and row k / 2, which
  // is where the comparison below looks for it.
  std::vector<Item> items;
  {
    GsBatch b = sprite(0, 0, 4, 4, {128, 128, 128, 128});
    b.tfx = 0;
    b.tcc = 1;
    b.alpha_test = AlphaTest{afail::kKeep, atst::kGequal, 0x40};
    b.z_write = 1;
    items.push_back({"textured, alpha-tested", std::move(b), true});
  }
  items.push_back({"plain", sprite(4, 0, 8, 4, {30, 200, 90, 128}, 0x1000), false});
  {
    GsBatch b = sprite(0, 4, 4, 8, {200, 100, 50, 128});
    b.fog = std::array<std::uint8_t, 4>{0x60, 10, 250, 120};
    items.push_back({"fogged", std::move(b), false});
  }
  {
    GsBatch b = sprite(4, 4, 8, 8, {70, 70, 240, 128}, 0x2000);
    b.z_write = 1;
    b.z_test = ztst::kGequal;
    items.push_back({"Z-tested", std::move(b), false});
  }
  auto frame_of = [&](const std::vector<const Item*>& chosen) {
    GsFrame f = small_frame(8, 8, 0x00404040);
    f.file_textures.push_back(tex);
    for (const Item* i : chosen) {
      // Works on a copy, since each batch goes into the mixed frame twice and into a frame of its
      // own.
      GsBatch b = i->batch;
      if (i->textured) b.texture = texref::Picture{tex.id};
      f.items.emplace_back(std::move(b));
    }
    return f;
  };
  std::vector<const Item*> all;
  for (const auto& i : items) all.push_back(&i);
  // Twice over, so that the second half switches back to pipelines already used.
  std::vector<const Item*> twice = all;
  // The repeated draws cover the same pixels with the same colours and set no blend, so they
  // change nothing in the picture. The Z-tested one meets its own Z of 0x2000 and passes through
  // GEQUAL.
  twice.insert(twice.end(), all.begin(), all.end());
  const auto mixed = render(*r, frame_of(twice));
  // Texels of alpha 0x20 fail the test and keep the clear colour; 0x80 ones draw.
  expect_near(mixed.at(0, 0), {0x40, 0x40, 0x40, 255}, 0, "alpha test fails");
  expect_near(mixed.at(3, 0), {90, 40, 220, 255}, 1, "alpha test passes");
  for (std::size_t k = 0; k < items.size(); ++k) {
    SCOPED_TRACE(items[k].name);
    const auto alone = render(*r, frame_of({&items[k]}));
    const std::uint32_t x0 = (k % 2) * 4, y0 = (k / 2) * 4;
    for (std::uint32_t y = y0; y < y0 + 4; ++y)
      for (std::uint32_t x = x0; x < x0 + 4; ++x) EXPECT_EQ(mixed.at(x, y), alone.at(x, y)) << x << "," << y;
    keep_if_failed(alone, items[k].name);
  }
  keep_if_failed(mixed, "mixed states");
}

}  // namespace
}  // namespace tovel::gs
