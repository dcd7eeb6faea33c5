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
#include "tovel/effect/debris.h"
#include "tovel/effect/files.h"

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

// One frame's element and task passes, drawn and read back.
std::optional<Picture> frame(test::TaskRig& rig) {
  rig.world.update(rig.host);
  desktop::Layers layers;
  rig.world.draw_elements(layers, rig.host.view());
  return desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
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
    for (; done < c.frame; ++done) picture = frame(rig);
    ASSERT_TRUE(picture);
    EXPECT_EQ(rig.world.element_draws.size(), c.items);
    const std::string name = fmt::format("task_model_frame{}", c.frame);
    EXPECT_EQ(lit(*picture, model_pixel(45, 1000, 45)), c.seen) << name;
    EXPECT_FALSE(lit(*picture, model_pixel(-60, 1000, 45))) << name;
    EXPECT_FALSE(lit(*picture, model_pixel(45, 1000, 150))) << name;
    desktop::testing::keep_if_failed(*picture, name);
  }
}

// Pixels off black: the pieces draw fogged and small, so dimly.
std::size_t shown_pixels(const Picture& p) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const auto px = p.at(x, y);
      n += px[0] + px[1] + px[2] > 15;
    }
  return n;
}

TEST(TaskFrame, ADebrisBurstShowsAsOneDrawAPieceUntilItsPiecesAreGone) {
  test::TaskRig rig;
  rig.host.set_view(test::perspective_view());
  // Ids 9 to 11 draw the square; the battle pool takes the kind from the first table and
  // the names from the second.
  for (auto* rows : {&rig.world.files.rows, &rig.world.files.rows2}) {
    if (rows->size() < 12) rows->resize(12, effect_row(std::nullopt, std::nullopt, 6));
    for (std::size_t id = 9; id <= 11; ++id) (*rows)[id] = effect_row("particle", "CMP_x030", 0);
  }
  EffectCx cx = rig.cx();
  const ps2f::Vec4 upwards{0xBFC90FDBu, 0, 0, ps2f::kOne};
  ASSERT_TRUE(debris::start(rig.world.elements, cx, test::point(0, 1000, 0), upwards, test::bits(20.0f), 3, 0).started);
  struct Case {
    int frame;
    bool seen;
  } kCases[] = {{1, true}, {5, true}, {150, false}};
  int done = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame);
    std::optional<Picture> picture;
    for (; done < c.frame; ++done) picture = frame(rig);
    ASSERT_TRUE(picture);
    std::size_t live = 0;
    for (const Element& e : rig.world.elements.slots) live += e.live != 0;
    EXPECT_EQ(rig.world.element_draws.size(), live);
    EXPECT_EQ(live, c.seen ? 3u : 0u);
    EXPECT_EQ(shown_pixels(*picture) > 20, c.seen);
    desktop::testing::keep_if_failed(*picture, fmt::format("task_debris_frame{}", c.frame));
  }
}

}  // namespace
}  // namespace tovel::effect
