// Placed hit meshes and drawable parts of dungeon objects, on maps and files built in code.
#include "tovel/world/dungeon/hits.h"

#include <gtest/gtest.h>

#include <bit>

#include "body_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/dungeon/models.h"

namespace tovel::dungeon {
namespace {

using ps2f::Mat4;

// from_translation takes raw bit patterns, so the float goes through bit_cast. Each test matrix
// differs only in its x, which lets a comparison tell which source a placement came from.
Mat4 moved(float x) { return Mat4::from_translation({std::bit_cast<std::uint32_t>(x), 0, 0, ps2f::kOne}); }

// Parts 20 and 21 each hold three templates (second ids 0, 1, 2); object 9 lists both,
// object 8 only part 22, which has none.
ModelFile maps() {
  // Part 22 is listed for object 8 but has no entry in hits, so a lookup must cope with a listed
  // part that the other map lacks.
  ModelFile m;
  m.parts[9] = {20, 21};
  m.parts[8] = {22};
  for (std::uint32_t part : {20u, 21u})
    for (std::int32_t n = 0; n < 3; ++n) m.hits[part].push_back(hit::HitMesh::make({}, std::int32_t(part), n));
  return m;
}

// Six nodes, the sixth of object 9.
area::PosedObject posed(std::size_t matrices) {
  // Node i's own matrix moves by i and the entry in matrices by 50 + i, so 5 and 55 tell the two
  // sources apart for node 5. Passing fewer than six matrices leaves the last nodes without an
  // entry.
  area::PosedObject p;
  for (std::uint32_t i = 0; i < 6; ++i) p.nodes.push_back({Mat4::identity(), moved(float(i)), 100 + i, i == 5 ? 9u : 1u});
  for (std::size_t i = 0; i < matrices; ++i) p.matrices.push_back(moved(50.0f + float(i)));
  return p;
}

// The key packs the owner from bit 20 up, the node from bit 4 and the ordinal in the low four
// bits. Owner 2, node 5, ordinal 1 gives 2097152 + 80 + 1 = 2097233.
TEST(DungeonHits, MeshesOfANodeAreTaggedByOwnerNodeAndOrdinal) {
  AreaModels models;
  models.model = maps();
  const auto placed = place_hit_meshes(models, posed(6), 5, 2);
  ASSERT_EQ(placed.size(), 6u);
  for (std::size_t k = 0; k < placed.size(); ++k) {
    SCOPED_TRACE(k);
    // Six meshes come out as part 20's three, then part 21's three: k = 4 is part 21 with ordinal
    // 1. Keys therefore repeat between the parts of one node, and only first_id separates them.
    const std::int32_t n = std::int32_t(k % 3);
    EXPECT_EQ(placed[k].key, (2 << 20) | (5 << 4) | n) << "the ordinal restarts for each part";
    EXPECT_EQ(placed[k].first_id, k < 3 ? 20 : 21);
    EXPECT_EQ(placed[k].placed, 1u);
    EXPECT_EQ(placed[k].placement, moved(55.0f));
    EXPECT_EQ(placed[k].inverse, Mat4::inverse_rigid(moved(55.0f)));
    EXPECT_EQ(placed[k].tris, models.model.hits.at(placed[k].first_id == 20 ? 20 : 21)[std::size_t(n)].tris)
        << "the triangles are shared";
  }
  // With five matrices, index 5 has no entry, so the placement falls back to the node's own
  // matrix, which moves by 5 and not 55.
  EXPECT_EQ(place_hit_meshes(models, posed(5), 5, 2).front().placement, moved(5.0f)) << "past the matrices: the node's own";
  EXPECT_TRUE(place_hit_meshes(models, posed(6), 6, 2).empty()) << "a node index equal to the count";
  // Node 4 belongs to object 1, which has no part list in the maps.
  EXPECT_TRUE(place_hit_meshes(models, posed(6), 4, 2).empty()) << "an object without parts";
}

// What counts is whether stage_model holds a value, not whether its maps have entries. Once it is
// set, even to an empty ModelFile, a stage object no longer falls back to the main maps.
TEST(DungeonHits, TheStageMapsServeStageObjectsOnlyWhereThereAreSome) {
  AreaModels models;
  models.model = maps();
  area::PosedObject p = posed(6);
  p.from_stage = 1;
  EXPECT_EQ(place_hit_meshes(models, p, 5, 1).size(), 6u) << "no stage model: the main maps";
  models.stage_model = ModelFile{};
  EXPECT_TRUE(place_hit_meshes(models, p, 5, 1).empty()) << "the stage maps are empty";
}

// Here the index picks an object id from the list instead of a posed node, and the caller supplies
// the matrix. Index 1 is object 9, so placed[4] is part 21's second template, with key 3145728 +
// 16 + 1 = 3145745.
TEST(DungeonHits, ObjectsByListPlaceWithTheGivenMatrix) {
  AreaModels models;
  models.model = maps();
  const std::vector<std::uint32_t> ids{8, 9};
  const auto placed = place_node_hit_meshes(models, ids, 1, moved(7.0f), 3);
  ASSERT_EQ(placed.size(), 6u);
  EXPECT_EQ(placed[4].key, (3 << 20) | (1 << 4) | 1);
  EXPECT_EQ(placed[4].placement, moved(7.0f));
  EXPECT_TRUE(place_node_hit_meshes(models, ids, 0, moved(7.0f), 3).empty()) << "a part without templates";
  EXPECT_TRUE(place_node_hit_meshes(models, ids, 2, moved(7.0f), 3).empty()) << "past the list";
}

TEST(DungeonHits, DrawablePartsCollapseAdjacentRepeatsAndSkipUndrawnOnes) {
  // A later file version keeps the model flags' high byte, where "not drawn" lives.
  test::QrsBuilder q("t", 0x100);
  q.object("_");
  std::vector<std::int32_t> parts;
  // Parts 0 and 1 are plain, part 2 has both high bits and part 3 only 0x200. The last pair shows
  // that 0x200 by itself does not stop a part from being drawn.
  const std::uint16_t kFlags[] = {0, 0, 0x600, 0x200};
  for (int k = 0; k < 4; ++k) {
    parts.push_back(q.object("OBJ_part" + std::to_string(k)));
    test::object_chunk(q, parts.back(), 0, test::square_model(q, "MSH_" + std::to_string(k), kFlags[k]));
  }
  // This object gets no object chunk, so it has a valid id but nothing to draw.
  const std::int32_t bare = q.object("OBJ_bare");
  AreaModels models;
  models.model.file = test::parse_qrs(q);
  auto u = [](std::int32_t v) { return std::uint32_t(v); };
  models.model.parts[7] = {u(parts[0])};
  models.model.parts[9] = {u(parts[1])};
  models.model.parts[5] = {u(parts[2]), u(parts[3]), u(bare)};
  const Mat4 m = moved(3.0f);
  using List = std::vector<std::pair<std::int32_t, Mat4>>;
  // The second 7 is dropped because it follows a 7, while the 7 after 9 is kept: only neighbours
  // collapse. Id 4 has no part list and adds nothing.
  const std::vector<std::uint32_t> repeats{7, 7, 9, 7, 4};
  EXPECT_EQ(collect_model_objects(models, repeats, m), (List{{parts[0], m}, {parts[1], m}, {parts[0], m}}));
  const std::vector<std::uint32_t> flagged{5};
  EXPECT_EQ(collect_model_objects(models, flagged, m), (List{{parts[3], m}}))
      << "flags 0x600 drop a part, 0x200 alone keeps it, no record drops it";
}

}  // namespace
}  // namespace tovel::dungeon
