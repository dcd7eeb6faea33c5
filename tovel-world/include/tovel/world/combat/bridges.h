#pragma once
// World core's calls into battle code through world combat's bridges: the `pc` commands'
// event-party routines, each queued party walk, a member's chat line and a party-AI
// order of the field menu. Each call builds its battle context from the world for the
// call alone; the battle events a routine raises come back for the caller to walk.
#include <cstdint>
#include <vector>

#include "tovel/world/combat/cx.h"
#include "tovel/world/frame_ops.h"
#include "tovel/world/pc_bridge.h"

namespace tovel::world {

class WorldState;

// The world's view for a bridge outside the entry step: its camera, its wrap box, its
// place kind and its save image; no frame context, no meshes.
WorldView bridge_view(WorldState& world);

// The event-party routine of a `pc` command through the battle bridge: its done flag and
// the events it raised, in its order.
EventPartyAnswer run_event_party(WorldState& world, const PcCommand& command, const EventPartyCall& call);

// One queued party walk through the battle bridge; its events as action notes.
std::vector<ActionNote> run_party_walk(WorldState& world, const PartyOrder& order);

}  // namespace tovel::world
