// A fading particle model drawn headless and read back: lit where its square stands on
// its first frame, gone once the pass has dropped it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "particle_fixture.h"
#include "picture.h"
#include "task_fixture.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;

std::pair<std::int32_t, std::int32_t> model_pixel(float x, float y, float z) {
  const auto m =
      desktop::View::from_matrix(test::perspective_view().world_to_screen).transform(ps2f::Mat4::identity());
  const auto at = desktop::testing::projected(m, x, y, z);
  if (!at) fatal("a point behind the camera");
  return {std::int32_t(at->first), std::int32_t(at->second)};
}

bool lit(const Picture& p, std::pair<std::int32_t, std::int32_t> at) {
  const auto [x, y] = at;
  if (x < 0 || y < 0 || std::uint32_t(x) >= p.width || std::uint32_t(y) >= p.height) return false;
  const auto px = p.at(std::uint32_t(x), std::uint32_t(y));
  return px[0] + px[1] + px[2] >= 60;
}

TEST(TaskFrame, AFadingModelShowsOnItsFirstFrameAndIsGoneOnceDropped) {
  test::TaskRig rig;
  rig.host.set_view(test::perspective_view());
  EffectCx cx = rig.cx();
  // Code 32: the 60-unit square, grown to 90 on the first step.
  ASSERT_TRUE(rig.world.tasks.add(cx, test::point(0, 1000, 0), {0, 0, 0, ps2f::kOne}, 32).started);
  struct Case {
    int frame;
    std::size_t items;
    bool seen;
  } kCases[] = {{1, 1, true}, {21, 0, false}};
  int done = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame);
    std::optional<Picture> picture;
    for (; done < c.frame; ++done) {
      rig.world.update(rig.host);
      desktop::Layers layers;
      rig.world.draw_elements(layers, rig.host.view());
      picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
    }
    ASSERT_TRUE(picture);
    EXPECT_EQ(rig.world.element_draws.size(), c.items);
    const std::string name = fmt::format("task_model_frame{}", c.frame);
    EXPECT_EQ(lit(*picture, model_pixel(45, 1000, 45)), c.seen) << name;
    EXPECT_FALSE(lit(*picture, model_pixel(-60, 1000, 45))) << name;
    EXPECT_FALSE(lit(*picture, model_pixel(45, 1000, 150))) << name;
    desktop::testing::keep_if_failed(*picture, name);
  }
}

}  // namespace
}  // namespace tovel::effect
