// Renderer set-up, the shared headless device and losses, the batch draw path and
// read-back.
#include <fmt/format.h>

#include "pixels.h"
#include "tovel/data/log.h"

namespace tovel::gs {
namespace {

using testing::expect_near;
using testing::keep_if_failed;
using testing::render;
using testing::small_frame;
using testing::sprite;

// Gives a test a renderer on a device of its own, so losing the device, or counting uploads and
// buffers, involves no other test's renderer. A failure is recorded with ADD_FAILURE because the
// ASSERT macros cannot be used in a function that returns a value; callers just return on nullopt.
std::optional<GsRenderer> own_renderer(const gpu::Limits& limits = {}) {
  auto device = gpu::create_headless_device({"test", limits});
  if (!device) {
    ADD_FAILURE() << "no headless device: " << device.error();
    return std::nullopt;
  }
  return GsRenderer(*device, (*device)->queue(), GsAssets{});
}

// The scale is held to 1..8 by clamping: 0 becomes 1, and 9 and 1000 both become 8. The cases sit
// on both sides of each limit.
TEST(GsRenderer, RenderScaleClampsToOneToEight) {
  auto* r = testing::renderer();
  if (!r) return;
  struct Case {
    std::uint32_t n, want;
  } cases[] = {{0, 1}, {1, 1}, {4, 4}, {8, 8}, {9, 8}, {1000, 8}};
  for (const auto& c : cases) {
    r->set_render_scale(c.n);
    EXPECT_EQ(r->render_scale(), c.want) << c.n;
  }
  r->set_render_scale(1);
}

TEST(GsRenderer, FreshRendererStatistics) {
  auto r = own_renderer();
  if (!r) return;
  EXPECT_EQ(r->targets().width, 512u);
  EXPECT_EQ(r->targets().height, 448u);
  // Vertices take 56 bytes: 4793490 x 56 = 268435440, which is 16 bytes short of 2^28, so one more
  // would not fit under that size.
  EXPECT_EQ(r->max_vertices(), 4793490u);
  // 512 x 448 pixels at 8 bytes each is 1835008, the same figure the statistics line below prints
  // as 1.8 MB.
  EXPECT_EQ(r->stats().frame_buffer_bytes, 1835008u);
  EXPECT_EQ(r->stats_line(),
            "gs: 0 file textures, 0 uploads (0.0 MB), frame buffer 1.8 MB, vertices 0.0 MB, 0 pipelines; 0 files read "
            "(0.0 MB); gpu heap not reported");
}

TEST(GsRenderer, HeadlessRenderersShareOneDeviceUntilItIsLost) {
  auto a = GsRenderer::headless(GsAssets{});
  auto b = GsRenderer::headless(GsAssets{});
  // The message is evaluated only when the assertion fails, so at least one of the two holds an
  // error then; it takes a's if a failed and b's otherwise.
  ASSERT_TRUE(a && b) << (a ? b.error() : a.error());
  EXPECT_EQ(a->device(), b->device());
  // The loss is injected through a alone. b must report it too, since both hold the same device,
  // and the next headless renderer must get a new device instead of the lost one.
  a->device()->inject_loss(gpu::LossReason::Unknown, "test loss");
  EXPECT_TRUE(a->is_lost());
  EXPECT_TRUE(b->is_lost());
  auto c = GsRenderer::headless(GsAssets{});
  ASSERT_TRUE(c);
  EXPECT_NE(c->device(), a->device());
  EXPECT_FALSE(c->is_lost());
  // A lost renderer draws nothing and reads back opaque black of its size.
  a->draw(small_frame(4, 4, 0x00FFFFFF));
  // Had the 4 x 4 white frame been drawn, this would be 64 bytes of white. The size stays that of
  // the 512 x 448 targets the renderer started with.
  auto black = a->read_frame();
  ASSERT_EQ(black.size(), 512u * 448 * 4);
  for (std::size_t i = 0; i < black.size(); i += 4)
    ASSERT_TRUE(black[i] == 0 && black[i + 1] == 0 && black[i + 2] == 0 && black[i + 3] == 255);
}

// A destroyed device is lost without a log line, while an unknown reason is logged once. Either
// way the renderer can be rebuilt on a new device. Each case needs its own renderer because it
// ends with that device lost.
TEST(GsRenderer, LossLoggingAndRecreation) {
  testing::capture_warnings();
  struct Case {
    gpu::LossReason reason;
    const char* message;
    bool logged;
  } cases[] = {{gpu::LossReason::Destroyed, "", false}, {gpu::LossReason::Unknown, "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(gpu::loss_reason_name(c.reason));
    auto r = own_renderer();
    if (!r) return;
    r->set_render_scale(3);
    r->draw(small_frame(10, 10));
    EXPECT_EQ(r->targets().width, 30u);
    r->device()->inject_loss(c.reason, c.message);
    EXPECT_TRUE(r->is_lost());
    auto lines = log::ConsoleLog::take();
    EXPECT_EQ(lines.size(), c.logged ? 1u : 0u);
    // The size check above is not fatal, so the list is tested for being empty before its first
    // line is read.
    if (c.logged && !lines.empty()) {
      EXPECT_NE(lines[0].find("gs: the device is lost (Unknown): "), std::string::npos);
    }

    auto device = gpu::create_headless_device();
    ASSERT_TRUE(device);
    auto fresh = GsRenderer::recreate(std::move(*r), *device, (*device)->queue());
    EXPECT_FALSE(fresh.is_lost());
    // Recreation carries the render scale over but not the size of the last frame: the targets are
    // back at the starting 512 x 448, not multiplied by 3 and not the 30 x 30 drawn before the
    // loss.
    EXPECT_EQ(fresh.render_scale(), 3u);
    EXPECT_EQ(fresh.targets().width, 512u);
    EXPECT_EQ(fresh.targets().height, 448u);
  }
}

TEST(GsRenderer, OutOfMemoryLosesTheDeviceAndLaterErrorsAreWarnings) {
  auto r = own_renderer();
  if (!r) return;
  // Running out of memory is handled as a loss of the device. The validation error that follows
  // has no expectation of its own; the test passes if reporting it does not end the run.
  r->device()->inject_error(gpu::ErrorKind::OutOfMemory, "no room");
  EXPECT_TRUE(r->is_lost());
  r->device()->inject_error(gpu::ErrorKind::Validation, "after the loss");  // logged, not fatal
}

TEST(GsRenderer, EmptyFrameClearsAndZeroSizeIsOne) {
  auto* r = testing::renderer();
  if (!r) return;
  // The clear colour has red in its low byte, so 0xFF332211 reads back as 0x11, 0x22, 0x33. The
  // frame has no items, hence the tolerance of 0: nothing but the clear touches the pixels.
  auto pic = render(*r, small_frame(3, 2, 0xFF332211));
  ASSERT_EQ(pic.width, 3u);
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) expect_near(pic.at(x, y), {0x11, 0x22, 0x33, 255}, 0, "clear");
  // A target cannot have a zero side, so a 0 x 0 frame is drawn into 1 x 1 targets.
  GsFrame zero = small_frame(0, 0);
  r->draw(std::move(zero));
  EXPECT_EQ(r->targets().width, 1u);
  EXPECT_EQ(r->targets().height, 1u);
}

TEST(GsRenderer, ReadBackSizesAndRowPitch) {
  auto* r = testing::renderer();
  if (!r) return;
  GsFrame full = small_frame(512, 448);
  // 512 x 448 x 4 = 917504. A row here is exactly 2048 bytes, so this size has no padding to
  // remove; the narrower frame below does.
  EXPECT_EQ(render(*r, std::move(full)).rgba.size(), 917504u);
  // A 500-pixel row is read from a 2048-byte pitch and copied as 2000 bytes.
  GsFrame narrow = small_frame(500, 4);
  // Marking the first and last columns shows up a wrong row stride. If the 48 padding bytes were
  // kept, each row after the first would be shifted by 12 more pixels and both columns would miss
  // their places.
  narrow.items.emplace_back(sprite(499, 0, 500, 4, {0, 255, 0, 0x80}));
  narrow.items.emplace_back(sprite(0, 0, 1, 4, {0, 0, 255, 0x80}));
  auto pic = render(*r, std::move(narrow));
  ASSERT_EQ(pic.rgba.size(), 500u * 4 * 4);
  for (std::uint32_t y = 0; y < 4; ++y) {
    expect_near(pic.at(499, y), {0, 255, 0, 255}, 0, fmt::format("last pixel of row {}", y));
    expect_near(pic.at(0, y), {0, 0, 255, 255}, 0, fmt::format("first pixel of row {}", y));
    expect_near(pic.at(250, y), {0, 0, 0, 255}, 0, "between");
  }
  keep_if_failed(pic, "read_back_pitch");
}

TEST(GsRenderer, ScissorIsScaledWithTheFrame) {
  auto* r = testing::renderer();
  if (!r) return;
  r->set_render_scale(2);
  GsFrame frame = small_frame(8, 8);
  GsBatch b = sprite(0, 0, 8, 8, {255, 255, 255, 0x80});
  // The order is x0, x1, y0, y1 with both ends included: columns 2 to 3 and row 1. At scale 2 that
  // becomes columns 4 to 7 and rows 2 to 3, so the far edge is scaled as (3 + 1) x 2, not 3 x 2.
  b.scissor = {2, 3, 1, 1};
  frame.items.emplace_back(std::move(b));
  auto pic = render(*r, std::move(frame));
  ASSERT_EQ(pic.width, 16u);
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) {
      const bool in = x >= 4 && x < 8 && y >= 2 && y < 4;
      ASSERT_EQ(pic.at(x, y)[0], in ? 255 : 0) << x << "," << y;
    }
  // An empty scissor skips the draw.
  GsFrame empty = small_frame(8, 8);
  GsBatch e = sprite(0, 0, 8, 8, {255, 255, 255, 0x80});
  // x0 is one past x1, which with inclusive ends is a width of 0. The sprite would otherwise cover
  // the pixel read below.
  e.scissor = {5, 4, 0, 7};
  empty.items.emplace_back(std::move(e));
  EXPECT_EQ(render(*r, std::move(empty)).at(5, 5)[0], 0);
  keep_if_failed(pic, "scissor_scale_2");
}

// When failing pixels may write colour but not Z, one draw cannot serve both kinds of pixel, so
// the batch is drawn twice. If the test passes everywhere or nowhere, a single draw with Z writing
// on or off is enough. The vertex count tells the two apart: two sprites are 12 vertices, or 24
// when split.
TEST(GsRenderer, FbOnlyAlphaTestSplitsWhenItWritesZ) {
  auto* r = testing::renderer();
  if (!r) return;
  struct Case {
    const char* name;
    std::uint8_t method, reference;
    std::uint64_t vertices;
    bool left_z, right_z;
  } cases[] = {
      {"GEQUAL 0x40: passing pixels write Z, failing ones colour only", atst::kGequal, 0x40, 24, true, false},
      {"GEQUAL 0: one draw", atst::kGequal, 0, 12, true, true},
      {"NEVER: colour everywhere, no Z", atst::kNever, 0x40, 12, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GsFrame frame = small_frame(4, 1);
    GsBatch b;
    b.prim = 0;
    // The left sprite has alpha 0x50 and passes a reference of 0x40; the right one has 0x20 and
    // fails. Z 0x100 is given on the second vertex of each pair, which is where a sprite takes its
    // Z from.
    b.vertices = {testing::vtx(0, 0, {255, 0, 0, 0x50}), testing::vtx(2, 1, {255, 0, 0, 0x50}, 0x100),
                  testing::vtx(2, 0, {255, 0, 0, 0x20}), testing::vtx(4, 1, {255, 0, 0, 0x20}, 0x100)};
    b.z_write = 1;
    b.alpha_test = AlphaTest{afail::kFbOnly, c.method, c.reference};
    frame.items.emplace_back(std::move(b));
    // The probe makes the Z buffer visible. At Z 0x80 it fails against a stored 0x100 and the
    // pixel stays red, with green 0; where the batch wrote no Z it passes and green becomes 255.
    GsBatch probe = sprite(0, 0, 4, 1, {0, 255, 0, 0x80}, 0x80);
    probe.z_test = ztst::kGequal;
    frame.items.emplace_back(std::move(probe));
    auto pic = render(*r, std::move(frame));
    // The 6 added are the probe sprite's own vertices.
    EXPECT_EQ(r->last_vertex_count(), c.vertices + 6);
    EXPECT_EQ(pic.at(0, 0)[1], c.left_z ? 0 : 255);
    EXPECT_EQ(pic.at(3, 0)[1], c.right_z ? 0 : 255);
    keep_if_failed(pic, c.name);
  }
}

TEST(GsRenderer, UntexturedWhenThePictureIsMissing) {
  auto* r = testing::renderer();
  if (!r) return;
  GsFrame frame = small_frame(4, 1);
  // Two pictures with one id: the later one is used.
  frame.file_textures.push_back(testing::picture(5, 1, 1, [](int, int) { return std::array<std::uint8_t, 4>{255, 0, 0, 0x80}; }));
  frame.file_textures.push_back(testing::picture(5, 1, 1, [](int, int) { return std::array<std::uint8_t, 4>{0, 0, 255, 0x80}; }));
  GsBatch a = sprite(0, 0, 2, 1, {0, 200, 0, 0x80});
  a.texture = texref::Picture{6};  // no such picture: vertex colour
  a.tfx = 1;
  GsBatch b = sprite(2, 0, 4, 1, {0, 200, 0, 0x80});
  b.texture = texref::Picture{5};
  // With this function the texel replaces the vertex colour, so blue in the result proves the
  // texture was read; green would mean the fallback.
  b.tfx = 1;
  // Both corners point at the picture's single texel, so the coordinates cannot affect which
  // colour is read.
  b.vertices[0].u = b.vertices[1].u = 0;
  b.vertices[0].v = b.vertices[1].v = 0;
  frame.items.emplace_back(std::move(a));
  frame.items.emplace_back(std::move(b));
  auto pic = render(*r, std::move(frame));
  expect_near(pic.at(0, 0), {0, 200, 0, 255}, 0, "missing picture");
  expect_near(pic.at(3, 0), {0, 0, 255, 255}, 0, "later picture of the id");
  keep_if_failed(pic, "missing_picture");
}

TEST(GsRenderer, PreviousFrameAfterResizeIsTransparentBlack) {
  auto* r = testing::renderer();
  if (!r) return;
  auto copy_of_previous = [](std::uint16_t w) {
    // The clear is white so that a sprite that was not drawn can be told from one that copied
    // zeros, which reads back black.
    GsFrame f = small_frame(w, 2, 0x00FFFFFF);
    GsBatch b = sprite(0, 0, 1, 2, {128, 128, 128, 128});
    b.texture = texref::PreviousFrame{};
    b.tfx = 1;
    f.items.emplace_back(std::move(b));
    return f;
  };
  // Leaves a red frame at width 2. The next frame is 3 wide, so red showing up there would mean
  // the old picture had survived the resize.
  r->draw(small_frame(2, 2, 0x000000FF));
  auto pic = render(*r, copy_of_previous(3));  // new targets: the copy reads zero
  expect_near(pic.at(0, 0), {0, 0, 0, 255}, 0, "after resize");
  pic = render(*r, copy_of_previous(3));  // the frame before left white at x = 1.., black at 0
  expect_near(pic.at(0, 0), {0, 0, 0, 255}, 0, "the previous frame's own copy");
  GsFrame red = small_frame(3, 2, 0x000000FF);
  // Same size as the frame before, so the targets are kept and the next copy must find this red.
  r->draw(std::move(red));
  pic = render(*r, copy_of_previous(3));
  expect_near(pic.at(0, 0), {255, 0, 0, 255}, 0, "previous red frame");
  keep_if_failed(pic, "previous_frame");
}

TEST(GsRenderer, VertexListAcrossSeveralBuffers) {
  // Buffers of 30 vertices: 20 sprites of 6 vertices fill four of them.
  auto r = own_renderer(gpu::Limits{30 * 56 + 20, 8192});
  if (!r) return;
  EXPECT_EQ(r->max_vertices(), 30u);
  GsFrame frame = small_frame(20, 1);
  GsBatch b;
  b.prim = 0;
  for (int i = 0; i < 20; ++i) {
    b.vertices.push_back(testing::vtx(float(i), 0, {0, 0, 0, 0x80}));
    // The red value differs for each sprite, from 10 to 200, so a lost or misplaced one is named
    // by its pixel. A sprite takes its colour from this second vertex; the black of the first must
    // not show.
    b.vertices.push_back(testing::vtx(float(i + 1), 1, {std::uint8_t(10 * i + 10), 255, 0, 0x80}));
  }
  frame.items.emplace_back(std::move(b));
  auto pic = render(*r, std::move(frame));
  EXPECT_EQ(r->vertex_buffer_count(), 4u);
  for (int i = 0; i < 20; ++i) expect_near(pic.at(i, 0), {10 * i + 10, 255, 0, 255}, 0, fmt::format("sprite {}", i));
  keep_if_failed(pic, "several_buffers");
}

// The upload count is of textures held at present, not a running total, since it must also fall.
// Large pictures are dropped in the first frame that does not use them, small ones after a longer
// time unused.
TEST(GsRenderer, UploadsAreFoundAgainAndEvicted) {
  auto r = own_renderer();
  if (!r) return;
  auto frame_with = [](std::uint16_t w) {
    GsFrame f = small_frame(4, 4);
    f.file_textures.push_back(testing::picture(1, w, 1, [](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 4}; }));
    return f;
  };
  r->draw(frame_with(4));
  // The picture is built again with the same id, size and texels, and must be matched to the first
  // upload.
  r->draw(frame_with(4));
  EXPECT_EQ(r->stats().uploads, 1u);
  r->draw(frame_with(300));  // a picture over 65535 texels? no: 300 texels, kept
  EXPECT_EQ(r->stats().uploads, 2u);
  GsFrame big = small_frame(4, 4);
  // 300 x 300 is 90000 texels, over the 65535 up to which an unused picture is kept for a while.
  big.file_textures.push_back(testing::picture(2, 300, 300, [](int, int) { return std::array<std::uint8_t, 4>{}; }));
  r->draw(std::move(big));
  EXPECT_EQ(r->stats().uploads, 3u);
  r->draw(small_frame(4, 4));  // the large one leaves at once, the small ones stay
  EXPECT_EQ(r->stats().uploads, 2u);
  // Long enough for the two small pictures to age out; the exact frame at which they go is not
  // pinned down here.
  for (int i = 0; i < 300; ++i) r->draw(small_frame(1, 1));
  EXPECT_EQ(r->stats().uploads, 0u);
}

}  // namespace
}  // namespace tovel::gs
