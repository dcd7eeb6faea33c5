#pragma once
// An item used from the field menu while the area's fight runs: world combat says what it
// knows of the use to the battle library's item use, which answers the steps that play it
// out; the field UI plays them, and hands back those that are the world's.
#include <cstdint>
#include <vector>

#include "tovel/battle/item.h"
#include "tovel/data/savedata.h"
#include "tovel/world/combat.h"

namespace tovel::world {

class WorldState;

// The use's context (the player's and the party's slots, the user's auto byte and member
// id, the save image's parody byte, whether the running actions hold the user's basic
// attack) and the battle library's steps for it, unchanged. A state no fight was set up
// in answers none.
battle::item::ItemUseContext item_use_context(CombatState& state, const SaveData& save, battle::Slot user);
std::vector<battle::item::ItemStep> combat_item_use(CombatState& state, const SaveData& save, battle::Slot user,
                                                    battle::Slot target, std::int64_t code, std::int32_t choice);

// The world's steps for an item the player uses on the target: none unless the player
// has a battle slot, else the combat item use with the player as user.
std::vector<battle::item::ItemStep> item_steps(WorldState& world, battle::Slot target, std::int64_t code,
                                               std::int32_t choice);

}  // namespace tovel::world
