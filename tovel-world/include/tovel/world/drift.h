#pragma once
// The drifting ambient objects of towns and fields: smoke along the wind, falling
// pieces, ground-hugging leaves and wisps around the player, each respawned from the
// area generator when it drifts out of reach.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"

namespace tovel::world {

struct DriftObject {
  // Console floats.
  std::uint32_t x = 0, y = 0, z = 0;
  // Degrees, and the turn per frame.
  std::uint32_t angle = 0, angle_step = 0;
  // 0 drifts along x, 1 falls along -y, 2 hugs the ground, 3 drifts near the player.
  std::uint32_t type = 0;
  std::uint16_t counter = 0, period = 0;
  std::int32_t speed = 0;
  std::uint32_t scale_x = 0x40000000u, scale_y = 0x40000000u;
  std::uint32_t alpha = 0;
  std::uint32_t radians = 0;
  friend bool operator==(const DriftObject&, const DriftObject&) = default;
};

// The ground height under a point, for the ground-hugging kind.
class GroundHeight {
 public:
  virtual std::uint32_t height_at(std::uint32_t x, std::uint32_t y) const = 0;

 protected:
  ~GroundHeight() = default;
};

// One frame of an object around the player; respawns draw from `rng`.
void drift_step(DriftObject& object, const ps2f::Vec4& player, Rng& rng, const GroundHeight* ground);
// Places the object afresh around the player.
void drift_respawn(DriftObject& object, const ps2f::Vec4& player, Rng& rng);

}  // namespace tovel::world
