#pragma once
// The Moggle's frame: it is kept beside the player on the repeating world, runs its
// state's behaviour (standing, waiting, roaming between its waypoints, feeding and the
// change of form), then follows the ground and is pushed out of the walls and bodies.
#include <cstdint>
#include <span>

#include "tovel/world/moggle/mod.h"

namespace tovel {
class Lcg64;
class Rand;
class SaveData;
}  // namespace tovel

namespace tovel::moggle {

// The flag race's hold on its creatures: the step counter it shares (none outside the
// race), which creature it drives and the race group's two point lists.
struct MoggleRaceCommand {
  std::uint16_t* step = nullptr;
  std::int32_t creature_id = 0, point_index = 0;
  std::span<const ps2f::Vec4> form_points, start_points;
};

// What the cast hands every Moggle once a frame.
struct MoggleContext {
  battle::Camera* camera = nullptr;
  chara::HitSet* hits = nullptr;
  Lcg64* world_random = nullptr;
  Rand* effect_random = nullptr;
  SaveData* save = nullptr;
  ps2f::Vec4 player;
  MoggleRaceCommand race;
};

// Roaming within this distance of the target point counts as arrived.
inline constexpr float kArriveDistance = 80.0f;
// Frames the stuck check waits before it compares the position, and how far (on one
// axis) the creature must have moved by then.
inline constexpr std::int16_t kStuckFrames = 120, kStuck = 121;
inline constexpr float kStuckMove = 50.0f;

// A hit record of a ground query: its attribute bits and its signed distance (a console
// float).
struct GroundRecord {
  std::uint32_t bits = 0, distance = 0;
};
// The ground bits a query's records give: the nearest record that is neither a wall
// (0x40000) nor of the 0xE000E0 class gives its bits & 0xF0F0F0 (the set's default bits
// when none does), or-ed with every record's bits & 0xFF0F0F0F. At most 32 records count.
std::uint32_t ground_bits(std::span<const GroundRecord> records, std::uint32_t default_bits);

// The collision of the frame: pushed out of what it overlaps (the set's copy of the body
// rewritten) with the blocked flag and counter, or both cleared.
void push_out(Moggle& m, chara::HitSet& hits);

// A race creature's whole frame after the wrap (state 9).
void race_frame(Moggle& m, MoggleContext& ctx);

// One roaming frame: turn, walk or pick the next waypoint, settle on the ground and keep
// the stuck check.
void roam_step(Moggle& m, MoggleContext& ctx);

}  // namespace tovel::moggle
