// Posed models and draw entries on a file built in code: nodes mapped to their model
// objects, the posed node list with extra ids, skin palettes and each entry kind.
#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "body_recording.h"
#include "tovel/desktop/sprite.h"
#include "tovel/world/chara/posed_model.h"
#include "tovel/world/systems/draw.h"
#include "tovel/world/systems/items.h"

namespace tovel::chara {
namespace {

using ps2f::Mat4;
using test::AnimBuilder;
using test::QrsBuilder;

std::uint32_t mbits(float v) { return std::bit_cast<std::uint32_t>(v); }
Mat4 pm_moved(float x, float y, float z) { return Mat4::from_translation({mbits(x), mbits(y), mbits(z), ps2f::kOne}); }

// Four animated nodes: "a" drawn (casting a shadow), "b" with no model, "c" lit under
// "a" with a step track, and "d", an alias of "a", drawn as "a" again.
struct Model {
  // The pose refers to its clip by index, so it is only meaningful together with this file.
  desktop::QrsFileRef file;
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  Pose pose;
};

// Object ids follow the order of the `object` calls, with "_" taking 0 and the clip 1, so "OBJ_a"
// is 2. Tests rely on this when they write 2 in a skin list before the file exists; adding a name
// before "OBJ_a" would shift it. `a_flags` go to the model of "a", and a skin list is written only
// if `a_skin` has ids.
Model posed_file(std::uint16_t a_flags = 0, std::initializer_list<std::int32_t> a_skin = {}) {
  QrsBuilder q("pm");
  q.object("_");
  Model m;
  const std::int32_t clip = q.object("ANM_m");
  m.a = q.object("OBJ_a");
  m.b = q.object("OBJ_b");
  m.c = q.object("OBJ_c");
  m.d = q.object("OBJ_d");
  const std::int32_t skin = q.object("CMP_skin");
  test::object_chunk(q, m.a, 0, test::square_model(q, "MSH_a", a_flags));
  // Model flag 1 is what makes "c" the lit object in the draw tests.
  test::object_chunk(q, m.c, m.a, test::square_model(q, "MSH_c", 1));
  test::alias_chunk(q, m.d, m.a);
  if (a_skin.size() != 0) test::clump_chunk(q, skin, a_skin);
  test::QrsModelPart solid;
  solid.positions = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
  // The shadow solid is a closed tetrahedron: each edge belongs to two triangles that run along it
  // in opposite directions.
  solid.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  q.shadow(m.a, q.model({"SHD_a", 4096.0f, 0x8, 0, 0, {solid}}));
  AnimBuilder anim(clip, 4);
  anim.frame(0).pair_track(m.c, {{5, 6}});
  test::at(anim, m.a, {10, 0, 0});
  test::at(anim, m.b, {0, 20, 0});
  // This position is relative to "a", so "c" ends up at (10, 0, 30).
  test::at(anim, m.c, {0, 0, 30});
  test::at(anim, m.d, {1, 1, 1});
  q.anim(anim);
  m.file = test::parse_qrs(q, "pm");
  m.pose = *Pose::make(*m.file, "ANM_m");
  return m;
}

// Records the world matrix of each shading request and answers with a default result. Because the
// optional is filled, the part counts as lit, whatever the lighting values are.
class CountingShade final : public ShadeCallback {
 public:
  std::vector<Mat4> calls;
  std::optional<LightingResult> shade(const Mat4& world) override {
    calls.push_back(world);
    return LightingResult{};
  }
};

// Lists the object ids in drawing order and keeps repeats, so an alias shows up as a second "a".
std::vector<std::int32_t> drawn_objects(std::span<const test::DrawnPart> parts) {
  std::vector<std::int32_t> out;
  for (const test::DrawnPart& p : parts) out.push_back(p.object);
  return out;
}

// The ids are a = 2, b = 3, c = 4 and d = 5, yet "d" sorts as 2 because the object it poses
// decides its place. Read as unsigned, -5 is 4294967291 and comes after 99. "b" is listed under
// its own id although it has no model.
TEST(PoseDrawList, AddsTheExtraIdsAndOrdersByUnsignedObjectId) {
  const Model m = posed_file();
  const std::int32_t extra[] = {-5, 99};
  const std::vector<PosedNode> list = systems::pose_draw_list(*m.file, m.pose, Mat4::identity(), extra);
  std::vector<std::pair<std::int32_t, std::int32_t>> ids;
  for (const PosedNode& n : list) ids.emplace_back(n.node, n.object);
  // "d" poses object "a" and keeps its place after "a"; -5 is the largest unsigned id.
  EXPECT_EQ(ids, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                     {m.a, m.a}, {m.d, m.a}, {m.b, m.b}, {m.c, m.c}, {99, 99}, {-5, -5}}));
  EXPECT_EQ(list[2].matrix, pm_moved(0, 20, 0));
  EXPECT_EQ(list[3].matrix, pm_moved(10, 0, 30));  // under "a"
  // An extra id that the clip does not animate takes the root matrix, here the identity.
  EXPECT_EQ(list[4].matrix, Mat4::identity());
}

