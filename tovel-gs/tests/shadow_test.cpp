// The shadow passes, headless: a grey ground drawn at a known Z, shadow records over
// it, the picture read back and compared with the passes' arithmetic. The frame
// buffer's alpha is seen through a later blend by destination alpha, since read-back
// gives alpha 255.
#include <cmath>

#include "pixels.h"
#include "tovel/gs/shadow.h"

namespace tovel::gs {
namespace {

using testing::expect_near;
using testing::keep_if_failed;
using testing::render;
using testing::small_frame;
using testing::sprite;

// A larger Z is nearer to the viewer, so kSceneZ + kStep lies in front of the ground and kSceneZ -
// kStep behind it. Two steps either way, 0x12000000 and 0x0E000000, stay well inside 32 bits.
constexpr std::uint32_t kSceneZ = 0x10000000u, kStep = 0x01000000u;

// A box volume over the buffer pixels x0..x1, y0..y1: its front face at z_front counts
// up, its back face at z_back counts down.
ShadowPolys box(int x0, int y0, int x1, int y1, std::uint32_t z_front, std::uint32_t z_back, std::uint8_t alpha) {
  ShadowPolys p;
  p.alpha = alpha;
  auto quad = [&](std::uint32_t z, std::uint8_t front) {
    // Shadow coordinates are in sixteenths of a pixel, so x0 = 4 is stored as 64. The two
    // triangles below share the diagonal from (c, b) to (a, d) and together cover the rectangle
    // once.
    const std::int32_t a = x0 * 16, b = y0 * 16, c = x1 * 16, d = y1 * 16;
    p.triangles.push_back({{a, b, c, b, a, d}, {z, z, z}, front});
    p.triangles.push_back({{c, b, c, d, a, d}, {z, z, z}, front});
  };
  quad(z_front, 1);
  quad(z_back, 0);
  return p;
}

// The ground over the whole 32 x 32 frame, then the record, then (with `probe`) a white
// sprite blended by the frame buffer's alpha: Cd + (255 - Cd) Ad.
GsFrame scene(std::unique_ptr<GsShadow> record, bool probe) {
  // The frame takes ownership of the record, so a caller that renders a scene twice has to build a
  // second one.
  GsFrame f = small_frame(32, 32);
  GsBatch ground = sprite(0, 0, 32, 32, {128, 128, 128, 0x80}, kSceneZ);
  // The volumes are compared with the Z stored here; without this write there would be no surface
  // at kSceneZ for them to enclose.
  ground.z_write = 1;
  f.items.emplace_back(std::move(ground));
  f.items.emplace_back(std::move(record));
  if (probe) {
    GsBatch white = sprite(0, 0, 32, 32, {255, 255, 255, 0x80});
    // Read as (A - B) x C + D: the sprite's colour less the buffer's, times the buffer's alpha,
    // plus the buffer's colour.
    white.blend = Blend{0, 1, 1, 1, 0};
    f.items.emplace_back(std::move(white));
  }
  return f;
}

// The rectangle is x0, y0, x1, y1 in frame pixels before scaling, while w and h are the size of
// the buffer the volumes are drawn in. The rendered tests give both the same size, so a box's
// coordinates can be read as frame pixels from the rectangle's corner. A darkness of 128 is full
// strength.
std::unique_ptr<GsShadow> record(std::array<float, 4> rect, std::uint16_t w, std::uint16_t h, std::uint8_t darkness,
                                 std::vector<ShadowPolys> shadows) {
  auto r = std::make_unique<GsShadow>();
  r->rect = rect;
  r->width = w;
  r->height = h;
  r->darkness = darkness;
  r->shadows = std::move(shadows);
  return r;
}

// Expected value of a probed pixel. For colour 64 and a stored alpha of 128/255 it is 64 + 191 x
// 0.502 = 159.9, rounded to 160.
int probed(int colour, double alpha) { return int(std::lround(colour + (255 - colour) * alpha)); }

TEST(ShadowPasses, DarkenTheCoveredSceneByAlphaAndDarkness) {
  auto* r = testing::renderer();
  if (!r) return;
  struct Case {
    const char* name;
    std::uint8_t darkness, alpha;
    std::uint32_t scale;
    int colour;  // 128 x (1 - a / 128)
  } cases[] = {
      {"full darkness, alpha half: half the colour", 128, 64, 1, 64},
      {"darkness 64: a quarter off", 64, 64, 1, 96},
      {"at render scale 2", 128, 64, 2, 64},
      {"alpha 128 at full darkness: black", 128, 128, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record covers the left half of the frame, the volume the middle of that.
    auto make = [&] {
      // The ground's Z lies between the two faces, so the box shadows the pixels it covers,
      // columns 4 to 11 and rows 8 to 23.
      return record({0, 0, 16, 32}, 16, 32, c.darkness, {box(4, 8, 12, 24, kSceneZ + kStep, kSceneZ - kStep, c.alpha)});
    };
    r->set_render_scale(c.scale);
    const std::uint32_t s = c.scale;
    auto plain = render(*r, scene(make(), false));
    auto seen = render(*r, scene(make(), true));
    const int dark = c.colour;
    // The product is an integer division by 128, as alpha and darkness both count 128 as one.
    // Alpha 64 at darkness 64 gives 32, a quarter, and 128 x 0.75 = 96.
    const double a = (c.alpha * c.darkness / 128) / 128.0;
    // Frame-buffer alpha as stored in eight bits.
    const double stored = std::round(a * 255.0) / 255.0;
    expect_near(plain.at(8 * s, 16 * s), {dark, dark, dark, 255}, 1, "under the shadow");
    expect_near(plain.at(2 * s, 2 * s), {128, 128, 128, 255}, 0, "in the record, outside the shadow");
    expect_near(plain.at(24 * s, 16 * s), {128, 128, 128, 255}, 0, "outside the record");
    const int under = probed(dark, stored);
    expect_near(seen.at(8 * s, 16 * s), {under, under, under, 255}, 1, "the shadow's alpha");
    // Within its rectangle the record replaces the frame's alpha even where no shadow falls: alpha
    // 0 lets none of the white through. Outside it the ground's full alpha remains, so the probe
    // turns those pixels white.
    expect_near(seen.at(2 * s, 2 * s), {128, 128, 128, 255}, 1, "alpha 0 inside the scissor");
    expect_near(seen.at(24 * s, 16 * s), {255, 255, 255, 255}, 0, "the ground's alpha outside it");
    keep_if_failed(plain, std::string("shadow_") + c.name);
  }
  r->set_render_scale(1);
}

TEST(ShadowPasses, OverlappingShadowsKeepTheFirstOnesAlpha) {
  auto* r = testing::renderer();
  if (!r) return;
  // The boxes share columns 12 to 19. There 128 - 40 = 88 is expected; the second alone would give
  // 38, and adding both alphas would give black.
  auto pic = render(*r, scene(record({0, 0, 32, 32}, 32, 32, 128,
                                     {box(4, 4, 20, 28, kSceneZ + kStep, kSceneZ - kStep, 40),
                                      box(12, 4, 28, 28, kSceneZ + kStep, kSceneZ - kStep, 90)}),
                              false));
  expect_near(pic.at(8, 16), {88, 88, 88, 255}, 1, "the first alone: 40");
  expect_near(pic.at(16, 16), {88, 88, 88, 255}, 1, "the overlap keeps the first: 40");
  expect_near(pic.at(24, 16), {38, 38, 38, 255}, 1, "the second alone: 90");
  keep_if_failed(pic, "shadow_overlap");
}

// A surface is shadowed when the faces in front of it do not cancel. Between the faces only the
// front one counts, giving 1; with the volume behind it neither does, giving 0; with both in front
// they give 1 - 1 = 0.
TEST(ShadowPasses, OnlyASurfaceInsideTheVolumeIsShadowed) {
  auto* r = testing::renderer();
  if (!r) return;
  struct Case {
    const char* name;
    std::uint32_t front, back;
    int colour;
  } cases[] = {
      {"the surface between the faces", kSceneZ + kStep, kSceneZ - kStep, 64},
      {"the whole volume behind the surface", kSceneZ - kStep, kSceneZ - 2 * kStep, 128},
      {"both faces in front of the surface", kSceneZ + 2 * kStep, kSceneZ + kStep, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pic = render(*r, scene(record({0, 0, 32, 32}, 32, 32, 128, {box(8, 8, 24, 24, c.front, c.back, 64)}), false));
    expect_near(pic.at(16, 16), {c.colour, c.colour, c.colour, 255}, 1, "the middle");
    keep_if_failed(pic, std::string("shadow_depth_") + c.name);
  }
}

TEST(ShadowPasses, AreDrawnAtTheRecordsPlaceInTheItemOrder) {
  auto* r = testing::renderer();
  if (!r) return;
  GsFrame f = scene(record({0, 0, 32, 32}, 32, 32, 128, {box(0, 0, 32, 32, kSceneZ + kStep, kSceneZ - kStep, 64)}),
                    false);
  // The volume covers the whole frame, so this sprite keeps its 200 only by being added after the
  // record. Drawn earlier, it would be halved to 100.
  f.items.emplace_back(sprite(16, 0, 32, 32, {200, 200, 200, 0x80}));
  auto pic = render(*r, std::move(f));
  expect_near(pic.at(8, 16), {64, 64, 64, 255}, 1, "drawn before the record: darkened");
  expect_near(pic.at(24, 16), {200, 200, 200, 255}, 0, "drawn after it: not");
  keep_if_failed(pic, "shadow_order");
}

TEST(ShadowPasses, ADegenerateRecordRecordsNoPass) {
  auto* r = testing::renderer();
  if (!r) return;
  // The passes are made afresh so that the sizes counted at the end come from this test's cases
  // alone.
  auto passes = ShadowPasses::make(*r->device(), gpu::TextureFormat::Rgba8Unorm);
  struct Case {
    const char* name;
    std::array<float, 4> rect;
    std::uint16_t w, h;
    bool records;
  } cases[] = {
      {"(0, 0, 0, 10)", {0, 0, 0, 10}, 16, 16, false},
      {"y0 past y1", {0, 10, 10, 5}, 16, 16, false},
      {"zero width", {0, 0, 10, 10}, 0, 16, false},
      {"zero height", {0, 0, 10, 10}, 16, 0, false},
      {"a proper record", {0, 0, 10, 10}, 16, 16, true},
      {"wider than the GS's largest texture", {0, 0, 10, 10}, 2048, 16, false},
      {"taller than it", {0, 0, 10, 10}, 16, 1025, false},
      {"1024 a side", {0, 0, 10, 10}, 1024, 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto enc = r->device()->create_command_encoder();
    // The volume is the same proper box in each case, so a refusal can only come from the
    // rectangle or the buffer size.
    const auto rec = record(c.rect, c.w, c.h, 128, {box(0, 0, 4, 4, 2, 1, 64)});
    draw_shadows(passes, *r->device(), *r->queue(), enc, r->targets().frame_view, r->targets().z_view, 512, 448, 1,
                 *rec);
    EXPECT_EQ(enc.recorded() > 0, c.records);
  }
  // The two accepted cases use 16 x 16 and 1024 x 1024, one entry each.
  EXPECT_EQ(passes.sizes.size(), 2u) << "no buffers are made for a refused size";
}

// Edges are rounded up before they are multiplied by the scale: 10.2 becomes 11, then 22 at scale
// 2, whereas scaling first would give 21. The result is x, y, width and height, so a right edge of
// 60 gives a width of 38.
TEST(ShadowPasses, TheScissorRoundsEdgesUpToWholeFramePixels) {
  using Rect = std::array<std::uint32_t, 4>;
  // Converting a NaN, or a value such as 1e30, to an integer is undefined in C++, so such edges
  // have to be dealt with while they are still floats.
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::array<float, 4> rect;
    std::uint32_t scale;
    std::optional<Rect> want;
  } cases[] = {
      {"scale 2", {10.2f, 20, 30, 40}, 2, Rect{22, 40, 38, 40}},
      {"scale 1", {10.2f, 20, 30, 40}, 1, Rect{11, 20, 19, 20}},
      {"a negative edge counts as 0", {-5, -1, 4, 4}, 1, Rect{0, 0, 4, 4}},
      {"a NaN edge counts as 0", {nan, 0, 4, 4}, 1, Rect{0, 0, 4, 4}},
      {"cut at the target", {500, 400, 9000, 1e30f}, 2, Rect{1000, 800, 24, 96}},
      {"empty after rounding", {10.2f, 0, 10.8f, 4}, 1, std::nullopt},
      {"wholly past the target", {600, 0, 700, 4}, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target grows with the scale. At scale 2 it is 1024 x 896, which cuts the case starting
    // at 1000, 800 to 24 x 96.
    EXPECT_EQ(shadow_scissor(c.rect, c.scale, 512 * c.scale, 448 * c.scale), c.want);
  }
}

TEST(ShadowPasses, VerticesPutTheGsPixelCornerAtThePixelCentre) {
  ShadowPolys p;
  p.triangles.push_back({{0, 0, 16 * 16, 0, 0, 32 * 16}, {0, 0x80000000u, 0xFFFFFFFFu}, 1});
  const auto v = shadow_vertices(p, 32, 64);
  // Three vertices of five floats: x and y come first, Z third and the front flag fifth.
  ASSERT_EQ(v.size(), 15u);
  // Half a pixel is added before mapping to -1..1: x is (0 + 0.5) / 16 - 1 for a width of 32. Y is
  // flipped, since it grows downward in the buffer and upward in clip space.
  EXPECT_FLOAT_EQ(v[0], 0.5f / 16.0f - 1.0f);
  EXPECT_FLOAT_EQ(v[1], 1.0f - 0.5f / 32.0f);
  EXPECT_FLOAT_EQ(v[5], 16.5f / 16.0f - 1.0f);
  EXPECT_FLOAT_EQ(v[11], 1.0f - 32.5f / 32.0f);
  // Z is divided by 2^33, so the 32-bit range fills 0 to 0.5: 0x80000000 gives 0.25 and 0xFFFFFFFF
  // gives 0.5 in float precision.
  EXPECT_FLOAT_EQ(v[7], 0.25f);
  EXPECT_FLOAT_EQ(v[12], 0.5f);
  EXPECT_FLOAT_EQ(v[4], 1.0f);
}

}  // namespace
}  // namespace tovel::gs
