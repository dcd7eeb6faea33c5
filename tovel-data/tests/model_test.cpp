// Model chunks read from files the test-side writer builds, and what is computed from them.
#include <gtest/gtest.h>

#include <bit>

#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/model.h"
#include "tovel/data/ps2f.h"

namespace tovel::model {
namespace {

using test::bits;
using test::QrsBuilder;
using test::QrsModelPart;
using test::QrsModelSpec;

// The bits of 1.0f. Results are compared as bit patterns, which tells -0.0 from 0.0 where a float
// comparison would not.
constexpr std::uint32_t kOne = 0x3F800000;

// A failure to read the index and a failure to read the models come back the same way, so callers
// check a single result.
DataResult<std::vector<Model>> models_of(const QrsBuilder& q) {
  auto index = qrs::QrsIndex::read(q.build());
  if (!index) return std::unexpected(index.error());
  return read_models(*index);
}

// On failure this records the error and returns an empty list, so callers must assert the size
// before they index into it.
std::vector<Model> read_ok(const QrsBuilder& q) {
  auto m = models_of(q);
  if (!m) ADD_FAILURE() << m.error().display();
  return m ? std::move(*m) : std::vector<Model>{};
}

// Makes one vertex for each strip byte, with values that follow from its index: vertex 4 is at {4,
// -4, 8} with uv 0x400. A block read from the wrong offset therefore gives wrong numbers.
QrsModelPart rigid(std::vector<std::uint8_t> strip) {
  QrsModelPart p;
  p.a = 0xA, p.b = 0xB;
  for (std::size_t i = 0; i < strip.size(); ++i) {
    const auto v = std::int16_t(i);
    p.positions.push_back({v, std::int16_t(-v), std::int16_t(2 * v)});
    // The strip byte travels as the fourth component of the normal, so a part without normals has
    // no strip either.
    p.normals.push_back({1, 2, 3, std::int8_t(strip[i])});
    p.colours.push_back({std::uint8_t(i), 2, 3, 4});
    p.uvs.push_back(0x100 * std::uint32_t(i));
  }
  return p;
}

TEST(ReadModels, RigidPartsByFlagsAndVersion) {
  struct Case {
    const char* name;
    // flags is what the builder writes and read_flags what the reader must report. 0x0140 reads as
    // 0x40 in version 0xFF, where only the low byte counts, and stays 0x0140 in version 0x100. Bit
    // 0x40 drops the normals in both.
    std::uint16_t version, flags, read_flags;
    bool normals, colours, uvs;
  } cases[] = {
      {"all blocks", 0x96, 0, 0, true, true, true},
      {"version 0xFF keeps the low byte", 0xFF, 0x0140, 0x40, false, true, true},
      {"version 0x100 keeps every bit", 0x100, 0x0140, 0x0140, false, true, true},
      {"colours present but skipped", 0x96, 0x1, 0x1, true, false, true},
      {"no colours and no uvs", 0x100, 0x600, 0x600, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QrsBuilder q("m", c.version);
    q.chunk(0x0100, std::vector<std::uint8_t>(12, 0));  // so the model is not at the front
    q.model({"MDL_a", 2048.0f, c.flags, 7, 9, {rigid({1, 1, 0, 0, 0}), rigid({0, 0, 0})}});
    const auto models = read_ok(q);
    ASSERT_EQ(models.size(), 1u);
    const Model& m = models[0];
    EXPECT_EQ(m.flags, c.read_flags);
    EXPECT_EQ(m.scale, bits(2048.0f));
    EXPECT_EQ(m.kept_a, 7);
    EXPECT_EQ(m.kept_b, 9);
    ASSERT_EQ(m.parts.size(), 2u);
    const ModelPart& p = m.parts[0];
    EXPECT_EQ(p.kind, Rigid);
    EXPECT_EQ(p.a, 0xAu);
    EXPECT_EQ(p.b, 0xBu);
    // Five positions of three 16-bit values take 30 bytes, which is not a multiple of four.
    ASSERT_EQ(p.positions.size(), 5u);  // odd: the normals start after padding
    EXPECT_EQ(p.positions[4], (Position{4, -4, 8}));
    EXPECT_EQ(p.normals.size(), c.normals ? 5u : 0u);
    EXPECT_EQ(p.colours.size(), c.colours ? 5u : 0u);
    EXPECT_EQ(p.uvs, c.uvs ? (std::vector<std::uint32_t>{0, 0x100, 0x200, 0x300, 0x400}) : std::vector<std::uint32_t>{});
    if (c.normals) {
      // A vertex with strip byte 0 closes a triangle with the two before it, and one with 1 closes
      // none. For {1, 1, 0, 0, 0} vertices 2, 3 and 4 close one each, and the first two corners
      // change places from one to the next to keep the winding. In the second part the first two
      // bytes are 0 as well, but no triangle can end before vertex 2.
      EXPECT_EQ(p.triangles, (std::vector<Triangle>{{1, 0, 2}, {1, 2, 3}, {3, 2, 4}}));
      EXPECT_EQ(m.parts[1].triangles, (std::vector<Triangle>{{1, 0, 2}}));
    } else {
      EXPECT_TRUE(p.triangles.empty());
      EXPECT_TRUE(p.strip_flags.empty());
    }
    if (c.colours) {
      EXPECT_EQ(p.colours[3], (Colour{3, 2, 3, 4}));
    }
  }
}

TEST(ReadModels, SkinnedParts) {
  QrsModelPart single = rigid({1, 1, 0});
  single.node = 300;
  QrsModelPart weighted;
  // The true flag closes a vertex, so the first two entries form vertex 0, with weights 40 + 23 =
  // 63, and the third alone forms vertex 1 with the full 63. Node 0x1FF needs nine bits, which
  // shows that it is not cut to a byte.
  weighted.entries = {{{1, 2, 3}, 5, 40, false, {1, 1, 1, 0}},
                      {{4, 5, 6}, 0x1FF, 23, true, {2, 2, 2, 1}},
                      {{7, 8, 9}, 2, 63, true, {3, 3, 3, 0}}};
  weighted.uvs = {0x01000100, 0xF000F000};
  // Bit 0x4 makes the model skinned, and it must win in 0xC even though 0x8 on its own means
  // silhouette parts.
  for (std::uint16_t flags : {std::uint16_t(0x4), std::uint16_t(0x6), std::uint16_t(0xC)}) {
    SCOPED_TRACE(flags);
    QrsBuilder q;
    single.a = weighted.a = 0x11;
    q.model({"MDL_s", 4096.0f, flags, 0, 0, {single, weighted}});
    const auto models = read_ok(q);
    ASSERT_EQ(models.size(), 1u);
    const auto& parts = models[0].parts;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].kind, SingleNode);
    EXPECT_EQ(parts[0].node, 300u);
    EXPECT_EQ(parts[0].positions.size(), 3u);
    EXPECT_EQ(parts[0].uvs.size(), 3u);
    EXPECT_EQ(parts[0].triangles, (std::vector<Triangle>{{1, 0, 2}}));
    EXPECT_EQ(parts[0].a.has_value(), (flags & 0x2) != 0);  // only the long header carries A
    EXPECT_TRUE(parts[0].b.has_value());
    const ModelPart& w = parts[1];
    EXPECT_EQ(w.kind, Weighted);
    ASSERT_EQ(w.vertex_groups.size(), 2u);
    EXPECT_EQ(w.vertex_groups[0][1], (WeightedEntry{0x1FF, 4, 5, 6, 23, {2, 2, 2}}));
    EXPECT_EQ(w.vertex_groups[1][0].weight, 63);
    // Vertex 0 takes its strip flag from its closing entry, which holds 1, and not from its first,
    // which holds 0.
    EXPECT_EQ(w.strip_flags, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(w.uvs, (std::vector<std::uint32_t>{0x01000100, 0xF000F000}));
  }
}

TEST(ReadModels, SilhouettePartsAndTheirCounts) {
  QrsModelPart empty;  // no vertices: ends 8 bytes after its start
  QrsModelPart seven;
  seven.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  seven.triangles = {{0, 1, 2}, {2, 1, 0}};
  // Seven indices make two triangles, and the one left over is dropped.
  seven.index_count = 7;
  QrsModelPart negative;
  negative.positions = {{5, 5, 5}};
  negative.index_count = -3;
  QrsBuilder q;
  q.model({"MDL_h", 4096.0f, 0x8, 0, 0, {empty, seven, negative}});
  q.model({"MDL_after", 4096.0f, 0, 0, 0, {rigid({0})}});
  const auto models = read_ok(q);
  ASSERT_EQ(models.size(), 2u);  // the negative count neither moves the walk back nor hides what follows
  const auto& parts = models[0].parts;
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_TRUE(parts[0].positions.empty());
  EXPECT_EQ(parts[1].triangles, (std::vector<Triangle>{{0, 1, 2}, {2, 1, 0}}));
  EXPECT_EQ(parts[2].positions.size(), 1u);
  EXPECT_TRUE(parts[2].triangles.empty());
  // The second model is found only if the sizes of all three parts were added up correctly,
  // including the empty one and the one with the negative count.
  EXPECT_EQ(models[1].offset, models[0].end);
}

// The arguments are the model's offset, the end reached by decoding and the end found by the walk.
// A difference is an error that reports all three.
TEST(ReadModels, DecodedAndWalkedEndsMustAgree) {
  EXPECT_TRUE(check_model_end(0x40, 0x80, 0x80));
  auto bad = check_model_end(0x40, 0x7C, 0x80);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "model at 0x40 decodes to 0x7c, the walk says 0x80");
}

TEST(ModelBounds, ScaledCornersAndCentre) {
  Model m;
  // The factor is scale / 4096, so 8192 doubles the coordinates.
  m.scale = bits(8192.0f);  // s = 2
  m.parts.resize(2);
  // Both parts must count: the largest y, 10, is in the first part and the largest z, 5, in the
  // second.
  m.parts[0].positions = {{-3, 10, 4}, {0, 2, 4}};
  m.parts[1].positions = {{-1, 6, 5}};
  const auto b = model_bounds(m);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->min, (ps2f::Vec4{bits(-6.0f), bits(4.0f), bits(8.0f), kOne}));
  EXPECT_EQ(b->max, (ps2f::Vec4{0, bits(20.0f), bits(10.0f), kOne}));
  // The centre is halved in integers before scaling, and the shift rounds down. For z, (4 + 5) >>
  // 1 is 4, scaled to 8, where halving the scaled corners would give 9.
  EXPECT_EQ(b->centre, (ps2f::Vec4{bits(-4.0f), bits(12.0f), bits(8.0f), kOne}));  // (-3 + 0) >> 1 = -2

