/*
 * Checks triangulate by the number of triangles and the area they cover; outlines that are
 * degenerate, cross themselves or hold a NaN must give no triangles.
 */
#include "path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovel::ui {
namespace {

// Sums absolute areas, so winding does not matter and overlapping triangles count twice instead of
// cancelling.
double area_of(std::span<const Point> p, const std::vector<int>& tris) {
  double a = 0;
  for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
    Point x = p[tris[i]], y = p[tris[i + 1]], z = p[tris[i + 2]];
    a += std::abs(double(y.x - x.x) * (z.y - x.y) - double(y.y - x.y) * (z.x - x.x)) / 2;
  }
  return a;
}

TEST(Path, TriangulatesSimplePolygonsAndRefusesBrokenOnes) {
  const float nan = std::nanf("");
  struct C {
    const char* name;
    std::vector<Point> pts;
    std::size_t triangles;
    double area;
  } cases[] = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2, 100},
      {"square the other way round", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 2, 100},
      {"L shape", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 4, 300},
      {"arrow with a notch", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, 2, 35},
      {"two points", {{0, 0}, {1, 1}}, 0, 0},
      {"a line", {{0, 0}, {5, 5}, {10, 10}}, 0, 0},
      {"crossing edges", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0, 0},
      {"not a number", {{0, 0}, {nan, 0}, {0, 10}}, 0, 0},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.name);
    auto tris = triangulate(c.pts);
    // A simple polygon of n points gives n - 2 triangles: the L shape's 6 points give 4, with area
    // 20 * 10 + 10 * 10 = 300.
    EXPECT_EQ(tris.size(), c.triangles * 3);
    EXPECT_NEAR(area_of(c.pts, tris), c.area, 1e-6);
  }
}

}  // namespace
}  // namespace tovel::ui
