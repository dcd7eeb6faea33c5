// Posed model drawing checked on the items it pushes: opaque against translucent, the
// parts' order, the alpha and depth tests and the frame's material scroll.
#include <gtest/gtest.h>

#include <bit>

#include "qrs_builder.h"
#include "tovel/desktop/posed_draw.h"

namespace tovel::desktop {
namespace {

// The model gets id 9, the one posed() asks for, and one mesh for each material given.
std::shared_ptr<QrsFile> file_with(std::uint8_t kind, std::vector<MeshMaterial> materials) {
  auto f = std::make_shared<QrsFile>();
  f->name = "posed";
  ModelInfo info;
  info.kind = kind;
  info.materials = std::move(materials);
  f->models[9] = info;
  return f;
}

const gs::ModelDraw& model_of(const gs::GsItem& item) { return *std::get<std::unique_ptr<gs::ModelDraw>>(item); }

PosedObject posed(float alpha) { return {ps2f::Mat4::identity(), 1, 9, alpha}; }

TEST(PosedDraw, OpaqueOrTranslucent) {
  // Kind 0 at full alpha goes into the layer's batches. A lower alpha or a blended kind sends the
  // same draw to depth_items instead, and an alpha of 0.005 gives no item in either.
  const struct {
    const char* name;
    std::uint8_t kind;
    float alpha;
    std::size_t batches, depth_items;
    float alpha_scale;
  } cases[] = {{"half alpha", 0, 0.5f, 0, 1, 0.5f},
               {"full alpha, kind 0", 0, 1.0f, 1, 0, 1.0f},
               {"a blended kind", 1, 1.0f, 0, 1, 1.0f},
               {"too faint", 0, 0.005f, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = file_with(c.kind, {MeshMaterial{}});
    Layers layers;
    draw_posed_object(layers, 126, layers.view, *f, posed(c.alpha), {}, 1.0f, 1);
    const Layer& l = layers.layers[126];
    ASSERT_EQ(l.batches.size(), c.batches);
    ASSERT_EQ(l.depth_items.size(), c.depth_items);
    // The list to read follows from the counts the case expects, which the assertions above have
    // confirmed; the faint case has no item, so its checks end here.
    const gs::GsItem* item = c.batches ? &l.batches[0][0] : c.depth_items ? &l.depth_items[0].second : nullptr;
    if (!item) continue;
    const gs::ModelDraw& d = model_of(*item);
    EXPECT_EQ(d.parts.at(0).alpha_scale, c.alpha_scale);
    EXPECT_EQ(d.alpha_test->first, gs::afail::kFbOnly);
    EXPECT_EQ(d.alpha_test->second, c.kind == 0 ? gs::atst::kGequal : gs::atst::kNever);
    EXPECT_EQ(d.model, 9u);
    EXPECT_EQ(d.file, "posed");
    EXPECT_EQ(d.blend, blend_mode(c.kind));
  }
}

TEST(PosedDraw, MeshesInReverseOrderAndTheirParts) {
  // Three meshes: mesh 0 is opaque with alpha 200, mesh 1 uses material 4, and mesh 2 has bit 3
  // set in its last byte, which takes it out of the opaque draw.
  auto f = file_with(0, {MeshMaterial{0, 0, 1.0f, 0, 200, 0x10}, MeshMaterial{1, 4}, MeshMaterial{0, 0, 1.0f, 0, 0, 0x8}});
  Layers layers;
  // The scroll is looked up by material id: the entry for 4 reaches mesh 1 as its uv_offset {7,
  // 8}.
  draw_posed_object(layers, 126, layers.view, *f, posed(1.0f), {{4, {7, 8}}}, 1.0f, 1);
  const Layer& l = layers.layers[126];
  ASSERT_EQ(l.batches.size(), 1u);
  const gs::ModelDraw& solid = model_of(l.batches[0][0]);
  // The opaque meshes share one draw and come last first, so parts[0] is mesh 1 and parts[1] is
  // mesh 0.
  ASSERT_EQ(solid.parts.size(), 2u);
  EXPECT_EQ(solid.parts[0].object, 1u);
  EXPECT_EQ(solid.parts[0].uv_offset, (std::array<std::uint8_t, 2>{7, 8}));
  EXPECT_EQ(solid.parts[1].object, 0u);
  EXPECT_EQ(solid.parts[1].wrap, gs::Wrap::Clamp);
  EXPECT_EQ(solid.parts[1].alpha, 200);
  ASSERT_EQ(l.depth_items.size(), 1u);  // texture byte bit 3: translucent
  EXPECT_EQ(model_of(l.depth_items[0].second).parts.at(0).object, 2u);
}

// A scene whose one object carries model 9, for the player's own draws.
QrsFileRef player_scene() {
  test::QrsBuilder q;
  // Takes name index 0, which a lookup by name treats as no name; without it ANM_p would get that
  // index and bind could not find it.
  q.object("ANM_none");
  const std::int32_t anm = q.object("ANM_p");
  const std::int32_t box = q.object("OBJ_box");
  q.anim(test::AnimBuilder(anm, 2).frame(1).stepped(box, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
  q.chunk(0x0100, test::words({std::uint32_t(box), 0, 9, 0}));
  auto f = QrsFile::parse("p", q.build());
  EXPECT_TRUE(f);
  // The built file refers to model 9 but holds no such model, so the parsed file is copied and the
  // model put into the copy.
  auto copy = std::make_shared<QrsFile>(**f);
  ModelInfo info;
  info.materials = {MeshMaterial{}};
  copy->models[9] = info;
  return copy;
}

TEST(PosedDraw, ThePlayersDepthTest) {
  const QrsFileRef f = player_scene();
  const struct {
    // draw_in follows the player's depth_test, where 0 means that every pixel passes. draw keeps
    // the greater-or-equal test even when the player holds 0.
    const char* name;
    bool in;
    std::uint8_t depth_test, z_test;
  } cases[] = {{"draw_in, 0", true, 0, gs::ztst::kAlways},
               {"draw_in, 1", true, 1, gs::ztst::kGequal},
               {"draw, whatever the player says", false, 0, gs::ztst::kGequal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnimPlayer p;
    p.bind(f, "ANM_p");
    p.step();
    p.depth_test = c.depth_test;
    Layers layers;
    if (c.in)
      p.draw_in(layers, 40, layers.view);
    else
      p.draw(layers);
    // draw_in fills the layer it is given, while draw picks kPosedLayer itself.
    const Layer& l = layers.layers[c.in ? 40 : kPosedLayer];
    ASSERT_EQ(l.batches.size(), 1u);
    EXPECT_EQ(model_of(l.batches[0][0]).z_test, c.z_test);
  }
  AnimPlayer empty;
  Layers layers;
  empty.draw(layers);
  // A player with no file bound leaves the layer map without even an empty entry.
  EXPECT_TRUE(layers.layers.empty());
}

}  // namespace
}  // namespace tovel::desktop
