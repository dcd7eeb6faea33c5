/*
 * Checks how a generated field becomes data to draw: normals, shading, clump counts, file names,
 * fixed-point ratios and the light's rotation, first one by one and then together through
 * build_field_render. The small cases use grids whose answers can be worked out by hand. The last
 * two tests generate a field from a fixed seed and pair it with a FieldScene, which supplies the
 * scene file the build reads; the failure cases each spoil a copy of one of the two.
 */
#include "tovel/data/field/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "field_fixture.h"
#include "float_bits.h"
#include "qrs_builder.h"
#include "tovel/data/ps2f.h"

namespace tovel {
namespace {

using ps2f::Vec4;
using test::bits;
using test::real;
namespace ctl = test::ctl;

Field flat_field(float height) {
  Field f;
  f.map.assign(6400, bits(height));
  f.check.assign(3200, 0);
  f.check3.assign(1600, 0);
  f.mnt.assign(1600, 0);
  return f;
}

TEST(VertexNormals, PointUpOnAFlatField) {
  const auto normals = vertex_normals(flat_field(17.0f));
  ASSERT_EQ(normals.size(), 6400u);
  for (const Vec4& n : normals) {
    ASSERT_EQ(n, normals[0]);
    // The mask drops the sign bit, so -0.0 counts as zero too.
    ASSERT_EQ(n.x & 0x7FFFFFFF, 0u);
    ASSERT_EQ(n.y & 0x7FFFFFFF, 0u);
    ASSERT_NEAR(real(n.z), 1.0f, 1e-6f);
  }
  const Colour3 grey{bits(100.0f), bits(100.0f), bits(100.0f)}, half{bits(0.5f), bits(0.5f), bits(0.5f)};
  const Vec4 down{0, 0, bits(-1.0f), 0};
  // The light travels down onto a normal that points up, so both halves count in full: 100 * (0.5
  // + 0.5) = 100.
  const Colour3 lit = shade(normals[0], down, grey, half, half);
  for (std::uint32_t c : lit) EXPECT_NEAR(real(c), 100.0f, 0.01f);
}

TEST(VertexNormals, WrapRowsZeroAndSeventyNine) {
  // Raising row 79 tilts the points of row 0, whose x - 1 cells are row 79's; raising
  // row 1 tilts row 79's points through their x + 1 cell, row 0's.
  struct Case {
    const char* name;
    std::size_t raised, point_row;
  } kCases[] = {{"row 0 reads row 79", 79, 0}, {"row 79 reads row 1", 1, 79}};
  const Vec4 flat = vertex_normals(flat_field(0.0f))[0];
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Field f = flat_field(0.0f);
    for (std::size_t y = 0; y < 80; ++y) f.map[c.raised * 80 + y] = bits(300.0f);
    const auto normals = vertex_normals(f);
    EXPECT_NE(normals[c.point_row * 80 + 40], flat);
    // A point far from the raised row must keep the flat normal bit for bit, so the tilt stays
    // local.
    EXPECT_EQ(normals[40 * 80 + 40], flat);
  }
}

// With both light colours at 1 a light that faces the normal doubles the base, so 255 gives 510
// and is cut to 255, and -3 gives -6 and is raised to 0. A light from below or from the side
// leaves only the constant part, which is the base itself.
TEST(Shade, ClampsEachChannel) {
  const Vec4 up{0, 0, bits(1.0f), 0}, down{0, 0, bits(-1.0f), 0}, sideways{bits(1.0f), 0, 0, 0};
  struct Case {
    const char* name;
    Vec4 light_dir;
    Colour3 base;
    float expected;
  } kCases[] = {
      {"above 255 becomes 255", down, {bits(255.0f), bits(255.0f), bits(255.0f)}, 255.0f},
      {"below 0 becomes 0", down, {bits(-3.0f), bits(-3.0f), bits(-3.0f)}, 0.0f},
      {"a light from below adds nothing", up, {bits(100.0f), bits(100.0f), bits(100.0f)}, 100.0f},
      {"a light from the side adds nothing", sideways, {bits(100.0f), bits(100.0f), bits(100.0f)}, 100.0f},
  };
  const Colour3 one{bits(1.0f), bits(1.0f), bits(1.0f)};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t ch : shade(up, c.light_dir, c.base, one, one)) EXPECT_EQ(real(ch), c.expected);
  }
}

