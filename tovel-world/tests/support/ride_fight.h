#pragma once
// The headless harness of a ride in a fight: the player rides the creature over a flat
// field of an area of kind 0, with world combat's field ride and its ride services, a
// scripted stick (standing, walking ahead, running to the side, letting go) and, late in
// the run, the fight's target with its end bit, which ends the ride. One line a frame:
// a hash of the ride and the scene, then the rider's place, the creature's motion state
// and the step's answer, so a change shows where the ride went another way.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tovel/battle/ride.h"
#include "tovel/world/combat.h"

namespace tovel::world::testing {

// Ride tables made in code (the full ride of the second volume, no search) whose clips
// are "mog_{name}", and a model with the clips a ride of creature 0 plays.
std::shared_ptr<const battle::RideTables> moggle_tables();
std::shared_ptr<const desktop::QrsFile> moggle_model();
// The standing clip, which a model must have for a ride to be built.
inline constexpr std::string_view kMoggleStanding = "mog_stand";

std::vector<std::string> ride_lines(std::uint32_t frames);

}  // namespace tovel::world::testing
