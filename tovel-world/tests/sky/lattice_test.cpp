// The trail lattice: strips between neighbouring points from the head row to the tail,
// their fading alpha, the depth, and the countdowns that take the tail toward the head.
#include "tovel/world/sky/lattice.h"

#include <gtest/gtest.h>

#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/world/combat/boss_records.h"

namespace tovel::sky {
namespace {

std::uint32_t lb(float v) { return std::bit_cast<std::uint32_t>(v); }

// Row r's point p stands at (r, p) with depth 10 r + p + 1.
Lattice filled(std::uint64_t head, std::uint64_t tail, std::uint64_t points, std::int16_t countdown = 6) {
  Lattice l;
  for (std::size_t r = 0; r < kLatticeRows; ++r) {
    for (std::size_t p = 0; p < 3; ++p) {
      l.rows[r][p] = {{lb(float(r)), lb(float(p))}, lb(float(10 * r + p + 1)), 0x1234u};
    }
  }
  l.head = head;
  l.tail = tail;
  l.points_per_row = points;
  for (std::uint64_t r = head;; r = (r + 1) % kLatticeRows) {
    l.countdowns[r] = countdown;
    if (r == tail) break;
  }
  return l;
}

TEST(Lattice, CasesOfTheRing) {
  struct Case {
    const char* name;
    std::uint64_t head, tail, points;
    std::uint8_t visible;
    std::size_t vertices;
    float sum;  // of the distinct depths drawn
  } kCases[] = {
      // Rows 3, 4 and 5, two bands of six vertices; the nine distinct depths over 12.
      {"head 3, tail 5, three points", 3, 5, 3, 1, 12, 31 + 32 + 33 + 41 + 42 + 43 + 51 + 52 + 53},
      {"head 3, tail 4, two points: two pairs are drawn", 3, 4, 2, 1, 4, 31 + 32 + 41 + 42},
      {"head equal to tail draws nothing", 3, 3, 2, 1, 0, 0},
      {"one point a row draws nothing", 3, 5, 1, 1, 0, 0},
      {"a hidden lattice draws nothing", 3, 5, 3, 0, 0, 0},
      {"a ring that wraps past row 15", 15, 1, 2, 1, 6, 151 + 152 + 1 + 2 + 11 + 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Lattice l = filled(c.head, c.tail, c.points);
    l.visible = c.visible;
    l.colour = 9;
    l.pushed = 1;
    const Lattice::Built b = l.build();
    ASSERT_EQ(b.vertices.size(), c.vertices);
    const std::uint32_t depth =
        c.vertices ? ps2f::div(lb(c.sum), ps2f::mul(lb(2.0f), ps2f::from_i32(std::int32_t(c.vertices / 2)))) : 0u;
    EXPECT_EQ(b.depth, depth);
    if (c.vertices) {
      EXPECT_NEAR(std::bit_cast<float>(b.depth), c.sum / float(c.vertices), 1e-4f);
    }
    EXPECT_EQ(l.pushed, 0);
    // The countdowns ran on whatever was drawn.
    EXPECT_EQ(l.countdowns[c.head], 5);
    if (c.vertices == 0) continue;
    EXPECT_EQ(b.vertices[0].strip_start, 1);
    EXPECT_EQ(b.vertices[1].strip_start, 1);
    EXPECT_EQ(b.vertices[2].strip_start, 0);
    EXPECT_EQ(b.vertices[0].point, l.rows[c.head][0]);
    EXPECT_EQ(b.vertices[1].point, l.rows[c.head][1]);
    EXPECT_EQ((std::array{b.vertices[0].red, b.vertices[0].green, b.vertices[0].blue}),
              (std::array<std::uint8_t, 3>{0x00, 0xF0, 0xF0}))
        << "the colour's low three bits";
    EXPECT_EQ(b.vertices[0].alpha, 48);
  }
  // The second band of the three-point case starts again at the head with points 1 and 2.
  Lattice three = filled(3, 5, 3);
  const Lattice::Built b = three.build();
  EXPECT_EQ(b.vertices[6].point, three.rows[3][1]);
  EXPECT_EQ(b.vertices[7].point, three.rows[3][2]);
  EXPECT_EQ(b.vertices[6].strip_start, 1);
}

TEST(Lattice, RowsFadeAndExpire) {
  struct Case {
    std::int16_t countdown;
    std::uint8_t alpha;
  } kCases[] = {{7, 48}, {5, 48}, {4, 38}, {3, 28}, {2, 19}, {1, 9}, {0, 0}};
  for (const Case& c : kCases) {
    Lattice l = filled(3, 4, 2);
    l.countdowns[4] = c.countdown;
    const Lattice::Built b = l.build();
    ASSERT_EQ(b.vertices.size(), 4u);
    EXPECT_EQ(b.vertices[2].alpha, c.alpha) << c.countdown;
    // A row at 1 is drawn and expires in the same build, taking the tail back a row.
    EXPECT_EQ(l.tail, c.countdown == 1 ? 3u : 4u) << c.countdown;
  }
  // All countdowns spent: the tail jumps to the head and the next build is empty.
  Lattice spent = filled(3, 6, 2, 1);
  EXPECT_FALSE(spent.build().vertices.empty());
  EXPECT_EQ(spent.tail, spent.head);
  EXPECT_TRUE(spent.build().vertices.empty());
}

TEST(Lattice, ABossRibbonBuildsThroughItsLattice) {
  world::BossRibbon ribbon;
  ribbon.mode = 2;
  for (std::uint16_t i = 0; i < 3; ++i) ribbon.push_mark(6);
  for (std::size_t r = 0; r < 16; ++r) ribbon.samples[r].b = {lb(float(r)), 0, lb(2.0f), ps2f::kOne};
  const Lattice::Built b = build_ribbon_strip(ribbon);
  // Heads 15, 14 and 13 pushed and the tail left at row 0: rows 13 to 15, then 0.
  EXPECT_EQ(b.vertices.size(), 8u);
  EXPECT_EQ(b.vertices[6].alpha, 0) << "row 0 was never marked";
  EXPECT_EQ(b.vertices[0].red, 0xF0);
  EXPECT_EQ(b.vertices[0].blue, 0xF0);
  EXPECT_EQ(b.vertices[0].green, 0x00) << "the ribbon's colour 7";
  EXPECT_EQ(ribbon.ring[ribbon.head], 5);
}

}  // namespace
}  // namespace tovel::sky