TEST(ColourFloats, DividesEachByteBy255) {
  // Channel 0 is the lowest byte: 0x00, then 0x80 = 128, then 0xFF. The top byte, 0xAA, has no
  // place in the result.
  const Colour3 c = colour_floats(0xAAFF8000);
  EXPECT_EQ(c[0], 0u);
  EXPECT_NEAR(real(c[1]), 128 / 255.0f, 1e-6f);
  EXPECT_EQ(real(c[2]), 1.0f);
}

TEST(ObjectClumps, CountsEveryRowOfTheTypesLists) {
  FieldTable t = test::expected_field_table();
  const auto dry = object_clumps(t, 1), wet = object_clumps(t, 2);
  const std::vector<ClumpUse> first{{"CLP_enter", 1}, {"CLP_tower", 1}, {"CLP_wall", 1}, {"CLP_hut", 1},
                                    {"CLP_well", 1},  {"CLP_rock", 1},  {"CLP_post", 1}, {"CLP_tree0", 2},
                                    {"CLP_tree1", 1}, {"CLP_tree2", 1}, {"CLP_tree3", 1}};
  EXPECT_EQ(dry, first);
  ASSERT_EQ(wet.size(), first.size() + 1);  // a lake type lists its lake last
  EXPECT_EQ(wet.back(), (ClumpUse{"CLP_lake", 1}));
  t.object_tables[test::kKey] = {{.name = "CLP_tree1"}, {.name = "CLP_tree1"}};
  // The object sets point at lists in object_tables, so they are linked again once a list has been
  // replaced. The count of 3 is the two new rows plus the one that another list already held.
  test::link_object_sets(t);
  const auto uses = object_clumps(t, 1);
  EXPECT_EQ(std::ranges::find(uses, std::string_view("CLP_tree1"), &ClumpUse::clump)->count, 3u);
}

TEST(FieldQrsName, AppendsTheNumberFromOne) {
  const FieldTable t = test::expected_field_table();
  PerFieldType<std::optional<std::string_view>> alternative{};
  // Only type 3 has an alternative, so type 2 falls back to the main name even with the switch on,
  // and type 3 does so with the switch off.
  alternative[3] = "fld_snow";
  EXPECT_EQ(field_qrs_name(t.fieldqrs, 0, 0), "fld_grass1");
  EXPECT_EQ(field_qrs_name(t.fieldqrs, 0, 9), "fld_grass10");
  EXPECT_EQ(field_qrs_name_alt(t.fieldqrs, alternative, true, 3, 1), "fld_snow2");
  EXPECT_EQ(field_qrs_name_alt(t.fieldqrs, alternative, false, 3, 1), "fld_grass2");
  EXPECT_EQ(field_qrs_name_alt(t.fieldqrs, alternative, true, 2, 1), "fld_grass2");
}

// The result has 12 fraction bits: 1.5 * 4096 = 6144 and 300 / 600 * 4096 = 2048. A division by
// zero goes to the limit with the numerator's sign, and a quotient too large for the type, such as
// 1e30 / 1e-30, goes to the upper limit.
TEST(RatioFixed12, ScalesByRaisingTheExponent) {
  struct Case {
    float a, b;
    std::int32_t expected;
  } kCases[] = {
      {1.5f, 1.0f, 6144},      {-0.25f, 1.0f, -1024},  {300.0f, 600.0f, 2048},
      {0.0f, 5.0f, 0},         {1.0f, 0.0f, INT32_MAX}, {-1.0f, 0.0f, INT32_MIN},
      {1e30f, 1e-30f, INT32_MAX},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(fmt::format("{} / {}", c.a, c.b));
    EXPECT_EQ(ratio_fixed12(bits(c.a), bits(c.b)), c.expected);
  }
}

TEST(LightRotation, TurnsTheIdentityByDegrees) {
  // A quarter turn about z takes row 0 from (1, 0) to (0, 1) and row 1 from (0, 1) to (-1, 0);
  // turning the other way would swap the signs. The z row is untouched, so it is compared exactly.
  const ps2f::Mat4 m = light_rotation({0x00FFFFFF, {0, 0, bits(90.0f)}});
  EXPECT_NEAR(real(m[0].x), 0.0f, 1e-6f);
  EXPECT_NEAR(real(m[0].y), 1.0f, 1e-6f);
  EXPECT_NEAR(real(m[1].x), -1.0f, 1e-6f);
  EXPECT_EQ(m[2].z, bits(1.0f));
}

constexpr std::uint32_t kConstIntensity = 1 << 9;
using test::FieldScene;
using test::render_field_table;

