#pragma once
// A battle character's stage record as the world's support routines read it: where the
// character stands and where its motion of the frame ends, its collision body, and the bounds its area wraps at. World combat keeps one per
// character.
#include <cstdint>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/hits.h"

namespace tovel::world {

struct StageRecord {
  battle::FieldBounds bounds;
  ps2f::Vec4 point;
  ps2f::Vec4 target;
  chara::HitEntry entry;
  std::uint32_t mask = chara::kWalkMask;
  // Non-zero: the sweep's triangles match all of the mask's bits, else any.
  std::uint32_t mode = 0;
  // The hit set's push-out answer for the body at the last move (bit 0 bodies, bit 1
  // meshes).
  std::uint32_t ground = 0;
};

}  // namespace tovel::world
