// The characters' services the world runs with: a member whose record holds a body and
// its pose is drawn by the world's frame.
#include <gtest/gtest.h>

#include <bit>
#include <variant>

#include "body_fixture.h"
#include "frame_fakes.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/chara/body.h"
#include "tovel/world/combat.h"

namespace tovel::world {
namespace {

// A world drawn by the characters' services, its camera mapping a point straight to GS
// units.
testing::FrameWorld drawing_world() {
  // Each call builds a fresh world, so a member or boss set up in one case cannot carry over into
  // the next.
  testing::FrameWorld f;
  f.world.chara = make_chara_services();
  f.world.camera.view_projection = ps2f::Mat4::identity();
  return f;
}

// The two-node figure's body.
std::shared_ptr<chara::Prop> figure_body(const test::Figure& figure) {
  // ADD_FAILURE marks the test as failed without ending it, because ASSERT cannot be used in a
  // function that returns a value. On a missing object the caller receives a null pointer.
  auto prop = chara::prop_by_object_name(figure.file, "CMP_trall");
  if (!prop) ADD_FAILURE() << "the figure has no body";
  return prop ? std::make_shared<chara::Prop>(std::move(*prop)) : nullptr;
}

// Each case fills member 3 by hand, draws one frame and counts what lands in layer 10. The figure
// has a hip and a hand, so a drawn member gives two items; a missing pose or an alpha of zero
// gives none.
TEST(BodyServices, TheFrameDrawsAPosedMembersParts) {
  // A member fainter than full draws its parts by depth among the translucent ones.
  struct Case {
    const char* name;
    bool pose;
    std::size_t parts;
    // Alpha is carried as the bits of a float: 0x3F000000 in the half-seen case is 0.5f.
    std::uint32_t alpha = ps2f::kOne;
    // These are already included in parts, so the half-seen member expects two items, both of them
    // in the depth list.
    std::size_t translucent = 0;
  } cases[] = {{"a posed member", true, 2},
               {"a member without a pose", false, 0},
               {"a half-seen member", true, 2, 0x3F000000u, 2},
               {"an unseen member", true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FrameWorld f = drawing_world();
    const test::Figure figure = test::figure();
    MemberRecord& record = f.world.combat.members[3];
    record.kind = 1;
    record.model = figure_body(figure);
    ASSERT_TRUE(record.model);
    if (c.pose) record.pose = chara::Pose::make(*figure.file, "ANM_pose");
    record.body_matrix = ps2f::Mat4::identity();
    record.alpha = c.alpha;
    desktop::Layers layers;
    f.world.draw_frame(layers);
    std::size_t items = 0, translucent = 0;
    // Using find lets a frame that made no layer 10 count as zero items.
    if (const auto it = layers.layers.find(10); it != layers.layers.end()) {
      for (const auto& batch : it->second.batches) items += batch.size();
      translucent = it->second.depth_items.size();
      items += translucent;
    }
    EXPECT_EQ(items, c.parts);
    EXPECT_EQ(translucent, c.translucent);
  }
}

// A party character's record, as the area's cast or its entry makes it, is drawn in its
// pose at layer 10 where it stands; without its model's flag it is not drawn.
TEST(BodyServices, TheFrameDrawsAPartyCharacterInItsPoseWhereItStands) {
  struct Case {
    const char* name;
    bool flagged;
    float x;
    std::size_t parts;
  } cases[] = {{"at the origin", true, 0, 2}, {"moved along x", true, 300, 2}, {"its model flag down", false, 0, 0}};
  // Filled across the cases, so their order fixes the indices: 0 and 1 come from the origin, 2 and
  // 3 from x = 300, and the unflagged case adds none.
  std::vector<gs::Mat4> matrices;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FrameWorld f = drawing_world();
    const test::Figure figure = test::figure();
    const ps2f::Vec4 at{std::bit_cast<std::uint32_t>(c.x), 0, 0, ps2f::kOne};
    std::optional<MemberRecord> record = MemberRecord::make(figure_body(figure), "ANM_pose", 2, 0, at, {}, {});
    ASSERT_TRUE(record);
    // Cleared after make has built the record, so the flag is all that differs from the case at
    // the origin.
    if (!c.flagged) record->model_flag = 0;
    f.world.combat.members[3] = std::move(*record);
    desktop::Layers layers;
    f.world.draw_frame(layers);
    std::size_t items = 0;
    if (const auto it = layers.layers.find(10); it != layers.layers.end())
      for (const auto& batch : it->second.batches)
        for (const gs::GsItem& item : batch) {
          ++items;
          if (const auto* d = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) matrices.push_back((*d)->matrix);
        }
    EXPECT_EQ(items, c.parts);
  }
  // Two drawn cases of two parts each. It has to be an ASSERT, since indices 0 and 2 are read
  // next.
  ASSERT_EQ(matrices.size(), 4u);
  EXPECT_NE(matrices[0], matrices[2]) << "the record's position places the body";
}

// Counts over every layer, so the boss test need not know which layer a model lands in.
std::size_t drawn_items(const desktop::Layers& layers) {
  std::size_t items = 0;
  for (const auto& [number, layer] : layers.layers) {
    for (const auto& batch : layer.batches) items += batch.size();
    items += layer.depth_items.size();
  }
  return items;
}

// Each case adds one thing to a boss fight and compares its frame with that of an undressed fight
// on the same data. The difference is what the added thing draws.
TEST(BodyServices, TheBossesPosedModelsWavesAndModelNodesDraw) {
  const test::Figure figure = test::figure();
  test::QrsBuilder q("wv");
  q.object("_");
  const std::int32_t clip = q.object("ANM_xx11wave");
  const std::int32_t crest = q.object("OBJ_crest");
  test::object_chunk(q, crest, 0, test::square_model(q, "MSH_crest"));
  test::AnimBuilder a(clip, 4);
  a.frame(0);
  test::at(a, crest, {0, 0, 0});
  q.anim(a);
  auto data = std::make_shared<BossData>();
  data->files = {figure.file, test::parse_qrs(q, "wv")};
  // Node list 1 names the hip and the hand, so the model-node case, whose object is 1, expects two
  // items.
  data->node_lists.emplace();
  (*data->node_lists)[1] = {std::uint32_t(figure.hip), std::uint32_t(figure.hand)};
  struct Case {
    const char* name;
    std::size_t items;
    void (*dress)(BossFight&);
  } cases[] = {
      {"nothing", 0, [](BossFight&) {}},
      {"a posed model of clip 0", 2, [](BossFight& b) { b.instances.push_back({.kind = 2}); }},
      {"a posed model past the clips", 0, [](BossFight& b) { b.instances.push_back({.kind = 2, .object = 5}); }},
      {"model nodes", 2, [](BossFight& b) { b.objects.push_back({.kind = 0, .object = 1}); }},
      {"a wave", 1, [](BossFight& b) { b.waves.push_back({}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FrameWorld f = drawing_world();
    BossFight& boss = f.world.combat.boss.emplace();
    boss.data = data;
    c.dress(boss);
    desktop::Layers bare;
    testing::FrameWorld plain = drawing_world();
    // The baseline shares the data block, so anything drawn merely because a fight exists cancels
    // out.
    plain.world.combat.boss.emplace().data = data;
    plain.world.draw_frame(bare);
    desktop::Layers layers;
    f.world.draw_frame(layers);
    // The counts are unsigned: a dressed frame with fewer items than the bare one would wrap to a
    // huge number and still fail here.
    EXPECT_EQ(drawn_items(layers) - drawn_items(bare), c.items);
  }
}

}  // namespace
}  // namespace tovel::world
