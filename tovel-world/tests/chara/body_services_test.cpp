// The characters' services the world runs with: a member whose record holds a body and
// its pose is drawn by the world's frame.
#include <gtest/gtest.h>

#include "body_fixture.h"
#include "frame_fakes.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/chara/body.h"

namespace tovel::world {
namespace {

TEST(BodyServices, TheFrameDrawsAPosedMembersParts) {
  struct Case {
    const char* name;
    bool pose;
    std::size_t parts;
  } cases[] = {{"a posed member", true, 2}, {"a member without a pose", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FrameWorld f;
    f.world.chara = make_chara_services();
    f.world.camera.view_projection = ps2f::Mat4::identity();
    const test::Figure figure = test::figure();
    auto prop = chara::prop_by_object_name(figure.file, "CMP_trall");
    ASSERT_TRUE(prop);
    MemberRecord& record = f.world.combat.members[3];
    record.kind = 1;
    record.model = std::make_shared<chara::Prop>(std::move(*prop));
    if (c.pose) record.pose = chara::Pose::make(*figure.file, "ANM_pose");
    record.body_matrix = ps2f::Mat4::identity();
    desktop::Layers layers;
    f.world.draw_frame(layers);
    std::size_t items = 0;
    if (const auto it = layers.layers.find(10); it != layers.layers.end()) {
      for (const auto& batch : it->second.batches) items += batch.size();
      items += it->second.depth_items.size();
    }
    EXPECT_EQ(items, c.parts);
  }
}

}  // namespace
}  // namespace tovel::world
