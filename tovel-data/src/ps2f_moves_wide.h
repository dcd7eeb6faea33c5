#pragma once
// Four points moved along their turned x axes at once, one component of the four in each
// 256-bit register, on hosts whose vector unit has the wide integer and double lanes. The
// values are held as host doubles exactly and summed as ps2f_lanes.h's chains do, so the
// bits are the single operations'.
#include <cstddef>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "wide_lanes.h"

namespace tovel::ps2f::wide {

// *out[k] = Vec4::add(*from[k], Mat4::apply(*m[k], {x[k], 0, 0, w})) for k = 0 to 3, its z
// then with lift[k] added when `lift` is given, or false (with nothing written) when an
// input of the four lies outside the products' range or the host does not round to
// nearest. Every input is read before an output is written, so out[k] may be from[k].
// Only for hosts where `wide::available` holds.
bool x_moves4(const Mat4* const* m, const std::uint32_t* x, std::uint32_t w, const std::uint32_t* lift,
              const Vec4* const* from, Vec4* const* out);

// x_moves4 over the groups of four of points[i..n), each point moved in place, group after
// group while every group takes the lanes: the index of the first group that did not
// (nothing of it written), or of the end of the whole groups. One call for a ring's batch
// rather than one a group; with `lift`, lift[k] goes with point k.
std::size_t x_moves_run(std::size_t i, std::size_t n, const Mat4* const* m, const std::uint32_t* x, std::uint32_t w,
                        const std::uint32_t* lift, Vec4* const* points);

}  // namespace tovel::ps2f::wide
