// The scene's models as the frame gets them: each object's model item written out as text,
// its parts, blend, alpha test, fog, light and the attachment matrices it carries.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "stream_builders.h"
#include "tovel/data/model.h"
#include "tovel/stream/draw.h"
#include "tovel/stream/player.h"

namespace tovel::stream {
namespace {

using test::fbits;

// The id under which the fixture stores its only model. One case asks for kModel + 1 to get an id
// that the file does not hold.
constexpr std::int32_t kModel = 5;

// Describes one mesh part. The defaults stand for a plain opaque part: alpha byte 128 is full
// opacity, so dump prints a128 at scale 1. The flag byte 0x18 used below makes a part both
// translucent and clamped, where 0 leaves it repeating.
desktop::MeshMaterial part(float opacity, std::uint8_t alpha = 128, std::uint8_t flags = 0) {
  desktop::MeshMaterial m;
  m.material_value = opacity;
  m.texture_byte_a = alpha;
  m.texture_byte_b = flags;
  return m;
}

// The smallest scene that draws something: one file, one model and one object, which is named by a
// group and by a layer list. Tests change the public scene after construction and before drawing,
// so each states just its difference from this baseline.
struct Fixture {
  std::vector<StreamFile> files;
  StreamScene scene;

  explicit Fixture(desktop::ModelInfo info, std::uint32_t opacity = ps2f::kOne) {
    auto q = std::make_shared<desktop::QrsFile>();
    q->name = "str0100";
    // Entry 1 is the one that gets a name. A part whose material_id is 1 finds its texture name
    // here, and that name is the key into the scene's offset_pairs.
    q->index.objects.resize(3);
    q->index.objects[1].name = "TEX_wall";
    q->models[kModel] = std::move(info);
    StreamFile f;
    f.name = {'s', 't', 'r', '0', '1', '0', '0'};
    f.qrs = q;
    files.push_back(std::move(f));
    SceneObject o;
    o.model = ObjectRef{0, kModel};
    // The value 3 shows the object; the hidden-pose case lowers it to 1 and expects no item.
    o.draw_flags = 3;
    o.own_opacity = o.opacity = opacity;
    o.local = Mat4::from_translation({fbits(10), fbits(20), fbits(-300), ps2f::kOne});
    scene.objects.push_back(o);
    scene.group_members = {{0}};
    scene.layer_lists = {{7, {0}}};
    scene.view_rect = {0, 0, 0x44000000, 0x43C00000, 0x43800000, 0x43400000, ps2f::kOne, ps2f::kOne};
    scene.far_distance = fbits(1000);
  }
};

// Writes the compared fields of one item in a fixed order, so a single string comparison covers
// them all. It dereferences blend and alpha_test without a check, so it may only be given items
// that carry both.
std::string dump(const gs::ModelDraw& d) {
  std::string out = fmt::format("{} m{}", d.file, d.model);
  for (const auto& p : d.parts)
    out += fmt::format(" [{} {:.4f} a{} {} uv{:02x},{:02x}]", p.object, p.alpha_scale, p.alpha,
                       p.wrap == gs::Wrap::Clamp ? "clamp" : "repeat", p.uv_offset[0], p.uv_offset[1]);
  // These are the GS blend selectors, meaning (a - b) * c + d, with 0 for source, 1 for
  // destination and 2 for zero in a and b. So 0,1,0,1 is the ordinary mix by source alpha, 0,2,0,1
  // adds the source, and 2,0,0,1 subtracts it.
  out += fmt::format(" blend {},{},{},{},{}", d.blend->a, d.blend->b, d.blend->c, d.blend->d, d.blend->fix);
  out += fmt::format(" test {},{}", d.alpha_test->first, d.alpha_test->second);
  // Fog is written only when it is on, so an expected text without the word also asserts that the
  // item has none.
  if (d.fog_curve.flag != 0)
    out += fmt::format(" fog {}..{} {},{},{}", d.fog_curve.min, d.fog_curve.max, d.fog_colour[0], d.fog_colour[1],
                       d.fog_colour[2]);
  out += d.light ? " lit" : " unlit";
  out += fmt::format(" nodes {} far {}", d.nodes.size(), d.far_limit);
  return out;
}

// The frame's model items in drawing order, each as its text.
std::vector<std::string> drawn(Fixture& f) {
  desktop::Layers layers;
  draw_scene(layers, f.files, f.scene);
  std::vector<std::string> out;
  // Items of other kinds are skipped, so an empty result means that no model was drawn, not that
  // the frame is empty.
  for (const auto& item : layers.take_frame())
    if (const auto* m = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) out.push_back(dump(**m));
  return out;
}

// Alpha bytes are scaled and cut, not rounded: 128 x 0.99 = 126.72 gives a126, and 128 x 0.5 gives
// a64. In the three-part case the opaque part 0 comes out before the translucent part 2, and part
// 1 is dropped because 0.005 is under 1/128, about 0.0078. For a whole object the limit is
// inclusive: 0x3C000000 is the float 1/128 exactly, and nothing is drawn.
TEST(DrawScene, ModelsBecomeItemsWithTheirOpacityBlendFogAndLight) {
  constexpr std::uint16_t unlit = model::flag::kNoNormals;
  struct Case {
    const char* name;
    desktop::ModelInfo info;
    std::uint32_t opacity;
    // A plain function pointer, so the lambdas in the table cannot capture; they may use constants
    // such as kModel.
    void (*scene)(StreamScene&);
    std::vector<std::string> want;
  } kCases[] = {
      {"an opaque part of an opaque model is one opaque item, tested", {{part(1.0f)}, {}, unlit, 0}, ps2f::kOne,
       [](StreamScene&) {}, {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 0,1,0,1,0 test 1,5 unlit nodes 0 far 1000"}},
      {"a model at 0.99 is translucent, its alpha byte times 0.99", {{part(1.0f)}, {}, unlit, 0}, fbits(0.99f),
       [](StreamScene&) {}, {"str0100 m5 [0 0.9900 a126 repeat uv00,00] blend 0,1,0,1,0 test 1,5 unlit nodes 0 far 1000"}},
      {"an override replaces the pose's opacity", {{part(1.0f)}, {}, unlit, 0}, ps2f::kOne,
       [](StreamScene& s) { s.opacity_overrides[0] = fbits(0.5f); },
       {"str0100 m5 [0 0.5000 a64 repeat uv00,00] blend 0,1,0,1,0 test 1,5 unlit nodes 0 far 1000"}},
      {"parts run from the last; one below 1/128 is left out, one flagged 8 is translucent",
       {{part(1.0f), part(0.005f), part(1.0f, 64, 0x18)}, {}, unlit, 0}, ps2f::kOne, [](StreamScene&) {},
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 0,1,0,1,0 test 1,5 unlit nodes 0 far 1000",
        "str0100 m5 [2 1.0000 a64 clamp uv00,00] blend 0,1,0,1,0 test 1,5 unlit nodes 0 far 1000"}},
      {"blend byte 1 adds and turns the test off", {{part(1.0f)}, {}, unlit, 1}, ps2f::kOne, [](StreamScene&) {},
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 0,2,0,1,0 test 1,0 unlit nodes 0 far 1000"}},
      {"blend byte 2 subtracts", {{part(1.0f)}, {}, unlit, 2}, ps2f::kOne, [](StreamScene&) {},
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 2,0,0,1,0 test 1,0 unlit nodes 0 far 1000"}},
      {"blend byte 3 is source plus destination", {{part(1.0f)}, {}, unlit, 3}, ps2f::kOne, [](StreamScene&) {},
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 1,2,0,0,0 test 1,0 unlit nodes 0 far 1000"}},
      {"the second model set turns the test off", {{part(1.0f)}, {}, unlit, 0}, ps2f::kOne,
       [](StreamScene& s) { s.second_models.insert({0, kModel}); },
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 0,1,0,1,0 test 1,0 unlit nodes 0 far 1000"}},
      {"fog with low above high is drawn with the two swapped", {{part(1.0f)}, {}, unlit, 0}, ps2f::kOne,
       [](StreamScene& s) { s.fog = {true, fbits(2), fbits(1), fbits(900), fbits(100), {10, 20, 30}}; },
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 0,1,0,1,0 test 1,5 fog 100..900 10,20,30 unlit nodes 0 far "
        "1000"}},
      {"a fog-exempt object has no fog", {{part(1.0f)}, {}, unlit, 0}, ps2f::kOne,
       [](StreamScene& s) {
         // The limits are already in order here, so this fog would print as 100..900 if the
         // exemption did not remove it.
         s.fog = {true, fbits(2), fbits(1), fbits(100), fbits(900), {10, 20, 30}};
         s.fog_exempt.insert(0);
       },
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 0,1,0,1,0 test 1,5 unlit nodes 0 far 1000"}},
      {"a model with normals is lit", {{part(1.0f)}, {}, 0, 0}, ps2f::kOne, [](StreamScene&) {},
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 0,1,0,1,0 test 1,5 lit nodes 0 far 1000"}},
      {"a skinned model carries one matrix per group member", {{part(1.0f)}, {}, unlit | model::flag::kSkinned, 0},
       ps2f::kOne, [](StreamScene& s) { s.group_members = {{0, std::nullopt, 0}}; },
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 0,1,0,1,0 test 1,5 unlit nodes 3 far 1000"}},
      {"the far value is the scene's", {{part(1.0f)}, {}, unlit, 0}, ps2f::kOne,
       [](StreamScene& s) { s.far_distance = fbits(3000); },
       {"str0100 m5 [0 1.0000 a128 repeat uv00,00] blend 0,1,0,1,0 test 1,5 unlit nodes 0 far 3000"}},
      {"an object at 1/128 is not drawn", {{part(1.0f)}, {}, unlit, 0}, 0x3C000000u, [](StreamScene&) {}, {}},
      {"an object whose pose hides it is not drawn", {{part(1.0f)}, {}, unlit, 0}, ps2f::kOne,
       [](StreamScene& s) { s.objects[0].draw_flags = 1; }, {}},
      {"a model the file lacks draws nothing", {{part(1.0f)}, {}, unlit, 0}, ps2f::kOne,
       [](StreamScene& s) { s.objects[0].model = ObjectRef{0, kModel + 1}; }, {}},
  };
  for (auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Every case gets a fresh fixture, since its scene function changes the scene and must not
    // affect the next case.
    Fixture f(c.info, c.opacity);
    c.scene(f.scene);
    EXPECT_EQ(drawn(f), c.want);
  }
}

// The expected offset is (place - material word) >> 4, kept to its low byte, for u and v apart.
// With u, 0x1230 - 0x30 = 0x1200, shifted to 0x120, leaves 0x20; with v, 0x4560 - 0x60 = 0x4500
// leaves 0x50. Behind the origin, 0x10 - 0x30 = -0x20 shifts to -2, which wraps to 0xfe.
TEST(DrawScene, ATexturedPartMovesByTheSceneOffsetOfItsTextureName) {
  desktop::MeshMaterial m = part(1.0f);
  m.mesh_kind = 1;
  m.material_id = 1;  // "TEX_wall"
  m.material_word = 0x00600030;  // u 0x30, v 0x60
  struct Case {
    const char* name;
    std::int32_t kind;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> place;
    std::string uv;
  } kCases[] = {
      {"the differences shifted by 4, u low and v high", 1, std::pair<std::uint16_t, std::uint16_t>{0x1230, 0x4560},
       "uv20,50"},
      {"a place behind the origin wraps", 1, std::pair<std::uint16_t, std::uint16_t>{0x0010, 0x0040}, "uvfe,fe"},
      {"no place for the name leaves it", 1, std::nullopt, "uv00,00"},
      {"an untextured part is never moved", 0, std::pair<std::uint16_t, std::uint16_t>{0x1230, 0x4560}, "uv00,00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    desktop::MeshMaterial mm = m;
    mm.mesh_kind = c.kind;
    Fixture f({{mm}, {}, model::flag::kNoNormals, 0});
    // The entry is added only when the case has a place; a name missing from the map must leave
    // the offset at zero.
    if (c.place) f.scene.offset_pairs["TEX_wall"] = *c.place;
    const auto items = drawn(f);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].find(c.uv), std::string::npos) << items[0];
  }
}

// Both models are translucent through their part's 0.5, although the objects themselves are fully
// opaque. They differ in x as well as in z, so the x of the drawn matrix tells which object came
// out first.
TEST(DrawScene, TranslucentModelsSortFarthestFirstAndTheViewIsTheScenes) {
  Fixture f({{part(0.5f)}, {}, model::flag::kNoNormals, 0});
  // A copy rather than a reference, because the push_back below may move the vector's storage.
  SceneObject near = f.scene.objects[0];
  near.local = Mat4::from_translation({0, 0, fbits(-100), ps2f::kOne});
  near.model = ObjectRef{0, kModel};
  f.scene.objects.push_back(near);
  f.scene.group_members = {{0, 1}};
  // The nearer object is listed first, against the expected order, so drawing in plain list order
  // would fail the test.
  f.scene.layer_lists = {{7, {1, 0}}};
  f.scene.camera.fov = 60.0f;
  desktop::Layers layers;
  draw_scene(layers, f.files, f.scene);
  EXPECT_EQ(layers.view.matrix, scene_view(f.scene).matrix);
  std::vector<float> xs;
  for (const auto& item : layers.take_frame())
    if (const auto* m = std::get_if<std::unique_ptr<gs::ModelDraw>>(&item)) xs.push_back((*m)->matrix[12]);
  ASSERT_EQ(xs.size(), 2u);
  // Depth-sorted items come out lowest depth (farthest) first, whatever the list order.
  const auto view = scene_view(f.scene);
  // The last row of a world matrix is its translation, held as float bit patterns, so each word is
  // cast back to a float before the view measures its depth.
  const auto depth_of = [&](std::size_t i) {
    const auto row = f.scene.world_matrix(i).rows[3];
    return view.depth(std::array<float, 3>{std::bit_cast<float>(row.x), std::bit_cast<float>(row.y),
                                           std::bit_cast<float>(row.z)});
  };
  // With equal depths neither object would be the farther one and the expectation below would mean
  // nothing.
  ASSERT_NE(depth_of(0), depth_of(1));
  const std::size_t first = depth_of(0) < depth_of(1) ? 0 : 1;
  EXPECT_EQ(xs[0], view.transform(f.scene.world_matrix(first))[12]);
}

// The model has no kNoNormals flag, so draw_scene gives its item a light set. That set must equal,
// value for value, what shade_point returns for the same world matrix.
TEST(DrawScene, ShadePointMatchesTheLightOfALitModel) {
  Fixture f({{part(1.0f)}, {}, 0, 0});
  SceneLight l;
  l.light = light::Light::directional(Mat4::identity(), {fbits(1), fbits(0.5f), 0, 0}, fbits(1));
  l.light.switch_byte = 0xFF;
  f.scene.lights = {l};
  f.scene.ambient = {fbits(0.25f), fbits(0.25f), fbits(0.25f)};
  desktop::Layers layers;
  draw_scene(layers, f.files, f.scene);
  // The frame is kept in a variable because d below refers to a model that its first item owns.
  const auto items = layers.take_frame();
  ASSERT_EQ(items.size(), 1u);
  const auto& d = *std::get<std::unique_ptr<gs::ModelDraw>>(items[0]);
  ASSERT_TRUE(d.light);
  const gs::LightSet want = shade_point(f.scene, f.scene.world_matrix(0));
  EXPECT_EQ(*d.light, want);
  // The colours start at index 9 with three values a slot, so slot 0 begins at 9 and slot 2 at 9 +
  // 3 x 2 = 15. The ambient follows the three slots at 18.
  EXPECT_EQ(want[18], 0.25f) << "the ambient is the scene's, not doubled";
  EXPECT_NE(want[15], 0.0f) << "the one light takes slot 2, the first filled";
  EXPECT_EQ(want[9], 0.0f) << "slot 0 stays dark";
}

}  // namespace
}  // namespace tovel::stream

namespace tovel::stream {
namespace {

// Only a run of p at the very end is dropped, and the rest must equal the effect name exactly. So
// "str0580epp" becomes "str0580e" and matches, while a leading p or a trailing x stays and fails.
// An empty name matches nothing here.
TEST(DrawPieces, AFileNamesItsEffectFileOnceItsTrailingPsAreOff) {
  struct Case {
    std::string_view name;
    bool matches;
  } kCases[] = {{"str0580e", true}, {"str0580ep", true}, {"str0580epp", true}, {"str0580", false},
                {"str0580ex", false}, {"pstr0580e", false}, {"", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(piece_file_matches(Bytes(c.name.begin(), c.name.end()), "str0580e"), c.matches);
  }
}

}  // namespace
}  // namespace tovel::stream
