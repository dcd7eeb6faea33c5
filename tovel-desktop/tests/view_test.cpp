// Viewports and views: the layout and projection numbers, bit for bit where the console
// arithmetic fixes them.
#include "tovel/desktop/view.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "tovel/desktop/ps2f32.h"

namespace tovel::desktop {
namespace {

using F = Ps2F32;

std::uint64_t fbits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A camera-space point through the projection: screen x, y and depth after division.
std::array<float, 3> project(const ps2f::Mat4& m, float x, float y, float z) {
  const auto q = ps2f::Mat4::apply(m, {F::bits(x), F::bits(y), F::bits(z), F::bits(1.0f)});
  return {F::div(F::value(q.x), F::value(q.w)), F::div(F::value(q.y), F::value(q.w)),
          F::div(F::value(q.z), F::value(q.w))};
}

TEST(Viewport, LayoutNumbersAreTheConsoles) {
  const Viewport full = Viewport::full_screen();
  const Viewport left = Viewport::make(-600, 0, 100, 384, 1, 1);
  const auto [origin_x, origin_y] = full.to_gs(0, 0);
  const auto [centre_x, centre_y] = ScreenRect::make_default().gs_centre();
  const auto bounds = ScreenRect{-1800, 10, 100, 50, 0, 0, 1, 1}.gs_bounds();
  const ps2f::Mat4 p = ViewParams::projection(45.0f, ViewParams{});
  const auto near_point = project(p, 0, 0, 8);
  const auto far_point = project(p, 0, 0, 1048576);
  struct Case {
    const char* name;
    std::uint64_t got, want;
  } cases[] = {
      {"full-screen scissor x 0-511, y 0-447", full.scissor, 0x01BF000001FF0000ull},
      {"full-screen scale_x", fbits(full.scale_x), fbits(16.0f)},
      // 16 x 448/384, truncated as the console divides.
      {"full-screen scale_y", fbits(full.scale_y), 0x41955555},
      {"full-screen offset_x", fbits(full.offset_x), fbits(28672.5f)},
      {"full-screen offset_y", fbits(full.offset_y), fbits(29184.5f)},
      {"to_gs (0, 0) x", std::uint64_t(origin_x), 0x7000},
      {"to_gs (0, 0) y", std::uint64_t(origin_y), 0x7200},
      {"a rectangle left of the screen: SCAX0", left.scissor & 0x7FF, 0},
      {"a rectangle left of the screen: SCAX1", (left.scissor >> 16) & 0x7FF, 2047},
      {"gs_centre x of the default rectangle", fbits(centre_x), fbits(2048.0f)},
      // 1824 + 192 x 448/384: both factors truncated, the sum lands one unit below 2048.
      {"gs_centre y of the default rectangle", fbits(centre_y), 0x44FFFFFF},
      {"gs_bounds x0 at negative x", fbits(bounds[0]), fbits(0.0f)},
      {"gs_bounds x1 at negative x", fbits(bounds[2]), fbits(92.0f)},
      {"gs_bounds y0", fbits(bounds[1]), fbits(1836.0f)},
      {"projection centre x at the near plane", fbits(near_point[0]), fbits(2048.0f)},
      {"projection centre y at the near plane", fbits(near_point[1]), fbits(2048.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want) << std::hex << c.got << " want " << c.want;
  }
  // Depths are within the truncating arithmetic's rounding of the planes' values; at
  // the far plane B + A / z cancels two terms near 256, a few of their units apart.
  EXPECT_NEAR(near_point[2], 268435456.0f, 268435456.0 * 1e-6);
  EXPECT_NEAR(far_point[2], 1.0f, 3e-4);
}

TEST(Viewport, ScissorFieldsAndOffsetsFollowTheRectangle) {
  // 100 design units right and 96 down: GS pixels 100 and 112 of the frame.
  const Viewport vp = Viewport::make(100, 96, 200, 192, 1, 1);
  EXPECT_EQ(vp.gs_scissor(), (std::array<std::uint16_t, 4>{100, 299, 112, 335}));
  EXPECT_EQ(vp.to_gs(0, 0), (std::pair<std::int32_t, std::int32_t>{0x7000 + 100 * 16, 0x7200 + 112 * 16}));
  // from_scissor's own offset moves the origin by 16 GS units a design unit in x.
  const Viewport moved = Viewport::from_scissor(vp.scissor, 1, 1, 2, 0);
  EXPECT_EQ(moved.to_gs(0, 0).first, 0x7000 + 100 * 16 + 32);
  // A NaN design point gives 0 rather than a saturated coordinate.
  EXPECT_EQ(vp.to_gs(std::nanf(""), 0).first, 0);
}

TEST(ViewCamera, KeysKeepOrTakeTheFieldOfView) {
  ViewCamera current = ViewCamera::make_default();
  current.fov = 30.0f;
  const CameraKeyValues key = {1, 2, 3, 180, 90, 0, 99, 60};
  struct Case {
    const char* name;
    std::uint32_t flags;
    float fov;
  } cases[] = {{"flag 0x100 keeps the current fov", 0x100, 30.0f}, {"flags 0 take the key's", 0, 60.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewCamera cam = ViewCamera::from_key(current, c.flags, key);
    EXPECT_EQ(cam.fov, c.fov);
    EXPECT_EQ(cam.position, (std::array<float, 3>{1, 2, 3}));
    // Degrees to radians in console floats: (a x pi) / 180.
    EXPECT_EQ(fbits(cam.angles[1]), fbits(F::div(F::mul(90.0f, F::value(0x40490FDB)), 180.0f)));
    EXPECT_EQ(cam.view, camera_from_euler(current, c.flags, key).view);
  }
}

TEST(ViewCamera, TheDefaultCameraIsTheHalfTurnAboutX) {
  const ViewCamera cam = default_camera();
  const ps2f::Mat4 turned = ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), 0x40490FDB);
  EXPECT_EQ(cam.view, ps2f::Mat4::inverse_rigid(turned));
  EXPECT_EQ(cam.fov, 45.0f);
  // With the identity as base the relative camera is the plain one.
  EXPECT_EQ(ViewCamera::relative_to(cam, ps2f::Mat4::identity()).view, cam.view);
}

TEST(View, DefaultViewProjectsOntoTheFrameCentre) {
  const View view;
  EXPECT_EQ(view.matrix, ps2f::Mat4::mul(ViewParams::projection(45.0f, view.params), view.camera.view));
  // The default camera looks down -z (turned about x), so a world point 8 in front of
  // it is at z = -8; through the model identity it lands on the frame's centre pixel.
  const gs::Mat4 t = view.transform(ps2f::Mat4::identity());
  const float p[4] = {0, 0, -8, 1};
  float q[4] = {};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) q[j] += p[i] * t[static_cast<std::size_t>(i * 4 + j)];
  EXPECT_NEAR(q[0] / q[3], 256.0f, 1e-3);
  EXPECT_NEAR(q[1] / q[3], 224.0f, 1e-3);
  EXPECT_NEAR(view.depth(std::array<float, 3>{0, 0, -8}), 268435456.0f, 268435456.0 * 1e-5);
}

TEST(View, DepthWithoutAPointReadsTheFourthColumn) {
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m[2][3] = F::bits(6.0f);
  m[3][3] = F::bits(3.0f);
  m[3][2] = F::bits(5.0f);
  const View view = View::from_matrix(m);
  EXPECT_EQ(view.matrix, m);
  EXPECT_EQ(view.depth(), 2.0f);  // 6 / 3, not the origin's z / w = 5 / 3
  EXPECT_EQ(view.depth(std::array<float, 3>{0, 0, 0}), F::div(5.0f, 3.0f));
}

TEST(View, SetCameraKeepsTheParameters) {
  ViewParams params = ViewParams::from_rect({0, 0, 512, 384, 128, 96, 2, 2});
  View view = View::from_camera(params, ViewCamera::make_default());
  EXPECT_EQ(view.params.scale_x, 2.0f);
  EXPECT_EQ(fbits(view.params.centre_x), fbits(1920.0f));
  ViewCamera wide = ViewCamera::make_default();
  wide.fov = 90.0f;
  view.set_camera(wide);
  EXPECT_EQ(view.params.scale_x, 2.0f);
  EXPECT_EQ(view.matrix, ps2f::Mat4::mul(ViewParams::projection(90.0f, params), wide.view));
}

}  // namespace
}  // namespace tovel::desktop
