#pragma once
// The Moggle's frame: it is kept beside the player on the repeating world, runs its
// state's behaviour (standing, waiting, roaming between its waypoints, feeding and the
// change of form), then follows the ground and is pushed out of the walls and bodies.
#include <cstdint>

#include "tovel/world/moggle/mod.h"

namespace tovel {
class Lcg64;
class Rand;
class SaveData;
}  // namespace tovel

namespace tovel::moggle {

// What the cast hands every Moggle once a frame.
struct MoggleContext {
  battle::Camera* camera = nullptr;
  chara::HitSet* hits = nullptr;
  Lcg64* world_random = nullptr;
  Rand* effect_random = nullptr;
  SaveData* save = nullptr;
  ps2f::Vec4 player;
};

// Roaming within this distance of the target point counts as arrived.
inline constexpr float kArriveDistance = 80.0f;
// Frames the stuck check waits before it compares the position, and how far (on one
// axis) the creature must have moved by then.
inline constexpr std::int16_t kStuckFrames = 120, kStuck = 121;
inline constexpr float kStuckMove = 50.0f;

// One roaming frame: turn, walk or pick the next waypoint, settle on the ground and keep
// the stuck check.
void roam_step(Moggle& m, MoggleContext& ctx);

}  // namespace tovel::moggle