TEST(DrawPosedModel, DrawsEachNodeAsItsModelObject) {
  const Model m = posed_file();
  test::RecordingTarget target;
  CountingShade shade;
  // Ties the record {42} to object "c"; the checks below expect it on that part and on no other.
  const SpecialPart special{m.c, {42}};
  PosedModelInputs in;
  in.layer = 7;
  // The inputs hold plain pointers to the file, pose, shade and special part, so these locals have
  // to outlive the draw calls.
  in.file = m.file.get();
  in.pose = &m.pose;
  in.root = Mat4::identity();
  in.alpha = mbits(0.5f);
  in.shade = &shade;
  in.special = &special;
  draw_posed_model(target, in);
  // "b" has no model object and is skipped; the nodes after it still draw.
  EXPECT_EQ(drawn_objects(target.parts), (std::vector<std::int32_t>{m.a, m.a, m.c}));
  // The second part is "d", drawn with the model of "a" but at its own position.
  EXPECT_EQ(target.parts[1].matrix, pm_moved(1, 1, 1));
  for (const test::DrawnPart& p : target.parts) {
    EXPECT_EQ(p.alpha, mbits(0.5f));
    EXPECT_EQ(p.layer, 7);
    EXPECT_EQ(p.palette, 0u);
  }
  // Only the lit object is shaded, and only it gets the track and the record.
  ASSERT_EQ(shade.calls.size(), 1u);
  EXPECT_EQ(shade.calls[0], pm_moved(10, 0, 30));
  EXPECT_TRUE(target.parts[2].lit);
  EXPECT_FALSE(target.parts[0].lit);
  EXPECT_EQ(target.parts[2].tracks, (std::vector<std::uint64_t>{6ull << 32 | 5}));
  EXPECT_TRUE(target.parts[0].tracks.empty());
  EXPECT_EQ(target.parts[2].record, (std::vector<std::uint64_t>{42}));
  EXPECT_TRUE(target.parts[0].record.empty());
  // Without a callback nothing is lit; an override replaces the pose's offsets.
  const TextureOffsets table{{1, 2}, {3, 4}};
  in.shade = nullptr;
  in.node_table = &table;
  // The target still holds the parts of the first draw, which were lit, so they are removed before
  // the second one is checked.
  target.parts.clear();
  draw_posed_model(target, in);
  for (const test::DrawnPart& p : target.parts) {
    EXPECT_FALSE(p.lit);
    // The recorder keeps the number of offsets, which is 2 for the two entries of the override
    // table.
    EXPECT_EQ(p.offsets, 2u);
  }
}

