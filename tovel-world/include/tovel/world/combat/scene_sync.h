#pragma once
// A party character lives twice in a field: as a world character (its follow record, its
// AI record) and as a battle slot of the scene. The sync record is everything the two
// share, flat: taken from all three places, edited by the caller, and written back to
// all three, with the slot listed or delisted as the record says.
#include <cstdint>
#include <optional>

#include "tovel/battle/party_ai.h"
#include "tovel/battle/scene.h"
#include "tovel/world/frame_ops.h"

namespace tovel::world {

// The slot's record; its volume goes under id 0 when it is the player's slot and the
// player flag is set, else slot + 4096. A slot past the scene stops the process.
SyncRecord make_chara_sync(const battle::Scene& scene, const battle::PartyAi& party_ai, battle::Slot slot,
                           bool player_flag, std::optional<battle::Slot> player, std::uint8_t result);
// Writes the record back to its slot, its follow record (made when missing) and, when the
// record carries a turn and the slot has an AI record, that record's turn. Answers the
// record's result byte.
std::uint8_t sync_chara_to_scene(battle::Scene& scene, battle::PartyAi& party_ai, const SyncRecord& record);

}  // namespace tovel::world
