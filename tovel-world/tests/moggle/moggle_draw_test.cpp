#include <gtest/gtest.h>

#include "body_fixture.h"
#include "body_recording.h"
#include "moggle/moggle_fixture.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/moggle/mod.h"

namespace tovel::moggle {
namespace {

using testing::f;
using testing::point;

PropRef figure_prop(const test::Figure& fig) {
  auto prop = chara::prop_by_object_name(fig.file, "CMP_trall");
  EXPECT_TRUE(prop);
  return std::make_shared<chara::Prop>(*prop);
}

Moggle drawn_moggle(const test::Figure& fig) {
  Moggle m;
  m.small = m.adult = m.form_model = figure_prop(fig);
  m.main = *chara::Pose::make(*fig.file, "ANM_pose");
  m.main_found = 1;
  m.position = point(10, 20);
  return m;
}

TEST(MoggleDraw, DrawsEachListedPartThatIsPosed) {
  const test::Figure fig = test::figure();
  Moggle m = drawn_moggle(fig);
  m.draws = {{f(0.5f), 0, 0}, {f(0.25f), 1, 0}, {f(2.0f), 2, 1}};
  chara::UnlitParts lighting;
  test::RecordingTarget target;
  // No adult or form pose yet: only the small body draws, with its shadow level.
  m.draw(target, lighting, {});
  ASSERT_EQ(target.parts.size(), 2u);
  EXPECT_EQ(target.parts[0].alpha, f(0.5f));
  EXPECT_EQ(target.parts[0].layer, 10);
  EXPECT_EQ(target.shadow_level, 128);

  m.adult_pose = m.main;
  m.form_pose = m.main;
  target.parts.clear();
  m.draw(target, lighting, {});
  ASSERT_EQ(target.parts.size(), 6u);
  EXPECT_EQ(target.parts[2].alpha, f(0.25f));
  // The scaled entry draws opaque at twice the size.
  EXPECT_EQ(target.parts[4].alpha, f(1.0f));
  EXPECT_NE(target.parts[4].matrix, target.parts[0].matrix);

  // A small body whose clip was not found is left out.
  m.main_found = 0;
  target.parts.clear();
  m.draws = {{f(1.0f), 0, 0}, {f(1.0f), 7, 0}};
  m.draw(target, lighting, {});
  EXPECT_TRUE(target.parts.empty());
}

}  // namespace
}  // namespace tovel::moggle
