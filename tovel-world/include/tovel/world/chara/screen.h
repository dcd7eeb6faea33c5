#pragma once
// A world point on the GS screen: the transform through a view-projection matrix into
// 12.4 fixed-point x and y and the depth, and the test whether a segment between two
// such points can be seen. Console floats throughout.
#include <array>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::chara {

// x, y and z of the point times the matrix, each times 1 / w and 16.0, truncated
// (saturating); then w itself times 16.0, truncated.
struct GsPoint {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t w = 0;
};
GsPoint gs_transform_point(const ps2f::Mat4& matrix, const ps2f::Vec4& point);

// The battle primitives' screen-window test on these points.
bool segment_on_screen(const GsPoint& a, const GsPoint& b, bool enabled);

}  // namespace tovel::chara
