#pragma once
// Geometry the ambient systems share with the rest of the world: the world repeats
// every 48000 units in x and y, so differences are taken the short way round.
#include "tovel/data/ps2f_vec.h"

namespace tovel::systems {

// (dx, dy, a.z, 1.0) of a - b, each difference moved by 48000.0 only when it lies beyond
// +-24000.0; z is a's own, not a difference. Console floats throughout.
ps2f::Vec4 wrap_delta(const ps2f::Vec4& a, const ps2f::Vec4& b);

}  // namespace tovel::systems
