#pragma once
// A sprite's placed point and its four projected corners with each point whole in one
// 256-bit register, on hosts whose vector unit has the wide integer and double lanes:
// the same operations in the same order as the two-lane pairs of ps2f_vec_each.cpp, so
// the same bits, in half the instructions.
#include <span>

#include "tovel/data/ps2f_vec_each.h"
#include "wide_lanes.h"

namespace tovel::ps2f::wide {

// placed_projections of a frame whose `lanes` holds, into `last` and out (f.count
// corners), or false, with nothing written, where a value leaves the lanes' range. The
// caller has checked that the host rounds to nearest. Only for hosts where
// `wide::available` holds.
bool placed4(const PlacedFrame& f, const Vec4& at, Vec4& last, std::span<Vec4> out);

}  // namespace tovel::ps2f::wide
