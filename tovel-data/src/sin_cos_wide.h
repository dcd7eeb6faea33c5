#pragma once
// The sine-cosine chain four lanes to a register, on hosts whose vector unit has them.
// Compiled by itself for those lanes, so it includes no header with inline code that
// another file would compile for narrower ones.
#include <cstdint>

namespace tovel::ps2f::wide {

// Whether this host has the wider lanes.
bool available();

// The sines and cosines of sixteen angles into out (sine, then cosine, for each), in the
// host's default rounding direction. Returns a bit for each angle the lanes could not
// take (magnitude 4 or more), whose words are left for the caller.
unsigned sin_cos16(const std::uint32_t* angles, std::uint32_t* out);

}  // namespace tovel::ps2f::wide
