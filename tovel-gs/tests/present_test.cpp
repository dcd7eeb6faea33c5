// Present into an offscreen target of the window's size: the 4:3 bars, the display
// offset, the merge circuit, the overlay and the sRGB adaptation.
#include <fmt/format.h>

#include "pixels.h"
#include "tovel/gs/present.h"

namespace tovel::gs {
namespace {

using testing::expect_near;
using testing::keep_if_failed;
using testing::Picture;
using testing::Px;

// The renderer's frame presented in a window of w x h, read back.
Picture present_into(GsRenderer& r, std::uint32_t w, std::uint32_t h, const DisplayRecord& display,
                     const Overlay* overlay = nullptr, gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm) {
  // Made anew for each call, because it is built for the format of the target it draws to.
  Present present(*r.device(), format);
  // The target stands in for a window surface; kCopySrc is needed as read_texture copies it into a
  // buffer.
  auto target = r.device()->create_texture(
      {"window", w, h, format, gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc});
  r.queue()->submit(r.present(present, gpu::TextureView{target}, w, h, display, overlay));
  return {w, h, testing::read_texture(*r.device(), target)};
}

// The white comes from the clear colour alone, with no items, so the picture has no edges of its
// own and any black seen later was added by the present.
void draw_white(GsRenderer& r) { r.draw(testing::small_frame(512, 448, 0x00FFFFFF)); }

// The largest 4:3 rectangle is centred in the window: 1080 lines allow 1440 columns, leaving (1920
// - 1440) / 2 = 240 at each side. A window of no size is treated as 1 x 1, which gives a height of
// 0.75 and avoids dividing by zero.
TEST(Present, PlacementOfThePicture) {
  struct Case {
    std::uint32_t w, h;
    Placement want;
  } cases[] = {
      {1920, 1080, {240, 0, 1440, 1080}},
      {1024, 1024, {0, 128, 1024, 768}},
      {640, 480, {0, 0, 640, 480}},
      {0, 0, {0, 0.125f, 1, 0.75f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} x {}", c.w, c.h));
    const Placement p = picture_placement(c.w, c.h);
    EXPECT_NEAR(p.x, c.want.x, 0.01);
    EXPECT_NEAR(p.y, c.want.y, 0.01);
    EXPECT_NEAR(p.width, c.want.width, 0.01);
    EXPECT_NEAR(p.height, c.want.height, 0.01);
  }
}

TEST(Present, LetterboxBarsAreBlack) {
  auto* r = testing::renderer();
  if (!r) return;
  draw_white(*r);
  const Px white{255, 255, 255, 255}, black{0, 0, 0, 255};
  struct Probe {
    std::uint32_t x, y;
    Px want;
  };
  // The probes sit just inside and outside each edge of the picture, for example 238 and 242
  // around the edge at 240, so a shift of a few pixels is caught.
  struct Case {
    std::uint32_t w, h;
    std::vector<Probe> probes;
  } cases[] = {
      {1920, 1080, {{238, 540, black}, {242, 540, white}, {1677, 540, white}, {1681, 540, black}, {960, 0, white}}},
      {1024, 1024, {{512, 126, black}, {512, 130, white}, {512, 893, white}, {512, 897, black}, {0, 512, white}}},
      {640, 480, {{0, 0, white}, {639, 479, white}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} x {}", c.w, c.h));
    const Picture pic = present_into(*r, c.w, c.h, {});
    for (const auto& p : c.probes) expect_near(pic.at(p.x, p.y), p.want, 0, fmt::format("({}, {})", p.x, p.y));
    keep_if_failed(pic, fmt::format("letterbox_{}x{}", c.w, c.h));
  }
}

// The clear colour is white, so a strip filled with it instead of black would be noticed.
TEST(Present, DisplayOffsetUncoversBlackNotTheClearColour) {
  auto* r = testing::renderer();
  if (!r) return;
  draw_white(*r);
  // 1024 x 768: 16 frame pixels are 32 window pixels, 8 lines are 13.7.
  const Picture pic = present_into(*r, 1024, 768, {16, 8, 0});
  const Px white{255, 255, 255, 255}, black{0, 0, 0, 255};
  expect_near(pic.at(30, 300), black, 0, "left strip");
  expect_near(pic.at(34, 300), white, 0, "picture after the left strip");
  expect_near(pic.at(500, 12), black, 0, "top strip");
  expect_near(pic.at(500, 15), white, 0, "picture below the top strip");
  keep_if_failed(pic, "display_offset");
}

TEST(Present, MergeMixesEachLineWithTheLineAbove) {
  auto* r = testing::renderer();
  if (!r) return;
  // Lines 0-199 black, 200 on white, in a window where one window line is one frame line.
  auto frame = [](std::uint8_t no_merge) {
    GsFrame f = testing::small_frame(512, 448, 0);
    f.items.emplace_back(testing::sprite(0, 200, 512, 448, {255, 255, 255, 0x80}));
    f.no_merge = no_merge;
    return f;
  };
  struct Case {
    const char* name;
    // The display asks for the merge and the frame can refuse it; when both are set, the refusal
    // wins.
    std::uint8_t merge, no_merge;
    int line_200;
  } cases[] = {{"merge on", 1, 0, 128}, {"merge off", 0, 0, 255}, {"movie frame", 1, 1, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    r->draw(frame(c.no_merge));
    // A 4:3 picture 448 lines high is about 597 wide, so it fits in 640 with its full height and
    // lines are not rescaled. Column 320 is well inside it.
    const Picture pic = present_into(*r, 640, 448, {0, 0, c.merge});
    expect_near(pic.at(320, 200), {c.line_200, c.line_200, c.line_200, 255}, 1, "line 200");
    expect_near(pic.at(320, 201), {255, 255, 255, 255}, 0, "line 201");
    expect_near(pic.at(320, 199), {0, 0, 0, 255}, 0, "line 199");
    keep_if_failed(pic, fmt::format("merge_{}", c.name));
  }
}

// The overlay is 150 wide and the window 100. Its colours tell their position, so pixel 99 must
// show 99; shrunk to fit, it would show the see-through end instead.
TEST(Present, OverlayIsCutAtTheWindowEdgeNotScaled) {
  auto* r = testing::renderer();
  if (!r) return;
  r->draw(testing::small_frame(512, 448, 0x00FF0000));  // blue
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 150; ++x) {
      const std::uint8_t a = x >= 140 ? 0 : 255;  // a see-through end
      rgba.insert(rgba.end(), {std::uint8_t(x), std::uint8_t(y * 20), 0, a});
    }
  const Overlay overlay{rgba, 150, 10};
  const Picture pic = present_into(*r, 100, 75, {}, &overlay);
  expect_near(pic.at(0, 0), {0, 0, 0, 255}, 0, "first overlay pixel");
  expect_near(pic.at(50, 3), {50, 60, 0, 255}, 0, "overlay pixel (50, 3)");
  expect_near(pic.at(99, 9), {99, 180, 0, 255}, 0, "last overlay pixel in the window");
  expect_near(pic.at(50, 10), {0, 0, 255, 255}, 0, "below the overlay");
  // The pixels are still supplied, so it is the width of 0 that must stop the drawing.
  const Overlay empty{rgba, 0, 10};
  const Picture none = present_into(*r, 100, 75, {}, &empty);
  expect_near(none.at(50, 3), {0, 0, 255, 255}, 0, "an overlay of no width is not drawn");
  keep_if_failed(pic, "overlay_cut");
}

TEST(Present, SrgbSurfaceGetsValuesItEncodesBack) {
  auto* r = testing::renderer();
  if (!r) return;
  r->draw(testing::small_frame(512, 448, 0x00808080));
  EXPECT_TRUE(gpu::is_srgb(gpu::TextureFormat::Rgba8UnormSrgb));
  EXPECT_FALSE(gpu::is_srgb(gpu::TextureFormat::Rgba8Unorm));
  // 128/255 is written as about 0.214; the surface stores its encoding, 128 again.
  const Picture pic = present_into(*r, 64, 48, {}, nullptr, gpu::TextureFormat::Rgba8UnormSrgb);
  // Without the conversion the surface would encode 128 a second time and store about 188. The
  // copy to the buffer returns the stored bytes undecoded.
  expect_near(pic.at(32, 24), {128, 128, 128, 255}, 1, "sRGB surface");
  keep_if_failed(pic, "srgb");
}

}  // namespace
}  // namespace tovel::gs
