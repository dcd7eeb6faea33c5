// The burning rocks' fire points: the fire nodes of each cell's animated object.
#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/field/state.h"

namespace tovel::field {
namespace {

ps2f::Vec4 spot(float x, float y, float z) { return {test::bits(x), test::bits(y), test::bits(z), ps2f::kOne}; }

TEST(RockFirePoints, EachCellsAnimatedObjectGivesItsFireNodesBesideItsPosition) {
  test::QrsBuilder q("field_eff");
  q.object("_");
  const std::int32_t fire1 = q.object("OBJ_roc1fire"), fire3 = q.object("OBJ_roc3fire");
  const std::int32_t smoke = q.object("OBJ_roc1smoke");
  test::AnimBuilder a(q.object("ANM_roc1"), 4);
  test::at(a, fire1, {10, 20, 30});
  test::at(a, smoke, {1, 2, 3});
  test::at(a, fire3, {-5, 0, 40});
  q.anim(a);
  auto scene = desktop::QrsFile::parse("field_eff", q.build());
  ASSERT_TRUE(scene) << scene.error().display();
  FieldState s;
  s.scene = *scene;
  s.cell_objects.fill(-1);
  const auto add = [&](std::size_t cell, const ps2f::Vec4& at, bool animated) {
    FieldObject o;
    o.position = at;
    if (animated) o.anim = ObjectAnim{.clip = *s.scene->find("ANM_roc1")};
    s.objects.push_back(o);
    s.cell_objects[cell] = static_cast<std::int32_t>(s.objects.size() - 1);
  };
  // Cell order, not placing order: the later cell's rock comes second.
  add(41 * 3, spot(1000, 0, 0), true);
  add(2, spot(0, 2000, 5), true);
  add(7, spot(9, 9, 9), false);
  const std::vector<ps2f::Vec4> points = rock_fire_points(s);
  ASSERT_EQ(points.size(), 4u);
  std::vector<std::pair<float, float>> xy;
  for (const ps2f::Vec4& p : points) {
    EXPECT_EQ(p.w, ps2f::kOne);
    xy.emplace_back(std::bit_cast<float>(p.x), std::bit_cast<float>(p.y));
  }
  // Within a pose the nodes come in the clip's order of objects; the smoke is left out.
  const std::vector<std::pair<float, float>> want = {{10, 2020}, {-5, 2000}, {1010, 20}, {995, 0}};
  EXPECT_EQ(xy, want);
  EXPECT_EQ(std::bit_cast<float>(points[0].z), 35.0f);
  EXPECT_EQ(std::bit_cast<float>(points[3].z), 40.0f);
}

}  // namespace
}  // namespace tovel::field
