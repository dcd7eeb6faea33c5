#pragma once
// What a cast hands the world each frame, and how the world takes it: every output
// becomes a host request of kind 21 (a race request, a gate event, or one character's
// event with its id), except a character's camera shot, which becomes a camera request
// (kind 0), and a standing townsperson's event byte 2, which only raises the world's
// cast signal for the area host. The world hands them on in the cast's own order.
//
//   CastDelivery delivery;
//   delivery.before(world, cast);   // what notifications left since the last frame
//   cast.update(frame);
//   delivery.after(world, cast);    // the frame's outputs, in order
#include <cstdint>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/cast.h"
#include "tovel/world/chara/race_request.h"
#include "tovel/world/systems/npcs.h"

namespace tovel::world {

// A gate step's cue, with where the gate stands.
struct CastGateEvent {
  std::int32_t value = 0;
  ps2f::Vec4 position;
  friend bool operator==(const CastGateEvent&, const CastGateEvent&) = default;
};

// Sub-kind 0 a race request, 1 a gate event, 2 a character's event.
struct CastOutput {
  static constexpr std::uint32_t kRaceRequest = 0, kGateEvent = 1, kNpcEvent = 2;
  std::uint32_t sub_kind = 0;
  std::variant<chara::RaceRequest, CastGateEvent, NpcOutput> payload;
};
bool operator==(const CastOutput& a, const CastOutput& b);

// The character events in list order as the world's requests; the list is emptied.
void deliver_npc_outputs(WorldState& world, std::vector<NpcOutput>& outputs);

// Hands a cast's outputs to the world around its update. A plain NPC cast's events
// left by notifications go before its update; a town's wait and go with the frame's
// character events, after the town's own outputs and before the race run's requests.
class CastDelivery {
 public:
  void before(WorldState& world, Cast& cast);
  void after(WorldState& world, Cast& cast);

 private:
  std::vector<NpcOutput> held_;
};

}  // namespace tovel::world
