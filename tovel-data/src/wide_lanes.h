#pragma once
// The sine-cosine and arc tangent chains eight lanes to a register, on hosts whose vector
// unit has them. Compiled by itself for those lanes, so it includes no header with inline
// code that another file would compile for narrower ones. Every function sets the host's
// rounding for its own chains and gives the caller's back, so any caller's mode will do.
#include <cstdint>

namespace tovel::ps2f::wide {

// Whether this host has the wider lanes.
bool available();

// How many fours of values one call takes at most.
inline constexpr int kMostQuads = 16;

// The sines and cosines of 4 × quads angles (quads 1 to kMostQuads) into out, sine then
// cosine for each. Returns a bit for each angle the lanes could not take (magnitude 4 or
// more), whose words are left for the caller.
std::uint64_t sin_cos_quads(const std::uint32_t* angles, std::uint32_t* out, int quads);

// atan2f(y[i], x[i]) of 4 × quads points (quads 1 to kMostQuads) into out. Returns a bit
// for each point the lanes could not take, whose word is left for the caller.
std::uint64_t atan2f_quads(const std::uint32_t* y, const std::uint32_t* x, std::uint32_t* out, int quads);

}  // namespace tovel::ps2f::wide