  m.flags = flag::kSkinned;
  EXPECT_FALSE(model_bounds(m));
  m.flags = flag::kLongHeader;
  EXPECT_FALSE(model_bounds(m));
  Model tiny;
  // Dividing by 4096 takes 12 off the exponent, which leaves nothing here, so the corners collapse
  // to zero while the fourth component stays one.
  tiny.scale = 0x06000000;  // exponent 12: s is zero
  tiny.parts.resize(1);
  tiny.parts[0].positions = {{5, 5, 5}};
  EXPECT_EQ(model_bounds(tiny)->max, (ps2f::Vec4{0, 0, 0, kOne}));
}

// A silhouette part of the given corners and triangles, each triangle turned to face
// away from the solid's centre (or towards it).
ModelPart solid(std::vector<Position> corners, std::vector<Triangle> triangles, bool outward = true) {
  ModelPart p;
  p.kind = Silhouette;
  // Holds the sum of the corners, not their mean. The test below multiplies the corner by the
  // number of corners instead of dividing, which keeps it exact in integers.
  std::array<std::int64_t, 3> centre{};
  for (const auto& c : corners)
    for (std::size_t k = 0; k < 3; ++k) centre[k] += c[k];
  for (auto& t : triangles) {
    std::array<std::int64_t, 3> u, v;
    for (std::size_t k = 0; k < 3; ++k) {
      u[k] = corners[t[1]][k] - corners[t[0]][k];
      v[k] = corners[t[2]][k] - corners[t[0]][k];
    }
    // The cross product of two sides, which points to the side the triangle faces.
    const std::array<std::int64_t, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    std::int64_t d = 0;
    for (std::size_t k = 0; k < 3; ++k)
      d += n[k] * (std::int64_t(corners.size()) * corners[t[0]][k] - centre[k]);
    // A positive d means the triangle faces away from the centre. Swapping two corners reverses
    // it, so callers may list corners in either order.
    if ((d > 0) != outward) std::swap(t[1], t[2]);
  }
  p.positions = std::move(corners);
  p.triangles = std::move(triangles);
  return p;
}

