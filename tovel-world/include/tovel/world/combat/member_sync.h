#pragma once
// Re-syncing one party member with its scene slot after a world command: the member's
// held flag goes into its sync record, the record is written back, the byte the write
// answers becomes the member record's flag, and a member other than the player has its
// follow record refreshed from the slot.
#include <cstdint>

#include "tovel/battle/geometry.h"

namespace tovel::world {

class WorldState;
struct AreaCommon;

// The slot's sync record (with its member record's flag, 1 without one) written back
// into its scene slot; the write's answer becomes the member record's flag.
void write_member_sync(WorldState& world, battle::Slot slot);
// The member takes a new state value from the world.
void set_member_state(WorldState& world, battle::Slot slot, std::uint16_t value);
// The member is re-synced after a world command with its stand value and held byte.
void sync_member_state(WorldState& world, battle::Slot slot, std::int32_t stand, bool held);

}  // namespace tovel::world
