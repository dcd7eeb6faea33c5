#pragma once
// The table groups an area's combat set-up reads, built in code for one volume: the
// smallest battle group the tables build from (with two foe-list rows), empty new-game
// and party-chat groups, and a combat group with the player's and the members' clips.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "tovel/data/combat_tables.h"
#include "tovel/data/store.h"

namespace tovel::world::testing {

inline constexpr int kCombatVolume = 1;

Combat small_combat();
std::map<std::pair<int, store::Group>, std::vector<std::uint8_t>> combat_groups();

}  // namespace tovel::world::testing