ModelPart cube(bool outward = true, int skip_face = -1) {
  std::vector<Position> corners;
  // Bits 0, 1 and 2 of the corner number choose the sign on x, y and z, so corner 5 is {100, -100,
  // 100}.
  for (int i = 0; i < 8; ++i)
    corners.push_back({std::int16_t(i & 1 ? 100 : -100), std::int16_t(i & 2 ? 100 : -100), std::int16_t(i & 4 ? 100 : -100)});
  std::vector<Triangle> triangles;
  int face = 0;
  for (int a = 0; a < 3; ++a)
    for (int s = 0; s < 2; ++s, ++face) {
      // Faces are numbered 2 * a + s, so skip_face 2 leaves out the side at y = -100, and the
      // default of -1 leaves out none.
      if (face == skip_face) continue;
      const int b = (a + 1) % 3, c = (a + 2) % 3;
      // Gives the corner on side s of axis a, with i and j choosing along the other two axes. For
      // a = 0 and s = 1 the four corners are 1, 3, 7 and 5, in order around the square, so the two
      // triangles meet along a diagonal.
      auto corner = [&](int i, int j) { return std::uint32_t((s << a) | (i << b) | (j << c)); };
      const std::uint32_t q[4] = {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
      triangles.push_back({q[0], q[1], q[2]});
      triangles.push_back({q[0], q[2], q[3]});
    }
  return solid(corners, triangles, outward);
}

TEST(SilhouetteMesh, ClosedAndOpenSolids) {
  const auto closed = build_silhouette_mesh(cube());
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->planes.size(), 6u);  // the two triangles of a side share a plane
  EXPECT_EQ(closed->faces.size(), 12u);
  // Twelve triangles have 36 sides, which pair up into 18 edges. Six of those are diagonals
  // between triangles in one plane, which leaves 12.
  EXPECT_EQ(closed->edges.size(), 12u);  // the diagonals inside a side are gone
  for (const auto& e : closed->edges) EXPECT_EQ(e.shared, 1);

  const std::vector<Position> tetra{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
  // The face {1, 2, 3} is left out, so its three edges have a triangle on one side only and count
  // as unshared.
  const auto open = build_silhouette_mesh(solid(tetra, {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}}));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->edges.size(), 6u);
  int unshared = 0;
  for (const auto& e : open->edges) unshared += e.shared ? 0 : 1;
  EXPECT_EQ(unshared, 3);

  const auto whole = build_silhouette_mesh(solid(tetra, {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}}));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->planes.size(), 4u);
  for (const auto& e : whole->edges) EXPECT_EQ(e.shared, 1);

  EXPECT_FALSE(build_silhouette_mesh(cube(false)));  // faces turned inwards: every edge opens
  // A missing side does not prevent a mesh, in contrast to the inward cube above.
  EXPECT_TRUE(build_silhouette_mesh(cube(true, 2)));
  ModelPart rigid_part = cube();
  rigid_part.kind = Rigid;
  EXPECT_FALSE(build_silhouette_mesh(rigid_part));
  EXPECT_FALSE(build_silhouette_mesh(ModelPart{.kind = Silhouette}));
}

