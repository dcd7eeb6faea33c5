// Shadow volumes on the CPU: silhouettes, caps, batches, the memory model and clipping,
// and the conversion into the renderer's triangles.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "shadow_meshes.h"
#include "tovel/desktop/vu1.h"

namespace tovel::desktop {
namespace {

using testing::cube_mesh;
using testing::flat_transform;
using testing::kFrontValue;
using testing::tetrahedron_mesh;
using testing::triangle_mesh;

using testing::float_bits;

template <class T>
std::vector<const T*> records(const vu1::VolumeBatch& v) {
  std::vector<const T*> out;
  for (const auto& r : v)
    if (const auto* x = std::get_if<T>(&r)) out.push_back(x);
  return out;
}

std::size_t quads(const vu1::VolumeBatch& v) {
  std::size_t n = 0;
  for (const auto* s : records<vu1::SideBatch>(v)) n += s->quads.size();
  return n;
}

TEST(ShadowVolume, SidesRunOnlyAlongTheOutlineBetweenLitAndUnlitFaces) {
  const std::int16_t u = 4096;
  struct Case {
    const char* name;
    ShadowMesh mesh;
    std::size_t quads;
    std::int32_t top_z;  // the Z word every side's first two vertices lie at
  } cases[] = {
      {"a cube: the four edges round its top", cube_mesh(0, u), 4, 16 * (65536 + 4096)},
      {"a tetrahedron: the three edges of its slanted face", tetrahedron_mesh(u), 3, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = flat_transform();
    const auto v = vu1::shadow_volume(c.mesh, t);
    EXPECT_EQ(quads(v), c.quads);
    for (const auto* s : records<vu1::SideBatch>(v))
      for (const auto& q : s->quads) {
        if (c.top_z >= 0) {
          EXPECT_EQ(std::int32_t(q.vertices[0][2]), c.top_z);
          EXPECT_EQ(std::int32_t(q.vertices[1][2]), c.top_z);
        }
        // The far ends lie the extrusion's ten units lower.
        EXPECT_EQ(std::int32_t(q.vertices[0][2]) - std::int32_t(q.vertices[2][2]), 16 * 4096 * 10);
        EXPECT_EQ(q.vertices[2][3], vu1::kDraws);
      }
    // Closed and wholly inside the guard box: nothing to clip.
    EXPECT_TRUE(records<vu1::ClippedPolygon>(v).empty());
  }
}

TEST(ShadowVolume, AnOpenEdgeIsASilhouetteExactlyWhenItsFaceLooksTowardTheLight) {
  struct Case {
    const char* name;
    float light_z;
    std::size_t quads;
    std::size_t moved_caps;
  } cases[] = {
      {"lit from above: all three open edges", -1.0f, 3, 0},
      {"lit from below: the face looks away, no side", 1.0f, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = flat_transform();
    t.light_direction = {0, 0, float_bits(c.light_z), 0};
    const auto v = vu1::shadow_volume(triangle_mesh(4096), t);
    EXPECT_EQ(quads(v), c.quads);
    const auto caps = records<vu1::CapBatch>(v);
    ASSERT_EQ(caps.size(), 1u);
    ASSERT_EQ(caps[0]->triangles.size(), 1u);
    const bool moved = caps[0]->triangles[0].vertices[0][2] != std::uint32_t(16 * 65536);
    EXPECT_EQ(moved ? 1u : 0u, c.moved_caps);
  }
}

TEST(ShadowVolume, FacingIsTheSignOfTheDotProductWhateverThePlanesScale) {
  const ps2f::Vec4 down{0, 0, float_bits(-1.0f), 0};
  struct Case {
    std::array<std::int32_t, 3> plane;
    std::uint32_t want;
  } cases[] = {{{0, 0, 1}, 0x80}, {{0, 0, 1 << 26}, 0x80}, {{0, 0, -5}, 0}, {{3, 0, 0}, 0}, {{-3, 0, 0}, 0},
               {{0, 7, 1}, 0x80}};
  for (const auto& c : cases)
    EXPECT_EQ(vu1::facing(down, c.plane), c.want) << c.plane[0] << " " << c.plane[1] << " " << c.plane[2];
}

TEST(ShadowVolume, AVertexPastTheGuardBoxKeepsTheQuadFromDrawingAndClipsIt) {
  // k = 2048 puts the triangle's (1, 0) corner at X 4096, a quarter past the guard box.
  const auto t = flat_transform(2048.0f);
  const auto v = vu1::shadow_volume(triangle_mesh(4096), t);
  const auto sides = records<vu1::SideBatch>(v);
  ASSERT_EQ(sides.size(), 1u);
  std::size_t outside = 0;
  for (const auto& q : sides[0]->quads) {
    bool past = false;
    for (const auto& vx : q.vertices) past = past || vx[0] == 16u * 4096;
    if (!past) continue;
    ++outside;
    for (const auto& vx : q.vertices) EXPECT_EQ(vx[3], vu1::kNoKick);
    std::vector<gs::ShadowTriangle> tris;
    vu1::append_triangles({vu1::SideBatch{{q}}}, t, kFrontValue, tris);
    EXPECT_TRUE(tris.empty());
  }
  EXPECT_EQ(outside, 2u);  // both edges that meet at that corner
  // The cap and both quads were handed on, each clipped into the target's rectangle
  // (1920 to 2176 around the centre); the edge from (1, 0) to (0, 1) runs wholly
  // outside it and leaves nothing.
  const auto clipped = records<vu1::ClippedPolygon>(v);
  EXPECT_EQ(clipped.size(), 2u);
  EXPECT_EQ(records<vu1::RegisterHeader>(v).size(), 3u);
  for (const auto* p : clipped) {
    EXPECT_GE(p->vertices.size(), 3u);
    for (const auto& vx : p->vertices) {
      EXPECT_LE(std::int32_t(vx[0]), 16 * 2176 + 1);
      EXPECT_GE(std::int32_t(vx[0]), 16 * 1920 - 1);
    }
  }
}

ShadowMesh open_edges(std::size_t faces, std::size_t edges) {
  ShadowMesh m;
  m.positions = {{0, 0, 0}, {4096, 0, 0}, {0, 4096, 0}};
  m.planes = {{0, 0, 1}};
  for (std::size_t i = 0; i < faces; ++i) m.faces.push_back({{0, 1, 2}, 0});
  for (std::size_t i = 0; i < edges; ++i) m.edges.push_back({0, 0, 0, 1, 0});
  return m;
}

TEST(ShadowVolume, CapsAndEdgesGoInBatchesOfAtMostTwentyFour) {
  struct Case {
    std::size_t faces, edges;
    std::vector<std::size_t> caps, sides;
  } cases[] = {
      {1, 25, {1}, {24, 1}},
      {30, 3, {24, 6}, {3}},
      {48, 48, {24, 24}, {24, 24}},
      {0, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.faces) + " faces, " + std::to_string(c.edges) + " edges");
    const auto v = vu1::shadow_volume(open_edges(c.faces, c.edges), flat_transform());
    std::vector<std::size_t> caps, sides;
    for (const auto* b : records<vu1::CapBatch>(v)) caps.push_back(b->triangles.size());
    for (const auto* b : records<vu1::SideBatch>(v)) sides.push_back(b->quads.size());
    EXPECT_EQ(caps, c.caps);
    EXPECT_EQ(sides, c.sides);
  }
}

TEST(ShadowVolume, NeighbourCodesNameTheCarryTableTheFacingListOrNoNeighbour) {
  // An unlit face (light from below); whether its edge is a silhouette depends only on
  // what its neighbour address reads.
  struct Case {
    const char* name;
    std::uint16_t kind, code;
    bool clipped_cap;  // a cap outside the guard box first: the split writes w = 1.0 at 493
    std::size_t quads;
  } cases[] = {
      {"kind 0, code 36: address 493 of the carry table, still 0", 0, 36, false, 0},
      {"kind 0, code 36 after a clip wrote 493", 0, 36, true, 1},
      {"kind 0, code 0: address 529 of the carry table", 0, 0, false, 0},
      {"kind 0, code 37: address 492, no neighbour even after a clip", 0, 37, true, 0},
      {"kind 1, code 1: facing entry 1, a lit face", 1, 1, false, 1},
      {"kind 1, code 0: facing entry 0, its own", 1, 0, false, 0},
      {"kind 1, code 9: past the facing list", 1, 9, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShadowMesh m;
    m.positions = {{0, 0, 0}, {4096, 0, 0}, {0, 4096, 0}, {4096, 4096, 0}};
    m.planes = {{0, 0, 1}, {0, 0, -1}};  // lit from below, plane 1 looks toward the light
    if (c.clipped_cap) {
      m.positions.push_back({32767, 0, 0});  // far outside the target
      m.faces.push_back({{0, 4, 2}, 1});
    }
    m.edges.push_back({c.kind, c.code, 0, 1, 0});
    auto t = flat_transform(512.0f);
    t.light_direction = {0, 0, float_bits(1.0f), 0};
    EXPECT_EQ(quads(vu1::shadow_volume(m, t)), c.quads);
  }
}

TEST(ShadowVolume, MemoryModelReadsAndWritesOnlyItsOwnAddresses) {
  vu1::VuMemory mem({0x80, 0});
  struct Case {
    std::int64_t address;
    bool kept;
  } cases[] = {{400, false}, {492, false}, {493, true}, {529, true}, {530, true}, {531, true}, {532, false}};
  for (const auto& c : cases) {
    mem.write(c.address, 0x1234);
    EXPECT_EQ(mem.read(c.address), c.kept ? 0x1234u : 0u) << c.address;
  }
}

vu1::Vertex vx(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t kick) {
  return {0x7800 + x, 0x7800 + y, z, kick};
}

TEST(ShadowVolume, ConversionKeepsTheDrawingPrimitivesAndMarksTheFrontOnes) {
  const auto t = flat_transform();
  const RegisterPair front{0x80000001u, kFrontValue}, back{0x80000001u, 0x22};
  vu1::VolumeBatch v;
  v.emplace_back(vu1::CapBatch{{{front, {vx(0, 0, 5, 0), vx(16, 0, 5, 0), vx(0, 16, 5, vu1::kDraws)}},
                                {back, {vx(0, 0, 5, 0), vx(16, 0, 5, 0), vx(0, 16, 5, vu1::kNoKick)}}}});
  v.emplace_back(vu1::SideBatch{{{{vx(1, 1, 1, vu1::kNoKick), vx(2, 2, 2, vu1::kNoKick), vx(3, 3, 3, vu1::kDraws),
                                   vx(4, 4, 4, vu1::kNoKick)},
                                  back}}});
  v.emplace_back(vu1::RegisterHeader{front});
  v.emplace_back(vu1::ClippedPolygon{{vx(10, 0, 0, vu1::kNoKick), vx(11, 0, 0, vu1::kNoKick),
                                      vx(12, 0, 0, vu1::kDraws), vx(13, 0, 0, vu1::kNoKick), vx(14, 0, 0, vu1::kDraws)},
                                     front});
  v.emplace_back(vu1::ClippedPolygon{{vx(20, 0, 0, vu1::kNoKick), vx(21, 0, 0, vu1::kDraws)}, front});
  std::vector<gs::ShadowTriangle> out;
  vu1::append_triangles(v, t, kFrontValue, out);
  struct Want {
    std::array<std::int32_t, 6> xy;
    std::uint32_t z0;
    std::uint8_t front;
  } want[] = {
      {{0, 0, 16, 0, 0, 16}, 5, 1},      // the drawing cap
      {{1, 1, 2, 2, 3, 3}, 1, 0},        // (a, b, c) of the quad; (b, c, d) does not draw
      {{10, 0, 11, 0, 12, 0}, 0, 1},     // the fan's first triangle
      {{10, 0, 13, 0, 14, 0}, 0, 1},     // its third; the second ends at a vertex that does not draw
  };
  ASSERT_EQ(out.size(), std::size(want));
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i].xy, want[i].xy);
    EXPECT_EQ(out[i].z[0], want[i].z0);
    EXPECT_EQ(out[i].front, want[i].front);
  }
}

TEST(ShadowVolume, AVertexPastTheVertexListDropsItsPrimitive) {
  ShadowMesh m = open_edges(2, 2);
  m.faces[1].vertices = {0, 1, 9};
  m.edges[1].second = 9;
  const auto v = vu1::shadow_volume(m, flat_transform());
  EXPECT_EQ(records<vu1::CapBatch>(v)[0]->triangles.size(), 1u);
  EXPECT_EQ(quads(v), 1u);
}

// A mesh of random corners, planes, faces and edges, some of whose indices point past
// their lists or into the carry table.
ShadowMesh random_mesh(std::mt19937& rng) {
  ShadowMesh m;
  const std::uint32_t nv = 1 + rng() % 60, np = 1 + rng() % 50;
  for (std::uint32_t i = 0; i < nv; ++i)
    m.positions.push_back({std::int16_t(int(rng() % 24577) - 12288), std::int16_t(int(rng() % 24577) - 12288),
                           std::int16_t(int(rng() % 8193) - 4096)});
  for (std::uint32_t i = 0; i < np; ++i)
    m.planes.push_back({int(rng() % 8193) - 4096, int(rng() % 8193) - 4096, int(rng() % 8193) - 4096});
  auto vertex = [&] { return std::uint32_t(rng() % 40 ? rng() % nv : nv + rng() % 3); };
  for (std::uint32_t i = rng() % 80; i > 0; --i)
    m.faces.push_back({{vertex(), vertex(), vertex()}, std::uint16_t(rng() % (np + 2))});
  for (std::uint32_t i = rng() % 120; i > 0; --i) {
    const auto shared = std::uint16_t(rng() % 3 ? 1 : rng() % 3);
    const auto other = std::uint16_t(shared == 1 ? rng() % (np + 2) : rng() % 48);
    m.edges.push_back({shared, other, vertex(), vertex(), std::uint16_t(rng() % (np + 2))});
  }
  return m;
}

// The frame's path goes straight to the renderer's triangles; they are the ones the
// records give, clipped polygons included, appended after what the list held.
TEST(ShadowVolume, TrianglesWithoutTheRecordsAreTheRecordsTriangles) {
  std::mt19937 rng(4444);
  std::vector<gs::ShadowTriangle> direct, via_records;
  for (int draw = 0; draw < 200; ++draw) {
    const ShadowMesh m = random_mesh(rng);
    // Wide scales take corners past the guard box, so polygons are clipped.
    ShadowTransform t = flat_transform(float(1 + rng() % 4000) / 4.0f, float(rng() % 20));
    t.light_direction = {float_bits(float(int(rng() % 201) - 100)), float_bits(float(int(rng() % 201) - 100)),
                         float_bits(float(int(rng() % 201) - 100)), 0};
    if (draw % 3 == 0) t.pair_b.value = kFrontValue;
    vu1::append_volume_triangles(m, t, kFrontValue, direct);
    vu1::append_triangles(vu1::shadow_volume(m, t), t, kFrontValue, via_records);
    ASSERT_EQ(direct.size(), via_records.size()) << draw;
    for (std::size_t i = 0; i < direct.size(); ++i) {
      ASSERT_EQ(direct[i].xy, via_records[i].xy) << draw << " " << i;
      ASSERT_EQ(direct[i].z, via_records[i].z) << draw << " " << i;
      ASSERT_EQ(direct[i].front, via_records[i].front) << draw << " " << i;
    }
  }
}

}  // namespace
}  // namespace tovel::desktop
