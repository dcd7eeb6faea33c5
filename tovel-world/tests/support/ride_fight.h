#pragma once
// The headless harness of a ride in a fight: the player rides the creature over a flat
// field of an area of kind 0, with world combat's field ride and its ride services, a
// scripted stick (standing, walking ahead, running to the side, letting go) and, late in
// the run, the fight's target with its end bit, which ends the ride. One line a frame:
// a hash of the ride and the scene, then the rider's place, the creature's motion state
// and the step's answer, so a change shows where the ride went another way.
#include <cstdint>
#include <string>
#include <vector>

namespace tovel::world::testing {

std::vector<std::string> ride_lines(std::uint32_t frames);

}  // namespace tovel::world::testing
