#pragma once
// The placement of a span between two points (a boss's beam from its eye to its target):
// where it starts and ends and the vector of its length turned along it.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {
class BattleWorld;
}

namespace tovel::battle::follow {

struct SpanPose {
  ps2f::Vec4 start;
  ps2f::Vec4 origin;
  ps2f::Vec4 end;
  ps2f::Vec4 turned;
  bool operator==(const SpanPose&) const = default;
};

// Both points taken to their images nearest the field's reference point; the span's pitch
// from the height difference over the plane distance (the square root of the tables'
// volume), its yaw the heading from start to end; `turned` is (length, 0, 0, 1.0) turned
// by the pitch, the yaw and a quarter turn back. The start and end kept are the points as
// given.
SpanPose span_pose(const BattleWorld& world, std::uint8_t volume, const ps2f::Vec4& start, const ps2f::Vec4& end,
                   std::uint32_t length);

}  // namespace tovel::battle::follow
