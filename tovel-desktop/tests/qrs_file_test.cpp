// The shared QRS file: its animation names, model lookups, mesh materials, bounds and
// shadow meshes, on files built in code.
#include <gtest/gtest.h>

#include <bit>

#include "archive_builder.h"
#include "qrs_builder.h"
#include "tovel/data/qrs_texture.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::desktop {
namespace {

using test::QrsBuilder;
using test::words;

// Chunks are built from 32-bit words, so a float goes in as its bit pattern.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// An object chunk: id, parent, model, second model.
void object_chunk(QrsBuilder& q, std::int32_t id, std::int32_t model, std::int32_t second = 0) {
  // The parent is 0 here for every object, and ids are cast because the words are unsigned.
  q.chunk(0x0100, words({std::uint32_t(id), 0, std::uint32_t(model), std::uint32_t(second)}));
}

test::QrsModelPart square(std::uint32_t kind, std::uint32_t material, std::int16_t side = 100) {
  test::QrsModelPart p;
  p.a = kind, p.b = material;
  // The fourth corner is pulled back to z = -side, which gives the bounds a depth: for side 100
  // they run from (0, 0, -100) to (100, 100, 0).
  p.positions = {{0, 0, 0}, {side, 0, 0}, {0, side, 0}, {side, side, std::int16_t(-side)}};
  p.normals = {{0, 0, 127, 1}, {0, 0, 127, 1}, {0, 0, 127, 0}, {0, 0, 127, 0}};
  p.colours.assign(4, {0x80, 0x80, 0x80, 0x80});
  p.uvs.assign(4, 0);
  return p;
}

QrsFileRef parsed(const QrsBuilder& q) {
  auto f = QrsFile::parse("t", q.build());
  if (!f) ADD_FAILURE() << f.error().display();
  // A parse error is reported as a test failure, and the empty file lets the caller go on without
  // a null reference.
  return f ? *f : QrsFile::empty();
}

TEST(QrsFile, AnimationNames) {
  QrsBuilder q;
  const std::int32_t first = q.object("ANM_first");  // name index 0 is no name
  const std::int32_t walk = q.object("ANM_walk");
  const std::int32_t run = q.object("ANM_run");
  q.anim(test::AnimBuilder(walk, 10));
  q.anim(test::AnimBuilder(run, 4));
  q.anim(test::AnimBuilder(walk, 6));  // the later of a name wins
  q.anim(test::AnimBuilder(first, 2));
  q.anim(test::AnimBuilder(99, 2));    // past the table
  const auto f = parsed(q);
  ASSERT_EQ(first, 0);
  ASSERT_EQ(f->anims.size(), 5u);
  const struct {
    const char* name;
    // The place in anims, in the order the chunks were added: walk is at 0 and 2, and the later
    // one is found. Names must match in case, and an animation with name index 0 can't be found by
    // name.
    std::optional<std::size_t> at;
  } cases[] = {{"ANM_walk", 2}, {"ANM_run", 1}, {"anm_walk", std::nullopt}, {"", std::nullopt}, {"ANM_first", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f->find(c.name), c.at);
  }
  // All five animations are kept, but only walk and run are named: index 0 and index 99 give no
  // entry, and the two walks share one.
  EXPECT_EQ(f->anim_by_name.size(), 2u);
}

TEST(QrsFile, ObjectsAndModels) {
  QrsBuilder q;
  const std::int32_t body = q.object("OBJ_body");
  const std::int32_t shade = q.object("OBJ_shade");
  const std::int32_t bare = q.object("OBJ_bare");
  const std::int32_t tex = q.indexed8("stone", 0, 0, {0, 0, 0, 0}, {{1, 2, 3, 0x80}}).first;
  const std::int32_t mat = q.object("MAT_stone");
  q.chunk(0x0200, words({std::uint32_t(mat), std::uint32_t(tex), bits(0.5f), 0x00020001}));
  // The first mesh uses the stone material made above. The second names material 7, for which
  // there is no material chunk, so it shows the default values.
  const std::int32_t m_body = q.model({"MDL_body", 4096.0f, 0, 0, 0, {square(1, std::uint32_t(mat)), square(0, 7)}});
  const std::int32_t m_shade = q.model({"MDL_shade", 4096.0f, 0x8, 0, 0, {}});
  const std::int32_t m_bare = q.model({"MDL_bare", 4096.0f, 0, 0, 0, {}});
  object_chunk(q, body, m_body);
  object_chunk(q, shade, m_shade);
  object_chunk(q, bare, m_bare);
  const auto f = parsed(q);

  const struct {
    const char* name;
    std::int32_t id;
    std::uint32_t model;
    // The model id is returned even when there is no info for it, so a caller must check the
    // pointer. An unknown object gives its own id back as the model: 77 for 77.
    bool info;
  } cases[] = {{"a textured body", body, std::uint32_t(m_body), true},
               {"a shadow model", shade, std::uint32_t(m_shade), false},
               {"a model without meshes", bare, std::uint32_t(m_bare), false},
               {"no such object", 77, 77, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [model, info] = f->object_by_id(c.id);
    EXPECT_EQ(model, c.model);
    EXPECT_EQ(info != nullptr, c.info);
  }
  // A file without objects differs from one with an unknown id: it gives model 0, not the id asked
  // for.
  EXPECT_EQ(QrsFile::empty()->object_by_id(3), (std::pair<std::uint32_t, const ModelInfo*>{0, nullptr}));

  const ModelInfo& info = f->models.at(m_body);
  ASSERT_EQ(info.materials.size(), 2u);
  EXPECT_EQ(info.materials[0].mesh_kind, 1);
  EXPECT_EQ(info.materials[0].material_id, mat);
  EXPECT_EQ(info.materials[0].material_value, 0.5f);
  EXPECT_EQ(info.materials[0].material_word, 0x00020001);
  EXPECT_EQ(info.materials[1], (MeshMaterial{0, 7, 1.0f, 0, 0, 0}));
  EXPECT_EQ(info.bounds.flag, 1u);
  // The bounds are held as the bits of floats: points[0] is the smallest corner, points[1] the
  // largest, both with 1 as the fourth value.
  EXPECT_EQ(info.bounds.points[0], (ps2f::Vec4{bits(0), bits(0), bits(-100), bits(1)}));
  EXPECT_EQ(info.bounds.points[1], (ps2f::Vec4{bits(100), bits(100), bits(0), bits(1)}));
  EXPECT_EQ(f->first_model.at(body), m_body);
  // A shadow model has an entry here even when it has no mesh, so finding the entry does not mean
  // that its mesh can be used.
  EXPECT_TRUE(f->shadow_meshes.contains(m_shade));
  EXPECT_EQ(f->shadow_meshes.at(m_shade).mesh, nullptr);  // no mesh to build from
  EXPECT_EQ(f->shadow_meshes.at(m_shade).scale, 4096.0f);
  EXPECT_FALSE(f->shadow_meshes.contains(m_body));
  EXPECT_EQ(f->object_index("OBJ_bare"), bare);
}

TEST(QrsFile, TheTextureBytesOfAMaterial) {
  QrsBuilder q;
  const std::int32_t tex = q.texture({.stem = "t", .psm = 0x13, .levels = {{0, 0, 0, 0}}, .palette = {{0, 0, 0, 0x80}}}).first;
  const std::int32_t mat = q.object("MAT_t");
  q.chunk(0x0200, words({std::uint32_t(mat), std::uint32_t(tex), 0, 0}));
  const std::int32_t m = q.model({"MDL_t", 4096.0f, 0, 0, 0, {square(1, std::uint32_t(mat))}});
  const auto f = parsed(q);
  const auto textures = qrs::read_textures(f->index);
  ASSERT_TRUE(textures && !textures->textures.empty());
  // The expected bytes come from the texture reader rather than from constants: byte a is the top
  // byte of the format word and byte b the lowest.
  const std::uint32_t format = textures->textures[0].format;
  const MeshMaterial& got = f->models.at(m).materials.at(0);
  EXPECT_EQ(got.texture_byte_a, std::uint8_t(format >> 24));
  EXPECT_EQ(got.texture_byte_b, std::uint8_t(format));
  // A value of 0 that the chunk states is kept; the 1.0 default is for a material that has no
  // chunk.
  EXPECT_EQ(got.material_value, 0.0f);
}

TEST(QrsFile, FirstModelKeepsTheSmallerIdAsUnsigned) {
  QrsBuilder q;
  const std::int32_t owner = q.object("OBJ_owner");
  q.model({"MDL_a", 4096.0f, 0, 0, 0, {}});
  // As signed numbers 0xFFFFFFF0 is -16 and would be the smaller; as unsigned ones 5 is.
  object_chunk(q, owner, 5, std::int32_t(0xFFFFFFF0));
  const auto f = parsed(q);
  EXPECT_EQ(f->first_model.at(owner), 5);
}

TEST(QrsFile, AShadowModelKeepsItsSilhouette) {
  QrsBuilder q;
  test::QrsModelPart solid;
  solid.positions = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
  // A closed tetrahedron: every edge belongs to two faces, which run along it in opposite
  // directions.
  solid.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  const std::int32_t m = q.model({"MDL_s", 2048.0f, 0x8, 0, 0, {solid}});
  const auto f = parsed(q);
  ASSERT_TRUE(f->shadow_meshes.contains(m));
  ASSERT_NE(f->shadow_meshes.at(m).mesh, nullptr);
  EXPECT_EQ(f->shadow_meshes.at(m).mesh->positions.size(), 4u);
  EXPECT_EQ(f->shadow_meshes.at(m).scale, 2048.0f);
}

TEST(QrsFile, ShadowObjectParams) {
  ModelInfo info;
  info.bounds.flag = 1;
  info.bounds.points[1] = {1, 2, 3, 4};
  info.materials.push_back({});
  // Each copy differs from info in one thing, so a refusal can come from nothing else.
  ModelInfo without_bounds = info;
  without_bounds.bounds.flag = 0;
  ModelInfo without_meshes = info;
  without_meshes.materials.clear();
  const struct {
    const char* name;
    const ModelInfo* info;
    // The bits of a float. The limit is strict: 0x3C000000 is 2^-7, exactly 1/128, and is refused,
    // while the next float up is accepted. 0x007FFFFF has a zero exponent and is refused as well.
    std::uint32_t s;
    bool found;
  } cases[] = {{"exactly 1/128", &info, 0x3C000000, false}, {"just above", &info, 0x3C000001, true},
               {"zero", &info, 0, false},                 {"negative", &info, 0xBF800000, false},
               {"zero exponent", &info, 0x007FFFFF, false}, {"one", &info, bits(1.0f), true},
               {"no bounds", &without_bounds, bits(1.0f), false}, {"no meshes", &without_meshes, bits(1.0f), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = shadow_object_params(*c.info, c.s);
    EXPECT_EQ(got.has_value(), c.found);
    if (got) {
      // The result is the largest corner, points[1], unchanged by the scale.
      EXPECT_EQ(*got, (ps2f::Vec4{1, 2, 3, 4}));
    }
  }
}

TEST(QrsFile, LoadsFromTheArchiveOrGivesTheFirstError) {
  QrsBuilder good("xddesk01");
  auto archive = Archive::open(test::ArchiveBuilder()
                                   .add("xddesk01.qrs", good.build())
                                   .add("broken.qrs", std::vector<std::uint8_t>{'N', 'O', 'P', 'E', 0, 0, 0, 0})
                                   .build());
  ASSERT_TRUE(archive);
  auto f = QrsFile::load(**archive, "xddesk01");
  ASSERT_TRUE(f) << f.error().display();
  EXPECT_EQ((*f)->name, "xddesk01");
  auto missing = QrsFile::load(**archive, "nothere");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
  auto broken = QrsFile::load(**archive, "broken");
  ASSERT_FALSE(broken);
  // The load passes the index reader's error on as it is: reading the same eight bytes directly
  // gives an equal one.
  EXPECT_EQ(broken.error(), qrs::QrsIndex::read({'N', 'O', 'P', 'E', 0, 0, 0, 0}).error());
}

}  // namespace
}  // namespace tovel::desktop
