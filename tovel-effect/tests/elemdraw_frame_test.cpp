// Three element draws started as tasks (a bolt, a shrinking sprite and a looping posed
// model) stepped for ten frames and drawn headless through the GS renderer: each lands
// where its placement projects. The picture is kept beside the log when a check fails.
#include <gtest/gtest.h>

#include "frame_checks.h"
#include "particle_fixture.h"
#include "picture.h"
#include "task_fixture.h"
#include "tovel/desktop/layers.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

using desktop::testing::Picture;
using test::lit_at;
using test::point;

// The perspective view's screen: 300 units of focal length over the distance ahead (y),
// centred on pixel (256, 224), z up.
std::pair<std::uint32_t, std::uint32_t> on_screen_at(float x, float y, float z) {
  return {std::uint32_t(256.0f + 300.0f * x / y), std::uint32_t(224.0f - 300.0f * z / y)};
}

TEST(ElementDrawFrame, ABoltASpriteAndAPosedLoopLandWhereTheyAreAfterTenFrames) {
  test::TaskRig rig;
  rig.host.battle = {0};  // a straight bolt: no sideways offsets, no turns
  rig.host.set_view(test::perspective_view());
  auto cx = rig.cx();

  ElementDraw bolt = particle_model_x012(cx);
  bolt.bolt_start = point(0, 600, 150);
  bolt.bolt_end = point(0, 600, -1750);
  ElementDraw sprite = sprite_x006(cx);
  sprite.position = point(-150, 600, 0);
  ElementDraw posed = posed_x300(cx);
  posed.position = point(150, 600, 0);
  for (ElementDraw* d : {&bolt, &sprite, &posed})
    ASSERT_TRUE(rig.world.tasks.insert(task_kind::kElementDraw, std::make_unique<ElementDraw>(std::move(*d))).started);

  for (int frame = 0; frame < 10; ++frame) {
    rig.world.element_draws.clear();
    for (TaskSlot& slot : rig.world.tasks.slots)
      if (slot.kind == task_kind::kElementDraw) std::get<std::unique_ptr<ElementDraw>>(slot.task)->step(cx);
  }
  // The tenth step drew the bolt's nine segments, the sprite and the posed model.
  ASSERT_EQ(rig.world.element_draws.size(), 11u);
  for (const TaskSlot& slot : rig.world.tasks.slots)
    if (slot.kind == task_kind::kElementDraw) {
      EXPECT_FALSE(finished(slot));
    }

  desktop::Layers layers;
  rig.world.draw_elements(layers, test::perspective_view());
  const auto picture = desktop::testing::draw_headless(std::move(layers).into_frame(), test::particle_archive());
  ASSERT_TRUE(picture);
  // The bolt hangs straight down from its start, 30 units wide.
  const auto [bx, by] = on_screen_at(0, 600, 100);
  EXPECT_TRUE(lit_at(*picture, bx, by));
  EXPECT_TRUE(lit_at(*picture, on_screen_at(0, 600, -300).first, on_screen_at(0, 600, -300).second));
  EXPECT_FALSE(lit_at(*picture, on_screen_at(0, 600, 200).first, on_screen_at(0, 600, 200).second));
  // The sprite, most of its way out of its grow-in, about its position.
  const auto [sx, sy] = on_screen_at(-150, 600, 0);
  EXPECT_TRUE(lit_at(*picture, sx, sy));
  // The posed model's square stands between its position and 60 units right and up.
  const auto [px, py] = on_screen_at(180, 600, 30);
  EXPECT_TRUE(lit_at(*picture, px, py));
  EXPECT_FALSE(lit_at(*picture, on_screen_at(250, 600, 30).first, py));
  // Nothing between them, nothing in the corners.
  EXPECT_FALSE(lit_at(*picture, on_screen_at(75, 600, 30).first, py));
  EXPECT_FALSE(lit_at(*picture, 20, 20));
  EXPECT_FALSE(lit_at(*picture, 500, 440));
  desktop::testing::keep_if_failed(*picture, "element_draw_frame");
}

}  // namespace
}  // namespace tovel::effect
