#pragma once
// Re-syncing one party member with its scene slot after a world command: the member's
// held flag goes into its sync record, the record is edited for what the command did
// (the member stands up, withdraws, appears or takes a new state), written back, the
// byte the write answers becomes the member record's flag, and a member other than the
// player has its follow record refreshed from the slot.
#include <cstdint>

#include "tovel/battle/geometry.h"
#include "tovel/battle/party_ai.h"
#include "tovel/world/chara/hits.h"

namespace tovel::hit {
class HitSet;
}  // namespace tovel::hit

namespace tovel::world {

class WorldState;
struct AreaCommon;
struct SyncRecord;

// The meshes' entry of a character's hit volume under `id`: the two vectors, the words
// (fourth, fifth, second, first), the third, the ground kind, then the two state bytes.
chara::HitEntry volume_entry(const battle::HitVolume& volume, std::uint32_t id, std::uint8_t active,
                             std::uint8_t second);

// The edits of a sync record. Where a volume goes into the meshes and there are none,
// its registered byte stays clear so that a later re-sync with meshes registers it.
//
// A member that stands again (`stand`: value 1 while the party is not all down): a
// character still in motion comes to rest at full fade with act flag 6 clear and its
// volume registered; an act of 9 to 11 becomes 2, playing nothing. A member with a turn
// then turns afresh toward its follow facing.
void stand_sync(SyncRecord& record, bool stand, hit::HitSet* hits);
// A member that withdraws: a visible character (act flag 1, fade not zero) leaves its
// act for act 12, playing 12 from a walk or a run unless it is out, and its volume leaves
// the meshes; the slot is delisted unless its turn is running.
void withdraw_sync(SyncRecord& record, hit::HitSet* hits);
// A member that appears: act 13, playing 13.
void appear_sync(SyncRecord& record);
// A member with a turn takes a new state value: its turn counter takes it with the turn
// flag set; reviving (5) a member of mode 0 makes its mode -2, and the active state (0)
// aims the turn at its follow facing.
void state_sync(SyncRecord& record, std::uint16_t value);

// The slot's sync record, carrying its member record's flag (1 without one).
SyncRecord member_sync_record(WorldState& world, battle::Slot slot);
// The record written back into its scene slot; the write's answer becomes the member
// record's flag.
void write_member_sync(WorldState& world, const SyncRecord& record);
// The member takes a new state value from the world.
void set_member_state(WorldState& world, battle::Slot slot, std::uint16_t value);
// The member is re-synced after a world command with its stand value and the party's
// all-down byte.
void sync_member_state(WorldState& world, battle::Slot slot, std::int32_t stand, bool held);

}  // namespace tovel::world
