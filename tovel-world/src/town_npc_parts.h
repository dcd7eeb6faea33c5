#pragma once
// The small moves every state of a walking PC is made of: turning and stepping, settling
// on the ground, counting in and out, and the marker points its routes head for.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/walking_pc.h"

namespace tovel::hit {
class HitSet;
}

namespace tovel::world::npc_parts {

inline constexpr std::uint32_t kFadeRate = 0x3CA3D70Au;  // 0.02
inline constexpr std::uint32_t kTurnRate = 64;

// Turns the facing a quarter of the way toward `angle` (at least one unit); answers the
// difference left, in 16-bit units.
std::int16_t turn_facing(TownNpc& n, std::uint32_t angle);
// One step of the PC's speed along `angle`.
void step_forward(TownNpc& n, std::uint32_t angle);
std::uint32_t distance_between(const TownNpc& n, const ps2f::Vec4& from, const ps2f::Vec4& to);
// The ground height under the PC and the attribute bits of that query.
void settle(TownNpc& n, hit::HitSet& hits);

void count(TownNpc& n, town::TownNpcData& data);
void uncount(TownNpc& n, town::TownNpcData& data);

// Whether marker m is one of the town's and has a point of its own.
bool marker_in_list(const town::TownNpcData& data, std::uint8_t m);
// Its point; {0, 0, 0, 0} for a number outside the town's or past the list.
ps2f::Vec4 marker_at(const town::TownNpcData& data, std::uint8_t m);
// Plans the route to marker m and takes its next waypoint, after advancing the route
// position by one unless this is the first plan from a standing start.
void plan_route(TownNpc& n, const town::TownNpcData& data, chara::HitSet& hits, std::uint8_t m, bool advance);
// The random pick of the next destination and its route; false (nothing drawn, nothing
// changed) when every candidate is the current marker.
bool pick_destination(TownNpc& n, const town::TownNpcData& data, chara::HitSet& hits, Rand& random, bool advance);

// Both feet with the PC's placement, for a footstep.
chara::FootPositions footstep_feet(const TownNpc& n);

}  // namespace tovel::world::npc_parts
