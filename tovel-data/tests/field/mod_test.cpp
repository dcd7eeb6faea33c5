/*
 * Checks the field error texts, the glyph lookup, the ground height query and the triangle normal
 * against worked values. Floats travel as 32-bit patterns: bits() makes the form the code takes
 * and real() turns a result back. The height cases share Ground, which holds an 80 by 80 grid of
 * point heights, 600 units apart, and a 40 by 40 grid of level flags, both zero until a case
 * changes them.
 */
#include "tovel/data/field/mod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "float_bits.h"

namespace tovel {
namespace {

using test::bits;
using test::real;

TEST(FieldError, DisplaysEachVariantsText) {
  struct Case {
    FieldError error;
    const char* text;
  } kCases[] = {
      {FieldError::field_type(11), "field type 11 is not 0-10"},
      {FieldError::ground(3), "ground 3 is not 0-2"},
      {FieldError::no_site("dungeon entrance"), "no site for the dungeon entrance"},
      {FieldError::no_site("start"), "no site for the start"},
      {FieldError::table("small_hill range 0 with a count of 2"), "field table: small_hill range 0 with a count of 2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.display(), c.text);
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
  }
}

// The lowest set bit of 4, 8 and 0x10 decides: flags 0x1C with code 5 gives 26734, the 26729 + 5
// that flag 4 alone would give. Flags with none of the three bits have no glyph.
TEST(GlyphNumber, FollowsTheFlagBitsInOrder) {
  struct Case {
    std::uint32_t flags, code;
    std::optional<std::uint32_t> glyph;
  } kCases[] = {
      {4, 17, 26746},        {4, 18, 35960},         {4, 0, 26729},          {4, 0x80000000u, std::nullopt},
      {8, 29, std::nullopt}, {8, 80, std::nullopt},  {0x10, 30, 26747},      {8, 79, 26796},
      {8, 120, 35968},       {8, 121, 35967},        {0x10, 180, 35964},     {8, 181, 35963},
      {8, 182, 35965},       {8, 183, 35966},        {8, 184, std::nullopt}, {0x1C, 5, 26734},
      {0, 30, std::nullopt}, {0x3, 17, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(fmt::format("flags {:#x} code {}", c.flags, c.code));
    EXPECT_EQ(glyph_number(c.flags, c.code), c.glyph);
  }
}

struct Ground {
  std::vector<std::uint32_t> heights = std::vector<std::uint32_t>(field::kGridPoints, 0);
  std::vector<std::uint8_t> levels = std::vector<std::uint8_t>(field::kSiteCells, 0);

  void set_row(std::size_t x, float h) {
    for (std::size_t y = 0; y < 80; ++y) heights[x * 80 + y] = bits(h);
  }
  float at(float x, float y) const { return real(field::ground_height(heights, levels, bits(x), bits(y))); }
};

TEST(GroundHeight, AnswersTheLevelledAndMissedCells) {
  Ground g;
  for (std::size_t i = 0; i < g.heights.size(); ++i) g.heights[i] = bits(float(i % 7) * 10.0f);
  g.levels[3 * 40 + 5] = 1;  // covers points 6-7 by 10-11
  // One flag covers two by two grid cells: x 6.5 and y 10.2 halve to 3 and 5, the flag set above,
  // while x 8.01 halves to row 4, which is clear. The heights run from 0 to 60, so -500 can only
  // be the levelled answer.
  EXPECT_EQ(g.at(6.5f * 600, 10.2f * 600), -500.0f);
  EXPECT_EQ(g.at(7.99f * 600, 11.99f * 600), -500.0f);
  EXPECT_NE(g.at(8.01f * 600, 11.5f * 600), -500.0f);
  // A local coordinate below 0 lies outside both triangles of cell 0.
  EXPECT_EQ(g.at(-300.0f, 300.0f), -1.0f);
}

// Halfway between two rows the height is their mean: x 79.5 lies between row 79 at 120 and row 0
// at 600, which gives 360, and x 48300 lies between rows 0 and 1, which gives 300.
TEST(GroundHeight, WrapsItsCornersOnceAtTheGridsEdges) {
  struct Case {
    const char* name;
    float x, y;
    float expected;
  } kCases[] = {
      // Row 0 at 600 and row 79 at 120, every other row at 0.
      {"the last row takes its far corners from row 0", 79.5f * 600, 300.0f, 360.0f},
      {"x of 48000 or more reads rows 0 and 1", 48000.0f + 300.0f, 300.0f, 300.0f},
      {"a corner index of -1 reads row 79", -600.0f, 300.0f, 120.0f},
      {"a middle row reads itself", 40.5f * 600, 40.5f * 600, 0.0f},
  };
  Ground g;
  g.set_row(0, 600.0f);
  g.set_row(79, 120.0f);
  // Past 48000 the level flags' index lies outside the grid, so a fully levelled field
  // still answers heights there.
  Ground levelled = g;
  std::fill(levelled.levels.begin(), levelled.levels.end(), 1);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(g.at(c.x, c.y), c.expected, 0.05f);
  }
  EXPECT_NEAR(levelled.at(48300.0f, 300.0f), 300.0f, 0.05f);
}

TEST(GroundHeight, FindsPointsOnTheTrianglesEdges) {
  // Edges and the diagonal of every cell of a bumpy ground are inside within the
  // tolerance: none of them falls through to -1.0.
  Ground g;
  // Steps of 37 modulo 64 keep the heights within 0 to 63 and make neighbours along y differ by 37
  // or 27.
  for (std::size_t i = 0; i < g.heights.size(); ++i) g.heights[i] = bits(float((i * 37) % 64));
  int missed = 0;
  for (int cell = 0; cell < 80 * 80; cell += 7) {
    const float x0 = float(cell / 80) * 600, y0 = float(cell % 80) * 600;
    for (float t : {0.0f, 150.0f, 300.0f, 599.0f}) {
      // These points lie on the cell's two low edges and its diagonal; t stops at 599 to stay
      // inside the cell.
      for (auto [x, y] : {std::pair{x0 + t, y0}, {x0, y0 + t}, {x0 + t, y0 + t}}) {
        const float h = g.at(x, y);
        if (h == -1.0f) ++missed;
        EXPECT_GE(h, -0.01f);
        EXPECT_LE(h, 63.01f);  // truncation leaves the hit a hair off the plane
      }
    }
  }
  EXPECT_EQ(missed, 0);
}

TEST(GroundHeight, CurrentFieldIsFlatAndNeverLevelled) {
  for (float x : {0.0f, 300.0f, 1250.5f, 47999.0f}) {
    SCOPED_TRACE(x);
    const float h = real(field::height_at_current(bits(x), bits(x / 2)));
    EXPECT_NE(h, -500.0f);
    EXPECT_NEAR(h, 0.0f, 0.01f);
  }
}

// The edge from a to b is 600 along x and c lies 600 further along y, so z is 600 * 600 = 360000:
// the normal is not scaled to length 1. Swapping b and c would turn its sign.
TEST(TriangleNormal, IsTheCrossOfTheTwoEdges) {
  const ps2f::Vec4 a{0, 0, 0, bits(1.0f)}, b{bits(600.0f), 0, 0, bits(1.0f)}, c{bits(600.0f), bits(600.0f), 0, 0};
  const ps2f::Vec4 n = field::triangle_normal(a, b, c);
  EXPECT_EQ(real(n.x), 0.0f);
  EXPECT_EQ(real(n.y), 0.0f);
  EXPECT_EQ(real(n.z), 360000.0f);
  EXPECT_EQ(n.w, 0u);
}

}  // namespace
}  // namespace tovel
