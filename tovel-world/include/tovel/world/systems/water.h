#pragma once
// The posed model objects of the ambient systems: the time word that runs a posed
// object's clips from 0 to 1 and round again.
#include <cstdint>

namespace tovel::systems {

// The next time word of a posed object, kept within 0 to 1: kind 0 counts up and drops to
// 0 past 1.0, kind 1 drops at 1.0 already, kind 3 counts down and holds at 1.0 once below
// 0, kind 4 counts down and wraps, every other kind counts up and wraps. Console floats.
std::uint32_t posed_time_step(std::uint32_t kind, std::uint32_t time, std::uint32_t step);

}  // namespace tovel::systems
