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

namespace tovel::world {

class CombatCx;

// Two (value, byte) pairs of the frame's input.
using RideInput = std::array<std::pair<std::uint32_t, std::uint8_t>, 2>;

// What the battle ride is handed for a frame.
struct RideStepIn {
  std::optional<ps2f::Vec4> target;
  RideInput input{};
  std::uint8_t acting = 0;
  battle::FieldBounds box;
  std::uint32_t area_kind = 0;
};
// What it hands back: the rider's new position and follow head and the result byte (0 or
// 1 the rider's act bit, 2 no move), and the byte the ride record keeps.
struct RideStepOut {
  ps2f::Vec4 position;
  ps2f::Vec4 follow_head;
  std::uint8_t result = 2;
  std::uint8_t kept = 0;
};

// The field ride's builder and the battle ride's frame.
class RideServices {
 public:
  // The record for a fight from the pending mount, the rider's position, its follow head
  // and its member record (none without one); none when the builder declines.
  virtual std::optional<RideRecord> build(const PendingMount& mount, const ps2f::Vec4& position,
                                          const ps2f::Vec4& follow_head, const MemberRecord* member) = 0;
  virtual RideStepOut step(RideRecord& record, CombatCx& cx, const RideStepIn& in, Rand& random) = 0;

 protected:
  ~RideServices() = default;
};

// The services of a world without the field ride: nothing is built and nothing moves.
class NoFieldRide final : public RideServices {
 public:
  std::optional<RideRecord> build(const PendingMount&, const ps2f::Vec4&, const ps2f::Vec4&,
                                  const MemberRecord*) override {
    return std::nullopt;
  }
  RideStepOut step(RideRecord&, CombatCx&, const RideStepIn&, Rand&) override { return {}; }
};

// One frame of the ride for the riding slot; true once the ride has ended and must be
// closed with `ride_end`. Only an area of kind 0 ends a ride here.
bool ride_step(CombatState& combat, CombatCx& cx, battle::Slot slot, Rand& random, const RideInput& input,
               std::uint32_t area_kind, RideServices& services);
// Ends the ride: its volume withdrawn (only while the battle ride is in mode 1), the
// party written back through their sync records, the player's volume registered again
// and the ride state reset.
void ride_end(CombatState& combat, CombatCx& cx, battle::Slot slot);

}  // namespace tovel::world
