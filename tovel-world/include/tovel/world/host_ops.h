#pragma once
// What the world keeps for its hosts beside its own record: the flag bytes the field UI
// pushes, the registered-character list the area host hands in, the gate state bytes the
// gate murk command reads, and the pending character records. The operations on them
// are the world's (world.h, host_ops.cpp).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/battle/scene.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/combat.h"
#include "tovel/world/host_services.h"

namespace tovel::world {

class WorldState;
struct FloorState;
struct LeaveRecords;

// World combat's part of leaving a dungeon whose entry step ran: the event party's leave
// record (told whether the place stays as it was) and the members' leave records, which
// the dungeon keeps while the party is elsewhere.
struct DungeonLeave {
  std::shared_ptr<FloorState> floor;
  std::shared_ptr<LeaveRecords> leaves;
};
using CombatLeave = std::function<std::optional<DungeonLeave>(WorldState& world, bool unchanged)>;

struct FinishLeave {
  CombatLeave combat;
};

// One entry of the area host's registered list: four 16-bit words, the id second and the
// value fourth.
struct CastListEntry {
  std::int16_t kind = 0;
  std::int16_t id = -1;
  std::int16_t word = 0;
  std::int16_t value = 0;
  friend bool operator==(const CastListEntry&, const CastListEntry&) = default;
};

// The player as the host's camera and heads-up display see it: the reference position
// (its scene position once it has a follow record, else the world's fallback) and its
// follow and member records when it has them.
struct PlayerView {
  ps2f::Vec4 position;
  std::optional<battle::FollowAi> follow;
  std::optional<MemberRecord> member;
};

// The event host's record of a skill the player waits to use: whether it waits, and the
// action it starts.
struct SkillProgress {
  std::int32_t waiting = 0;
  std::int32_t action = 0;
};

struct HostFields {
  std::vector<std::uint8_t> flags;
  std::vector<CastListEntry> registered;
  // By the town state's second value (below 0 the first); 8 and 9 are the murk states.
  std::array<std::uint8_t, 3> gate_states{};
  // The first byte of the record the entry object's toggle writes.
  std::uint8_t toggle = 0;
};

}  // namespace tovel::world