TEST(BuildFieldRender, BuildsTheGroundThePatchesAndTheObjects) {
  const FieldTable t = render_field_table();
  auto field = Field::generate(t, {.seed = 4, .field_type = 1});
  ASSERT_TRUE(field) << field.error().display();
  auto r = build_field_render(*field, t, FieldScene{}.file(), false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->qrs_name, "fld_grass");
  EXPECT_EQ(r->cell_piece_name, "OBJ_piece");
  EXPECT_EQ(r->variant, 0);
  EXPECT_FALSE(r->fog.on);
  EXPECT_EQ(r->ambient, 0x00404040u);
  EXPECT_EQ(r->ground_object, 1);  // its place in the name table
  EXPECT_NEAR(real(r->light_dir.z), -1.0f, 1e-6f);
  EXPECT_EQ(r->normals, vertex_normals(*field));
  ASSERT_EQ(r->colours.size(), 6400u);
  ASSERT_EQ(r->patches.size(), 1600u);
  const GroundPatch& p = r->patches[41];  // cell (1, 1)
  // Patches are 1200 units wide and 40 to a row, so 41 is 1 * 40 + 1 and its centre lies at 1 *
  // 1200 + 600 = 1800.
  EXPECT_EQ(p.centre, (std::array{bits(1800.0f), bits(1800.0f), 0u}));
  ASSERT_EQ(p.items.size(), 2u);
  EXPECT_EQ(p.items[0] & 0xFF, 1u);
  // The upper half of the word is the height at the patch's low corner, point (2, 2), over 600
  // with 12 fraction bits, cut to 16 bits: a height of 300 would give 2048.
  EXPECT_EQ(p.items[0] >> 16, std::uint32_t(ratio_fixed12(field->map[2 * 80 + 2], bits(600.0f))) & 0xFFFF);
  ASSERT_EQ(p.items2.size(), 1u);
  // The low byte is the piece's id, 3, and the value sits above it. Patch (1, 1) takes it from
  // check3[0], one row and one column back.
  EXPECT_EQ(p.items2[0], std::uint32_t(field->check3[0]) << 8 | 3);
  ASSERT_EQ(r->covers.size(), field->covers.size());
  const Cover& c = field->covers.front();
  EXPECT_EQ(r->covers.front().mesh, c.mesh);
  // Bit 0 of quadrant picks the side of the cell's centre: x 2 with quadrant 1 would give 2 * 1200
  // + 600 + 300 = 3300.
  EXPECT_EQ(real(r->covers.front().pos[0]), float(c.x * 1200 + 600) + ((c.quadrant & 1) ? 300.0f : -300.0f));
  EXPECT_EQ(real(r->covers.front().scale), 2.5f);
  ASSERT_EQ(r->objects.size(), field->objects.size());
  EXPECT_EQ(r->objects[0].clump, "CLP_enter");
  EXPECT_EQ(r->objects[0].placement[3].x, field->objects[0].pos[0]);
  EXPECT_EQ(r->clumps, object_clumps(t, 1));
}

TEST(BuildFieldRender, ReportsEachFailureText) {
  const FieldTable t = render_field_table();
  auto field = Field::generate(t, {.seed = 4, .field_type = 1});
  ASSERT_TRUE(field) << field.error().display();
  struct Case {
    const char* name;
    std::function<void(Field&, FieldScene&)> change;
    std::string text;
  } kCases[] = {
      {"a type without a field", [](Field& f, FieldScene&) { f.params.field_type = 4; }, "field type 4 has no field"},
      {"a weather past the list", [](Field& f, FieldScene&) { f.params.weather = 2; },
       "no background for field type 1, weather 2"},
      {"a light of another intensity",
       [](Field&, FieldScene& s) {
         s.kinds |= kConstIntensity;
         s.controllers.push_back(ctl::scalar(2.0f));
       },
       "LGT_sun: an intensity other than 1 is not modelled"},
      {"a light cut short", [](Field&, FieldScene& s) { s.words = 40; }, "read of 2 bytes at 0x"},
      {"a light not in the file", [](Field& f, FieldScene&) { f.params.weather = 1; }, "LGT_moon not in fld_grass"},
      {"no ground mesh", [](Field&, FieldScene& s) { s.ground = false; }, "OBJ_ground not in fld_grass"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The field is spoiled after it was generated, so the stop must come from the build, and a
    // fresh copy keeps one case's change out of the next.
    Field f = *field;
    FieldScene s;
    c.change(f, s);
    auto r = build_field_render(f, t, s.file(), false);
    ASSERT_FALSE(r);
    // Only the start is compared, because the text of a read past the end goes on with an address.
    EXPECT_TRUE(r.error().starts_with(c.text)) << r.error();
  }
}

}  // namespace
}  // namespace tovel