TEST(ModelVertices, PositionsUvsAndFixedPoint) {
  Model m;
  m.scale = bits(4096.0f);
  EXPECT_EQ(vertex_position(m, {100, -3, 0}), (std::array<std::uint32_t, 3>{bits(100.0f), bits(-3.0f), 0}));
  m.scale = bits(2.0f);
  EXPECT_EQ(vertex_position(m, {2048, 0, 0})[0], kOne);
  m.scale = 0x04000000;  // exponent 8: the factor is zero
  // A zero factor still keeps the sign of the coordinate, so -5 becomes -0.0, whose bits are
  // 0x80000000.
  EXPECT_EQ(vertex_position(m, {2048, -5, 0}), (std::array<std::uint32_t, 3>{0, 0x80000000, 0}));

  // The low half is the first coordinate, in units of 1/256, and the top four bits of a half are
  // ignored. 0x00800FFF gives 4095 / 256 and 128 / 256 = 0.5.
  EXPECT_EQ(unpack_uv(0x01000100), (std::array<float, 2>{1.0f, 1.0f}));
  EXPECT_EQ(unpack_uv(0xF000F000), (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(unpack_uv(0x00800FFF), (std::array<float, 2>{4095.0f / 256, 0.5f}));
  EXPECT_EQ(fixed_point_xyz({4096, -2048, 0}), (std::array<std::uint32_t, 3>{kOne, bits(-0.5f), 0}));
}

// Only the last part receives the positions. With two parts, part 0 stays empty, which the
// skipping test relies on.
Model with_part(float scale, std::vector<Position> positions, std::size_t parts = 1) {
  Model m;
  m.scale = bits(scale);
  m.parts.resize(parts);
  m.parts.back().positions = std::move(positions);
  return m;
}

TEST(Morph, WeightsScalesAndTargets) {
  // The difference is taken in 16 bits, weighted, shifted down and added to the base. From 10
  // towards 7 at 0.5, -3 becomes -1.5, rounds down to -2 and gives 8. From -20000 to 20000 the
  // difference 40000 wraps to -25536, half of which is -12768, giving -32768.
  struct Case {
    const char* name;
    Model base, target;
    // Held as 4096ths in 16 bits, so 8.0 becomes 32768, reads as -32768 and acts as -8. Negative
    // weights do not act alike on the three axes: at -0.5 a difference of 10 gives -5 on x but
    // only -1 on y.
    float weight;
    // The weighted difference wraps but the final sum saturates. At weight 8, 4900 * -8 = -39200
    // wraps to 26336, and adding 100 gives 26436. In the saturating case 32000 + 2 * 767 stops at
    // 32767.
    std::vector<Position> want;
  } cases[] = {
      {"half-way, the shift rounding down", with_part(4096, {{10, 10, 10}}), with_part(4096, {{7, 13, 10}}), 0.5f,
       {{8, 11, 10}}},
      {"a difference that wraps before weighting", with_part(4096, {{-20000, 0, 0}}), with_part(4096, {{20000, 0, 0}}),
       0.5f, {{-32768, 0, 0}}},
      {"weight 8 reads as -32768", with_part(4096, {{0, 100, 0}}), with_part(4096, {{3, 5000, 0}}), 8.0f,
       {{-24, 26436, 0}}},
      {"weight -0.5", with_part(4096, {{0, 0, 0}}), with_part(4096, {{10, 10, -10}}), -0.5f, {{-5, -1, 0}}},
      {"weight -0.0 moves z only", with_part(4096, {{0, 0, 0}}), with_part(4096, {{10, 10, 10}}), -0.0f, {{0, 0, -1}}},
      {"the sum saturates", with_part(4096, {{32000, -32000, 0}}), with_part(4096, {{32767, -32768, 0}}), 2.0f,
       {{32767, -32768, 0}}},
      {"a target of twice the scale", with_part(4096, {{0, 0, 0}}), with_part(8192, {{40, -3, 0}}), 1.0f, {{80, -6, 0}}},
      {"a base scale of zero", with_part(0, {{0, 0, 0}}), with_part(4096, {{40, -5, 0}}), 1.0f, {{-1, 0, 0}}},
      {"a target with fewer vertices", with_part(4096, {{0, 0, 0}, {1, 1, 1}}), with_part(4096, {{4, 4, 4}}), 1.0f,
       {{4, 4, 4}, {1, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A target only points at its model, so the model must outlive the call.
    const MorphTarget t{&c.target, c.weight};
    const auto got = morph_part_vertices(c.base, 0, std::span(&t, 1));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want);
  }
}

TEST(Morph, TargetsWithoutThePartAreSkipped) {
  const Model base = with_part(4096, {{0, 0, 0}}, 2);
  const Model one_part = with_part(4096, {{100, 100, 100}});
  const Model two_parts = with_part(4096, {{8, 8, 8}}, 2);
  const Model no_positions = with_part(4096, {}, 2);
  // Only two_parts has positions in part 1, so the result is half of 8. The other two have full
  // weight, so using either by mistake would show.
  const MorphTarget targets[] = {{&one_part, 1.0f}, {&two_parts, 0.5f}, {&no_positions, 1.0f}};
  EXPECT_EQ(morph_part_vertices(base, 1, targets), (std::vector<Position>{{4, 4, 4}}));
  EXPECT_EQ(morph_part_vertices(base, 1, {}), (std::vector<Position>{{0, 0, 0}}));
  EXPECT_FALSE(morph_part_vertices(base, 2, targets));
  EXPECT_FALSE(morph_part_vertices(base, 0, targets));  // part 0 of the base has no positions
}

}  // namespace
}  // namespace tovel::model
