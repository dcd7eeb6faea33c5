/*
 * Builds small files in memory with QrsBuilder, indexes them and hands the index to HitFile::read,
 * then compares the meshes or the error text with worked-out values. Other tests skip the file and
 * make triangles and meshes directly, to pin down the surface classes, the derived geometry and
 * what a placed copy shares. Floats are held and compared as bit patterns, so a result must match
 * exactly and not just closely. The last test reads the fuzzer's seed files from the source tree,
 * after rewriting them if asked.
 */
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "float_bits.h"
#include "hit_fixtures.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/hit.h"

namespace tovel::hit {
namespace {

using test::bits;

using namespace testing;
// Nine numbers are three corners of x, y, z, and their winding sets the normal. For kUp the edges
// (10,0,0) and (0,10,0) cross to +z, which is up; kDown has the last two corners swapped and faces
// -z.
constexpr Tri kUp{0, 0, 0, 10, 0, 0, 0, 10, 0};
constexpr Tri kUp2{0, 0, 5, 20, 0, 5, 0, 20, 5};
constexpr Tri kVertical{0, 0, 0, 10, 0, 0, 0, 0, 10};
constexpr Tri kDown{0, 0, 0, 0, 10, 0, 10, 0, 0};

// Uses ADD_FAILURE because the fatal ASSERT macros need a void function. After a failure the
// caller carries on with an empty index, and the test is already marked as failed.
qrs::QrsIndex indexed(std::vector<std::uint8_t> bytes) {
  auto index = qrs::QrsIndex::read(std::move(bytes));
  if (!index) ADD_FAILURE() << index.error().display();
  return index ? std::move(*index) : qrs::QrsIndex{};
}

// Gives the offset of the first hit chunk's header, not of its body, which begins 8 bytes later.
std::uint64_t hit_chunk_offset(const qrs::QrsIndex& index) {
  for (const qrs::QrsChunk& c : qrs::scan_chunks(index).chunks)
    if (c.type() == kHitChunk) return c.offset;
  ADD_FAILURE() << "no hit chunk";
  return 0;
}

TEST(HitFile, ReadsTheHitChunksOfAFile) {
  struct Case {
    const char* name;
    std::function<void(test::QrsBuilder&)> build;
    // The length is the number of meshes expected, so {} means no mesh at all while {0} means one
    // mesh without triangles.
    std::vector<std::size_t> triangles;  // per mesh
  };
  // In the seven-vertex case 7 / 3 gives two whole triangles and the next group adds one, hence 3.
  // The chunk with no groups is still given kUp; its trailing 0 is what makes the reader see none.
  const Case kCases[] = {
      {"a file without hit chunks", [](test::QrsBuilder& q) { q.shadow(1, 2); }, {}},
      {"a chunk with no groups gives no mesh", [](test::QrsBuilder& q) { q.hit(1, 2, {{{}, 0, {kUp}}}, 0); }, {}},
      {"groups under three vertices give an empty mesh",
       [](test::QrsBuilder& q) { q.hit(1, 2, {{2u, 0, {}}, {0u, 0, {}}}); }, {0}},
      {"seven vertices read two triangles and skip two records",
       [](test::QrsBuilder& q) { q.hit(1, 2, {{7u, 0, {kUp, kUp2}}, {{}, 0, {kVertical}}}); }, {3}},
      {"each chunk is one mesh", [](test::QrsBuilder& q) { q.hit(1, 2, {{{}, 0, {kUp}}}).hit(3, 4, {{{}, 0, {kDown}}}); },
       {1, 1}},
      {"chunks after the first stream chunk are not read",
       [](test::QrsBuilder& q) { q.hit(1, 2, {{{}, 0, {kUp}}}).chunk(0x0005, test::words({0})).hit(3, 4, {{{}, 0, {kUp}}}); },
       {1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::QrsBuilder q;
    c.build(q);
    const auto meshes = HitFile::read(0, indexed(q.build()));
    ASSERT_TRUE(meshes) << meshes.error();
    // Guards the indexing of c.triangles in the loop below.
    ASSERT_EQ(meshes->size(), c.triangles.size());
    for (std::size_t i = 0; i < meshes->size(); ++i) EXPECT_EQ((*meshes)[i].size(), c.triangles[i]);
  }
}

TEST(HitFile, AMeshKeepsItsIdsBoundsAndTheTrianglesAfterASkippedBlock) {
  test::QrsBuilder q;
  q.hit(-7, 9, {{7u, 0x11, {kUp, kUp2}}, {{}, 0x22, {kVertical}}});
  const auto meshes = HitFile::read(0, indexed(q.build()));
  ASSERT_TRUE(meshes) << meshes.error();
  ASSERT_EQ(meshes->size(), 1u);
  const HitMesh& m = (*meshes)[0];
  EXPECT_EQ(m.first_id, -7);
  EXPECT_EQ(m.second_id, 9);
  // An unplaced mesh uses its first id as key; place_mesh puts a different one in its place.
  EXPECT_EQ(m.key, -7);
  EXPECT_EQ(m.placed, 0u);
  EXPECT_EQ(m.placement, ps2f::Mat4::identity());
  // The union of all three triangles: kUp2 gives 20 in x and y, and kVertical gives 10 in z, above
  // kUp2's height of 5.
  EXPECT_EQ(m.bounds, (Bounds{0, 0, 0, bits(20), bits(20), bits(10)}));
  // The third triangle is the next group's, read after the second block of two records.
  EXPECT_EQ((*m.tris)[2], HitTri::make(std::array{bits(0), bits(0), bits(0), bits(10), bits(0), bits(0), bits(0), bits(0), bits(10)}, 0, 0x22));
  // Copies share the triangles.
  const HitMesh copy = m;
  EXPECT_EQ(copy.tris.get(), m.tris.get());
}

TEST(HitFile, AnEmptyMeshKeepsTheInvertedBounds) {
  test::QrsBuilder q;
  q.hit(1, 2, {{1u, 0, {}}});
  const auto meshes = HitFile::read(0, indexed(q.build()));
  ASSERT_TRUE(meshes);
  ASSERT_EQ(meshes->size(), 1u);
  // With each minimum above its maximum the box contains no point, so an empty mesh can't be
  // mistaken for one with a single point at the origin.
  EXPECT_EQ((*meshes)[0].bounds, empty_bounds());
  EXPECT_EQ((*meshes)[0].bounds.min_x, bits(16777216.0f));
  EXPECT_EQ((*meshes)[0].bounds.max_z, bits(-16777216.0f));
}

TEST(HitFile, ATruncatedChunkNamesTheFieldThatDoesNotFit) {
  // The hit chunk is the file's last, and its size word says it ends where the cut is,
  // so the chunk list still holds it.
  auto body_of = [](const std::vector<std::uint8_t>& full, std::uint64_t chunk, std::size_t keep) {
    // Skips the chunk's 8-byte header and copies the first `keep` bytes of the body; q.chunk then
    // writes a new header for the shorter body.
    return std::vector<std::uint8_t>(full.begin() + static_cast<std::ptrdiff_t>(chunk + 8),
                                     full.begin() + static_cast<std::ptrdiff_t>(chunk + 8 + keep));
  };
  test::QrsBuilder whole;
  whole.hit(1, 2, {{{}, 5, {kUp}}});
  const std::vector<std::uint8_t> full = whole.build();
  const std::uint64_t o = hit_chunk_offset(indexed(full));
  struct Case {
    const char* name;
    std::size_t keep;  // body bytes kept
    // File offset of the first value that is cut off, which is o + 8 + keep in every row. For the
    // first row that is 8 + 16 + 8 + 20 = 52 bytes past o.
    std::uint64_t field;
  };
  const Case kCases[] = {
      {"inside the first triangle", 16 + 8 + 20, o + 24 + 8 + 20},
      {"before the vertex count", 16, o + 24},
      {"before the attribute", 16 + 4, o + 24 + 4},
      {"before the group count", 8, o + 16},
      {"before the second id", 4, o + 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::QrsBuilder q;
    q.chunk(kHitChunk, body_of(full, o, c.keep));
    const qrs::QrsIndex index = indexed(q.build());
    // The expected offsets were worked out from the full file, so they hold only if the cut chunk
    // starts at the same place.
    ASSERT_EQ(hit_chunk_offset(index), o);
    const auto meshes = HitFile::read(0, index);
    ASSERT_FALSE(meshes);
    EXPECT_EQ(meshes.error(), fmt::format("Hit chunk runs past the end at 0x{:x}", c.field));
  }
}

TEST(HitFile, AHugeVertexCountFailsWithoutReservingIt) {
  test::QrsBuilder q;
  // The count claims 4294967295 vertices, or 1431655765 triangles, while the body holds one. The
  // answer must be the ordinary read error, found by running out of data.
  q.hit(1, 2, {{0xFFFFFFFFu, 0, {kUp}}});
  const auto meshes = HitFile::read(0, indexed(q.build()));
  ASSERT_FALSE(meshes);
  EXPECT_TRUE(meshes.error().starts_with("Hit chunk runs past the end at 0x"));
}

// A unit normal in the x-z plane at the given elevation, where 65536 units make a full circle.
// 7168 units are 39.375 degrees.
ps2f::Vec4 normal_at(double units) {
  const double e = units * std::numbers::pi / 32768.0;
  return {bits(static_cast<float>(std::cos(e))), 0, bits(static_cast<float>(std::sin(e))), ps2f::kOne};
}

TEST(HitFile, SurfaceClassesFollowTheNormalsElevation) {
  struct Case {
    const char* name;
    ps2f::Vec4 normal;
    std::uint32_t expected;
  };
  // The angles near a limit lie half a unit off a whole number, so float rounding can't push them
  // over it: 7169.5 truncates to 7169, the first floor unit, and 7168.5 to 7168, still a wall.
  const Case kCases[] = {
      {"straight up", {0, 0, ps2f::kOne, ps2f::kOne}, kFloor},
      {"vertical", {ps2f::kOne, 0, 0, ps2f::kOne}, kWall},
      {"straight down", {0, 0, bits(-1.0f), ps2f::kOne}, kCeiling},
      {"just above the floor's lowest slope", normal_at(7169.5), kFloor},
      {"just below it", normal_at(7168.5), kWall},
      // Negative angles wrap: -8193.5 truncates to -8193, 57343 on the circle.
      {"a ceiling's shallowest overhang", normal_at(-8193.5), kCeiling},
      {"just short of it", normal_at(-8192.5), kWall},
      {"the zero normal of a degenerate triangle", {0, 0, 0, ps2f::kOne}, kWall},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(surface_class(c.normal, 0), c.expected);
    EXPECT_EQ(surface_class(c.normal, 2), c.expected);
  }
  // Floors are strictly between 7168 and 25600, which mirror each other about the vertical (32768
  // - 7168 = 25600). Ceilings are strictly between 40960 and 57344, or 225 and 315 degrees. The
  // limits themselves are walls.
  struct Units {
    std::uint32_t units, expected;
  };
  // The normal's elevation never leaves -90..90 degrees, but the unit ranges are the
  // console's on the whole circle.
  for (const Units& u : {Units{7168, kWall}, {7169, kFloor}, {25599, kFloor}, {25600, kWall}, {40960, kWall},
                         {40961, kCeiling}, {57343, kCeiling}, {57344, kWall}}) {
    SCOPED_TRACE(u.units);
    EXPECT_EQ(surface_class_of_elevation(u.units), u.expected);
  }
}

TEST(HitFile, ATrianglesTopThreeBitsAreAlwaysItsClass) {
  struct Case {
    Tri tri;
    std::int32_t attribute;
    std::uint32_t expected;
  };
  // The incoming top three bits are dropped before the class is put in. For kUp, -1 keeps
  // 0x1FFFFFFF and gains the floor's 0x20000000, giving 0x3FFFFFFF; kDown comes in with the
  // floor's bit set and loses it.
  const Case kCases[] = {
      {kUp, -1, 0x3FFFFFFFu},
      {kVertical, static_cast<std::int32_t>(0xE0000005u), 0x40000005u},
      {kDown, 0x20000001, 0x80000001u},
  };
  for (const Case& c : kCases) {
    std::array<std::uint32_t, 9> v{};
    for (std::size_t i = 0; i < 9; ++i) v[i] = bits(c.tri[i]);
    const HitTri t = HitTri::make(v, 0, static_cast<std::uint32_t>(c.attribute));
    EXPECT_EQ(t.attribute, c.expected);
  }
}

TEST(HitFile, ATriangleCarriesItsPlaneEdgesAndBounds) {
  std::array<std::uint32_t, 9> v{};
  const Tri corners{1, 2, 3, 5, 2, 3, 1, 6, 3};
  for (std::size_t i = 0; i < 9; ++i) v[i] = bits(corners[i]);
  const HitTri t = HitTri::make(v, 0, 0);
  EXPECT_EQ(t.normal, (ps2f::Vec4{0, 0, ps2f::kOne, ps2f::kOne}));
  // The plane is normal · p + d = 0, so a triangle lying at z = 3 and facing up has d = -3.
  EXPECT_EQ(t.d, bits(-3.0f));
  // Edge i is the unit vector from corner i to the next one, wrapping at the end: edge 2 runs from
  // (1,6,3) back to (1,2,3). The lengths before scaling are kept apart, 4, sqrt(32) and 4 here.
  EXPECT_EQ(t.edge[0], (ps2f::Vec4{ps2f::kOne, 0, 0, 0}));
  EXPECT_EQ(t.edge[2], (ps2f::Vec4{0, bits(-1.0f), 0, 0}));
  EXPECT_EQ(t.length, (std::array{bits(4.0f), bits(std::sqrt(32.0f)), bits(4.0f)}));
  EXPECT_EQ(t.min_x, bits(1.0f));
  EXPECT_EQ(t.max_x, bits(5.0f));
  EXPECT_EQ(t.max_y, bits(6.0f));
  EXPECT_EQ(t.min_z, bits(3.0f));
  EXPECT_EQ(t.p[1], (ps2f::Vec4{bits(5.0f), bits(2.0f), bits(3.0f), ps2f::kOne}));
}

TEST(HitFile, APlacedCopySharesTheTrianglesAndTakesTheKey) {
  std::array<std::uint32_t, 9> v{};
  for (std::size_t i = 0; i < 9; ++i) v[i] = bits(kUp[i]);
  const HitMesh mesh = HitMesh::make({HitTri::make(v, 0, 0)}, 5, 6);
  const ps2f::Mat4 m = ps2f::Mat4::from_rotation_translation({bits(100.0f), bits(50.0f), 0, ps2f::kOne},
                                                             {0, 0, bits(0.5f), 0});
  const HitMesh placed = place_mesh(mesh, m, 3, 2, 1);
  EXPECT_EQ(placed.tris.get(), mesh.tris.get());
  EXPECT_EQ(placed.placement, m);
  EXPECT_EQ(placed.inverse, ps2f::Mat4::inverse_rigid(m));
  EXPECT_EQ(placed.placed, 1u);
  // The three numbers are packed into separate bit fields: 0x300000 | 0x20 | 1 = 0x300021. The ids
  // stay those of the source mesh.
  EXPECT_EQ(placed.key, (3 << 20) | (2 << 4) | 1);
  EXPECT_EQ(placed.first_id, 5);
  // The bounds are not moved with the placement; they stay in the mesh's own coordinates, so a
  // point in world coordinates must go through `inverse` before it is compared with them.
  EXPECT_EQ(placed.bounds, mesh.bounds);
}

}  // namespace
}  // namespace tovel::hit

namespace tovel::hit {
namespace {

// The fuzzer's seeds are builder output the reader takes; TOVEL_WRITE_FUZZ_SEEDS=1 writes
// them afresh.
TEST(HitFile, TheFuzzSeedsReadCleanly) {
  // TOVEL_SOURCE_ROOT must expand to a string literal, as it is joined to the path at compile
  // time.
  const std::filesystem::path dir = TOVEL_SOURCE_ROOT "/tovel-world/fuzz/corpus/hit_file_fuzz";
  // Only the variable's presence counts, so setting it to 0 writes the seeds too.
  if (std::getenv("TOVEL_WRITE_FUZZ_SEEDS")) {
    struct Seed {
      const char* name;
      std::function<void(test::QrsBuilder&)> build;
    };
    const Seed seeds[] = {
        {"one_floor", [](test::QrsBuilder& q) { q.hit(1, 2, {{{}, 0x10, {kUp}}}); }},
        {"groups", [](test::QrsBuilder& q) { q.hit(3, 4, {{7u, 5, {kUp, kUp2}}, {2u, 0, {}}, {{}, 9, {kVertical, kDown}}}); }},
        {"two_chunks_and_a_stream",
         [](test::QrsBuilder& q) {
           q.object("HIT_a");
           q.hit(1, 2, {{{}, 0, {kUp}}}).shadow(1, 2).hit(5, 6, {{{}, 1, {kDown}}}).chunk(0x0005, test::words({0}));
           q.hit(7, 8, {{{}, 0, {kUp}}});
         }},
    };
    std::filesystem::create_directories(dir);
    for (const Seed& s : seeds) {
      test::QrsBuilder q;
      s.build(q);
      const std::vector<std::uint8_t> bytes = q.build();
      // The stream is a temporary, closed at the end of this statement, so the bytes are on file
      // before the loop below reads them back.
      std::ofstream(dir / s.name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }
  }
  // Without the count, an empty directory would pass with nothing read.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto meshes = HitFile::read(0, indexed(std::move(bytes)));
    ASSERT_TRUE(meshes) << meshes.error();
    // A seed must give at least one mesh; a file that reads without error but has no hit chunk
    // fails here.
    EXPECT_FALSE(meshes->empty());
    ++count;
  }
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace tovel::hit