// A palette has one matrix per id in the skin list, in list order. It is empty when the model
// lacks flag 2 or the object is in no skin list. Id 77 is not in the file, so its slot holds the
// root matrix and the ids after it would keep their places.
TEST(ObjectSkinPalette, HoldsTheRootForIdsThePoseLeavesOut) {
  const Mat4 root = pm_moved(0, 0, 5);
  struct Case {
    const char* name;
    std::uint16_t flags;
    std::initializer_list<std::int32_t> skin;
    std::size_t size;
  } cases[] = {
      {"skinned", 2, {2 /* OBJ_a */, 77}, 2},
      {"not skinned", 0, {2, 77}, 0},
      {"in no skin list", 4, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Model m = posed_file(c.flags, c.skin);
    const auto record = static_cast<std::int32_t>(m.file->object_by_id(m.a).first);
    const std::vector<Mat4> palette = object_skin_palette(*m.file, m.pose, root, m.a, record);
    ASSERT_EQ(palette.size(), c.size);
    // An empty palette has no matrices to look at, so the checks by index are left to the skinned
    // case.
    if (c.size == 0) continue;
    // The evaluation keys by object, so "d", the later node posing "a", gives its matrix.
    EXPECT_EQ(palette[0], Mat4::mul(root, pm_moved(1, 1, 1)));
    EXPECT_EQ(palette[1], root);
  }
}

// Values are found by node id: 4 gives its single value, and 5, which has no track, gives an empty
// list and not an error.
TEST(NodeTrackValues, CopiesTheNodesTrack) {
  const std::vector<TrackValues> tracks{{3, {1, 2}}, {4, {9}}};
  const auto file = desktop::QrsFile::empty();
  EXPECT_EQ(node_track_values(*file, tracks, 4), (std::vector<std::uint64_t>{9}));
  EXPECT_TRUE(node_track_values(*file, tracks, 5).empty());
}

TEST(DrawEntry, DrawsEachKind) {
  const Model m = posed_file();
  const std::uint32_t objects[] = {std::uint32_t(m.a), std::uint32_t(m.c)};
  systems::ModelItem statics;
  statics.layer = 3;
  statics.file = m.file;
  // The item holds a span over `objects`, not its own list, so the array has to live as long as
  // the entries copied from `statics`.
  statics.objects = std::span<const std::uint32_t>(objects);
  statics.matrix = pm_moved(4, 0, 0);
  statics.alpha = mbits(0.25f);
  systems::PiecesItem placed;
  placed.file = m.file;
  // The objects are placed in the reverse of their id order, which shows that a placed list is
  // drawn as given and not sorted.
  placed.objects = {{m.c, pm_moved(0, 1, 0)}, {m.a, pm_moved(0, 2, 0)}};
  placed.values = {1, 2, 3};
  placed.special = SpecialPart{m.a, {8}};
  systems::PosedModelItem posed;
  posed.file = m.file;
  posed.pose = m.pose;
  systems::EffectItem effect;
  effect.effect.name = "EFF_x";
  struct Case {
    const char* name;
    std::vector<systems::DrawEntry> entries;
    // A list end stops everything behind it. In the last case the first effect and the static
    // objects go through, while the second effect, after the end, leaves the request count at 1.
    std::vector<std::int32_t> drawn;
    std::size_t requests;
  } cases[] = {
      {"a list ending first", {systems::ListEnd{}, statics}, {}, 0},
      {"an effect request", {effect}, {}, 1},
      {"static objects", {statics}, {m.a, m.c}, 0},
      {"placed objects", {placed}, {m.c, m.a}, 0},
      {"a posed model", {posed}, {m.a, m.a, m.c}, 0},
      {"entries up to the end", {effect, statics, systems::ListEnd{}, effect}, {m.a, m.c}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingTarget target;
    // Effects do not reach the target. They are collected here for the caller, which is why the
    // effect case draws no part and yields one request.
    std::vector<systems::EffectDraw> requests;
    systems::draw_entries(target, Mat4::identity(), c.entries, requests);
    EXPECT_EQ(drawn_objects(target.parts), c.drawn);
    EXPECT_EQ(requests.size(), c.requests);
  }
  test::RecordingTarget target;
  std::vector<systems::EffectDraw> requests;
  systems::draw_entry(target, Mat4::identity(), statics, requests);
  EXPECT_EQ(target.parts[0].matrix, pm_moved(4, 0, 0));
  EXPECT_EQ(target.parts[0].alpha, mbits(0.25f));
  EXPECT_EQ(target.parts[0].layer, 3);
  target.parts.clear();
  systems::draw_entry(target, Mat4::identity(), placed, requests);
  // The recorder keeps the number of values, 3 for {1, 2, 3}. The special part names "a", so only
  // the second part drawn carries its record.
  EXPECT_EQ(target.parts[0].values, 3u);
  EXPECT_TRUE(target.parts[0].record.empty());
  EXPECT_EQ(target.parts[1].record, (std::vector<std::uint64_t>{8}));
  EXPECT_EQ(target.parts[1].matrix, pm_moved(0, 2, 0));
}

// This entry draws in the clip's node order, a, c, then the alias, whereas a posed model is sorted
// by object id and gives a, a, c. Flag 2 with the list {2, 77} gives "a" a palette of two
// matrices; "c" has none.
TEST(DrawEntry, SkinnedEntryCastsItsShadowsWithItsLevelAndValue) {
  const Model m = posed_file(2, {2, 77});
  systems::WaterItem entry;
  entry.file = m.file;
  entry.pose = m.pose;
  entry.shadow_value = 9;
  entry.shadow_level = 64;
  test::RecordingTarget target;
  std::vector<systems::EffectDraw> requests;
  for (const std::uint8_t shadow_switch : {0, 1}) {
    SCOPED_TRACE(int(shadow_switch));
    entry.shadow_switch = shadow_switch;
    // Starts each round with an empty recorder, so shadows cannot carry over from one switch value
    // to the next.
    target = {};
    systems::draw_entry(target, Mat4::identity(), entry, requests);
    // "b" has no object record; "a" and its alias take the skin palette.
    EXPECT_EQ(drawn_objects(target.parts), (std::vector<std::int32_t>{m.a, m.c, m.a}));
    EXPECT_EQ(target.parts[0].palette, 2u);
    EXPECT_EQ(target.parts[1].palette, 0u);
    if (shadow_switch == 0) {
      EXPECT_TRUE(target.cast.empty());
      continue;
    }
    ASSERT_EQ(target.cast.size(), 2u);  // "a" and its alias
    EXPECT_EQ(target.cast[0].level, 64);
    EXPECT_EQ(target.cast[0].style, 1);
    EXPECT_EQ(target.cast[0].value, 9u);
    // The alias casts a shadow of its own, placed by its own matrix and not by that of "a".
    EXPECT_EQ(target.cast[1].matrix, pm_moved(1, 1, 1));
    EXPECT_EQ(target.shadow_style, 0);
    EXPECT_EQ(target.shadow_level, 64);
  }
}

TEST(DrawEntry, SpriteEntriesHandTheirCellsToTheTargetOnce) {
  // The sprites stay empty because the test only compares their addresses.
  const auto smoke = std::make_shared<desktop::Sprite>();
  const auto other = std::make_shared<desktop::Sprite>();
  const std::vector<SpriteCell> cells = {{10, 20, 0}, {40, 20, 3}};
  // The entry shares ownership of the sprite but only views the cells, so `cells` must outlive
  // each entry made here.
  const auto entry = [](std::shared_ptr<desktop::Sprite> sprite, std::span<const SpriteCell> of) {
    systems::SpriteItem item;
    item.sprite = std::move(sprite);
    item.cells = of;
    return systems::DrawEntry{std::move(item)};
  };
  const std::span<const SpriteCell> one(cells.data(), 1);
  struct Case {
    const char* name;
    std::vector<systems::DrawEntry> entries;
    std::vector<const desktop::Sprite*> drawn;
    std::vector<std::size_t> counts;
  } cases[] = {
      {"a texture and cells", {entry(smoke, cells)}, {smoke.get()}, {2}},
      {"no texture", {entry(nullptr, cells)}, {}, {}},
      {"no cells", {entry(smoke, {})}, {}, {}},
      {"after the end of the list", {systems::ListEnd{}, entry(smoke, cells)}, {}, {}},
      {"two entries", {entry(smoke, cells), entry(other, one)}, {smoke.get(), other.get()}, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingTarget target;
    std::vector<systems::EffectDraw> requests;
    systems::draw_entries(target, Mat4::identity(), c.entries, requests);
    // Stops on a wrong count, since the loop below indexes the recorded sprites by position.
    ASSERT_EQ(target.sprites.size(), c.drawn.size());
    for (std::size_t i = 0; i < c.drawn.size(); ++i) {
      EXPECT_EQ(target.sprites[i].sprite, c.drawn[i]);
      EXPECT_EQ(target.sprites[i].cells.size(), c.counts[i]);
    }
    EXPECT_TRUE(target.parts.empty());
    EXPECT_TRUE(requests.empty());
  }
  test::RecordingTarget target;
  std::vector<systems::EffectDraw> requests;
  systems::draw_entry(target, Mat4::identity(), entry(smoke, cells), requests);
  ASSERT_EQ(target.sprites.size(), 1u);
  EXPECT_EQ(target.sprites[0].cells, cells) << "the cells in their order with their pens";
}

}  // namespace
}  // namespace tovel::chara
