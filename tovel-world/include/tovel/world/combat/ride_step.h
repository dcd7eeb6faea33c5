#pragma once
// A party character riding the creature in a fight: the ride record built when a mount
// arrives, the battle ride run each frame with the rider's movement written back into
// the scene, and the clean end that puts the party back. The character step calls
// `ride_step` for the riding slot each frame while the ride is active and `ride_end` once
// it reports the end.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "tovel/world/combat.h"
#include "tovel/world/combat/fight_hooks.h"

namespace tovel::world {

class CombatCx;

// Two (value, byte) pairs of the frame's input.
using RideInput = std::array<std::pair<std::uint32_t, std::uint8_t>, 2>;

// What the battle ride is handed for a frame: the fight's target, the frame's input,
// the rider's act bit, the wrap box, the area kind, the rider's follow head and what
// surrounds the ride.
struct RideStepIn {
  std::optional<ps2f::Vec4> target;
  RideInput input{};
  std::uint8_t acting = 0;
  battle::FieldBounds box;
  std::uint32_t area_kind = 0;
  ps2f::Vec4 follow_head;
  const RideSurroundings* around = nullptr;
};
// What it hands back: the rider's new position and follow head and the result byte (0 or
// 1 the rider's act bit, 2 no move), and the byte the ride record keeps.
struct RideStepOut {
  ps2f::Vec4 position;
  ps2f::Vec4 follow_head;
  std::uint8_t result = 2;
  std::uint8_t kept = 0;
};

// What a ride record is built from: the pending mount, the rider's position, its follow
// head and its member record (none without one).
struct RideMount {
  const PendingMount& mount;
  ps2f::Vec4 position;
  ps2f::Vec4 follow_head;
  const MemberRecord* member = nullptr;
};

// The field ride's builder and the battle ride's frame.
class FightRideServices {
 public:
  // The record for a fight; none when the builder declines.
  virtual std::optional<RideRecord> build(const RideMount& from, CombatCx& cx, Rand& random) = 0;
  virtual RideStepOut step(RideRecord& record, CombatCx& cx, const RideStepIn& in, Rand& random) = 0;

 protected:
  ~FightRideServices() = default;
};

// The field ride: a record is built from a mount that brings the volume's ride tables
// and the creature's model with its standing clip, the battle ride made over world
// combat's ride services; each frame the battle ride runs over the same services, the
// frame's input read as the stick (angle, magnitude) and the buttons with the stop byte,
// and the ride's flags byte is what the record keeps.
class FieldRide final : public FightRideServices {
 public:
  std::optional<RideRecord> build(const RideMount& from, CombatCx& cx, Rand& random) override;
  RideStepOut step(RideRecord& record, CombatCx& cx, const RideStepIn& in, Rand& random) override;
};

// One frame of the ride for the riding slot; true once the ride has ended and must be
// closed with `ride_end`. Only an area of kind 0 ends a ride here.
bool ride_step(CombatState& combat, CombatCx& cx, battle::Slot slot, Rand& random, const RideInput& input,
               std::uint32_t area_kind, FightRideServices& services, const RideSurroundings& around = {});
// Ends the ride: its volume withdrawn (only while the battle ride is in mode 1), the
// party written back through their sync records, the player's volume registered again
// and the ride state reset.
void ride_end(CombatState& combat, CombatCx& cx, battle::Slot slot);

}  // namespace tovel::world
