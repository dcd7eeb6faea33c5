#pragma once
// What a canvas's paint step draws with: paths from point lists, filled or stroked, in
// window pixels. A path that cannot be built (too few points, a coordinate that is not a
// number, a polygon that cannot be cut into triangles) paints nothing and reports false.
#include <span>

#include "tovel/ui/geometry.h"

namespace tovel::ui {

class Painter {
 public:
  virtual ~Painter() = default;
  // The closed polygon through the points, filled (concave outlines are triangulated).
  virtual bool fill_path(std::span<const Point> points, Color color) = 0;
  // The lines through the points, back to the first one when `closed`.
  virtual bool stroke_path(std::span<const Point> points, bool closed, Color color, float width) = 0;
};

}  // namespace tovel::ui
