// The character marks drawn headless and read back: a heal column mid-stretch, a shield
// before its character and two magic circles, each lit where its draw item falls on the
// screen and dark beside it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "mark_files.h"
#include "particle_fixture.h"
#include "picture.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/heal.h"
#include "tovel/effect/portal.h"
#include "tovel/effect/shield.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;
using test::bits;
using test::point;

// A character 600 ahead of the perspective camera, 80 tall and 50 wide.
struct FrameRig : test::MarkWorldRig {
  ArchiveRef archive = test::mark_archive();
  FrameRig() {
    host.set_view(test::perspective_view());
    host.position[4] = point(0, 600, 0);
    host.width[4] = bits(50);
    host.height[4] = bits(80);
  }
  std::optional<Picture> picture() {
    desktop::Layers layers;
    world.draw_elements(layers, host.view());
    return desktop::testing::draw_headless(std::move(layers).into_frame(), archive);
  }
};

// Where a world point lands under the perspective view.
std::pair<int, int> pixel(float x, float y, float z) { return {int(256 + 300 * x / y), int(224 - 300 * z / y)}; }

bool lit(const Picture& p, std::pair<int, int> at) {
  const auto px = p.at(std::uint32_t(at.first), std::uint32_t(at.second));
  return px[0] + px[1] + px[2] >= 60;
}

TEST(MarksFrame, TheHealColumnStandsTallerMidStretch) {
  struct Case {
    int frames;
    bool reaches;  // 150 units up is inside the column
  } kCases[] = {{6, false}, {16, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frames);
    FrameRig rig;
    EffectCx cx = rig.cx();
    heal::start_3(rig.world.elements, cx, 4, 1);
    for (int f = 0; f < c.frames; ++f) rig.frame();
    const auto picture = rig.picture();
    if (!picture) GTEST_SKIP() << "no headless renderer here";
    const std::string name = fmt::format("heal_column_frame{}", c.frames);
    // Its width on that frame's scale: twelve units either side by frame 16.
    const Element& e = rig.world.elements.at(0);
    EXPECT_EQ(e.effect_id, heal::kColumn);
    EXPECT_TRUE(lit(*picture, pixel(0, 600, 40))) << name;
    EXPECT_EQ(lit(*picture, pixel(0, 600, 150)), c.reaches) << name;
    EXPECT_FALSE(lit(*picture, pixel(0, 600, 260))) << name;
    EXPECT_FALSE(lit(*picture, pixel(40, 600, 40))) << name;
    desktop::testing::keep_if_failed(*picture, name);
  }
}

TEST(MarksFrame, AShieldShowsBetweenItsCharacterAndTheCamera) {
  FrameRig rig;
  rig.host.flags[4] = 0x20;
  EffectCx cx = rig.cx();
  const StartResult r = shield::start_on(cx, 4, 0, 4);  // class 4: scale 1
  ASSERT_TRUE(r.started);
  rig.frame();
  const auto picture = rig.picture();
  if (!picture) GTEST_SKIP() << "no headless renderer here";
  // Facing the subject at the camera: the square's 60 units from the offset (0, -25, 40).
  EXPECT_TRUE(lit(*picture, pixel(30, 575, 70)));
  EXPECT_TRUE(lit(*picture, pixel(5, 575, 95)));
  EXPECT_FALSE(lit(*picture, pixel(-20, 575, 70)));
  EXPECT_FALSE(lit(*picture, pixel(30, 575, 20)));
  EXPECT_FALSE(lit(*picture, pixel(30, 575, 130)));
  desktop::testing::keep_if_failed(*picture, "shield_frame1");
}

TEST(MarksFrame, TheCirclesLieUnderEachListedMember) {
  FrameRig rig;
  const auto p = portal::start(rig.world.files, point(0, 0, 0), {}, point(0, 0, 0),
                               {bits(-24000), bits(-24000), bits(24000), bits(24000)});
  ASSERT_TRUE(p);
  // The host's list: the circle object at two members' feet, 100 below the eye.
  std::vector<DrawItem> items;
  for (const float x : {-300.0f, 300.0f})
    items.emplace_back(PosedDraw{p->pose, p->file, p->circle, ps2f::Mat4::from_translation(point(x, 600, -100)),
                                 ps2f::kOne, {}, 20, 0});
  desktop::Layers layers;
  portal::draw(*p, items, rig.world.files, layers, rig.host.view());
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), rig.archive);
  if (!picture) GTEST_SKIP() << "no headless renderer here";
  EXPECT_TRUE(lit(*picture, pixel(-300, 600, -100)));
  EXPECT_TRUE(lit(*picture, pixel(300, 600, -100)));
  EXPECT_TRUE(lit(*picture, pixel(360, 600, -100)));
  EXPECT_FALSE(lit(*picture, pixel(0, 600, -100)));
  EXPECT_FALSE(lit(*picture, pixel(300, 600, 0)));
  desktop::testing::keep_if_failed(*picture, "portal_circles");
}

}  // namespace
}  // namespace tovel::effect
