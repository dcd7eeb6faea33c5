// A level 4 ice convergence's body gathering about its target, drawn headless: each part
// is a draw item where it stood before its step, and each part turned toward the camera
// shows there. The picture is kept beside the log when a check fails.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "convergence_rig.h"
#include "particle_fixture.h"
#include "frame_checks.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/convergence_body.h"

namespace tovel::effect {
namespace {

using test::real;

// The screen area of the part's 60-unit square: small when it stands edge-on.
float screen_area(const ps2f::Mat4& m) {
  const auto a = test::screen_point(m, 0, 0), b = test::screen_point(m, 60, 0), c = test::screen_point(m, 0, 60);
  return std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
}

TEST(ConvergenceFrame, TheGatheringIceBodyShowsEachPartWhereItStood) {
  test::ConvergenceRig rig;
  rig.host.set_view(test::perspective_view());
  // The ice parts are the fixture's 60-unit square.
  rig.world.tasks.tables.names.assign(48, "");
  for (std::size_t k = 44; k < 48; ++k) rig.world.tasks.tables.names[k] = "CMP_x030";
  rig.host.battle = {0x10000000u, 0x90000000u, 0x38000000u, 0x20000000u, 0x60000000u, 0xC8000000u};
  rig.cast_at(216);
  EffectCx cx = rig.cx();
  convergence::Body body = convergence::build_body(cx, rig.cast(), 0x08, 4);
  ASSERT_EQ(body.parts.size(), 4u);
  for (int f = 0; f < 12; ++f) convergence::step_body(body, rig.world.elements, cx);
  std::vector<ps2f::Vec4> stood;
  for (const convergence::BodyPart& p : body.parts) stood.push_back(p.draw.position);
  rig.world.element_draws.clear();
  convergence::step_body(body, rig.world.elements, cx);

  ASSERT_EQ(rig.world.element_draws.size(), 4u);
  std::vector<ClumpDraw> parts;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto* d = std::get_if<ClumpDraw>(&rig.world.element_draws[i]);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->matrix[3].x, stood[i].x);
    EXPECT_EQ(d->matrix[3].y, stood[i].y);
    EXPECT_EQ(d->matrix[3].z, stood[i].z);
    EXPECT_GT(real(d->alpha), 0.0f);  // fading in
    parts.push_back(*d);
  }

  desktop::Layers layers;
  rig.world.draw_elements(layers, test::perspective_view());
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
  ASSERT_TRUE(picture);
  std::size_t facing = 0;
  for (const ClumpDraw& d : parts) {
    if (screen_area(d.matrix) < 40.0f) continue;
    ++facing;
    const auto centre = test::screen_point(d.matrix, 30, 30);
    EXPECT_TRUE(test::lit_at(*picture, centre)) << centre[0] << ", " << centre[1];
  }
  EXPECT_GE(facing, 3u);
  EXPECT_FALSE(test::lit_at(*picture, 20, 20));
  EXPECT_FALSE(test::lit_at(*picture, 500, 440));
  desktop::testing::keep_if_failed(*picture, "convergence_body_frame");
}

}  // namespace
}  // namespace tovel::effect
