// The field's hit set: over the near meshes from the build on, handed the new list when a
// refresh finds other objects near, and keeping the bodies registered in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "field_area_fixture.h"
#include "float_bits.h"
#include "tovel/battle/camera.h"
#include "tovel/data/field.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/field/area.h"
#include "tovel/world/field/state.h"
#include "tovel/world/hit.h"

namespace tovel::field {
namespace {

using ps2f::Vec4;
using test::bits;
using test::real;

// A point `dx`, `dy` off the object, 50 above it: inside the triangle of its hit mesh.
Vec4 over_object(const FieldObject& o, float dx, float dy) {
  return {ps2f::add(o.position.x, bits(dx)), ps2f::add(o.position.y, bits(dy)), ps2f::add(o.position.z, bits(50.0f)),
          ps2f::kOne};
}

TEST(FieldHitSet, AnswersTheEntranceThenARockAfterARefreshKeepingItsBody) {
  const world::AreaRecord record = testing::field_record(1);
  auto made = build_field_area(testing::field_table(), testing::field_build(testing::field_archive(), record));
  ASSERT_TRUE(made) << made.error();
  world::Area& area = **made;
  FieldState& s = *field_of(area);
  hit::HitSet* set = area.hit_set();
  ASSERT_EQ(set, &s.hit_set);
  EXPECT_EQ(set->selector(), 1) << "the volume's square root";

  // After the build only the first entrance stands near: the set stands on it.
  const auto entrance = std::ranges::find(s.objects, 0, &FieldObject::kind);
  ASSERT_NE(entrance, s.objects.end());
  ASSERT_EQ(set->meshes().size(), 1u);
  EXPECT_NEAR(real(set->move_point(over_object(*entrance, 20, -20), hit::kFloor)), real(entrance->position.z), 1e-3);
  EXPECT_EQ(set->hit_total(), 1u);

  // A rock: no ground under it until a refresh finds it near.
  const FieldObject* rock = nullptr;
  for (std::size_t i = 0; i < s.objects.size() && rock == nullptr; ++i)
    if (s.field->objects[i].info->name == std::string_view("CLP_rock")) rock = &s.objects[i];
  ASSERT_NE(rock, nullptr);
  ASSERT_EQ(rock->hits.size(), 1u);
  const Vec4 over_rock = over_object(*rock, 30, -30);
  EXPECT_EQ(set->move_point(over_rock, hit::kFloor), over_rock.z) << "nothing under the rock yet";
  EXPECT_EQ(set->hit_total(), 0u);

  chara::HitEntry body;
  body.id = 77;
  body.position = rock->position;
  set->add_body(body);
  const std::uint64_t swaps = set->mesh_swaps();
  battle::Camera camera;
  SaveData save = SaveData::zeroed();
  Mt19937 random;
  area.note_entry_xy(rock->position.x, rock->position.y);
  world::AreaFrame frame{camera, save, rock->position, random};
  frame.step = true;
  area.update(frame);
  EXPECT_EQ(area.hit_set(), set) << "the same set, its meshes swapped";
  EXPECT_EQ(set->mesh_swaps(), swaps + 1);
  EXPECT_NEAR(real(set->move_point(over_rock, hit::kFloor)), real(rock->position.z), 1e-3);
  EXPECT_EQ(set->hit_total(), 1u);
  ASSERT_EQ(set->meshes().size(), s.active_meshes.size());
  for (std::size_t i = 0; i < s.active_meshes.size(); ++i) {
    EXPECT_EQ(set->meshes()[i].tris, s.active_meshes[i].tris);
    EXPECT_EQ(set->meshes()[i].placement, s.active_meshes[i].placement);
  }
  ASSERT_EQ(set->bodies().size(), 1u);
  EXPECT_EQ(set->bodies()[0].id, 77);

  // The next step frame at the same place finds the same meshes: nothing is swapped.
  world::AreaFrame again{camera, save, rock->position, random};
  again.step = true;
  area.update(again);
  EXPECT_EQ(set->mesh_swaps(), swaps + 1);
}

}  // namespace
}  // namespace tovel::field
