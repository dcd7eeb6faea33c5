#pragma once
// A battle character's stage record as the world's support routines read it: where the
// character stands and where its motion of the frame ends, its ground probe and its
// collision entry, and the bounds its area wraps at. World combat keeps one per
// character.
#include <cstdint>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/hits.h"

namespace tovel::world {

struct StageRecord {
  battle::WrapBounds bounds;
  ps2f::Vec4 point;
  ps2f::Vec4 target;
  chara::GroundProbe probe;
  chara::HitEntry entry;
  std::uint32_t mask = chara::kWalkMask;
  std::uint32_t mode = 0;
  // The hit set's answer for the probe at the last move (bit 0 met, bit 1 ground).
  std::uint32_t ground = 0;
};

}  // namespace tovel::world
