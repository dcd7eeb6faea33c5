#pragma once
// What the characters do for the world's entry callback: start a people-table row's
// character as a walking party character, either through the party motion or through
// the town's walking-PC state, which the characters make on first use.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/npc.h"

namespace tovel::world {
struct AreaCommon;
class EffectHostView;
}  // namespace tovel::world

namespace tovel::chara {

// Where a row's character starts: a position and the rotation (0, 0, heading, 1.0).
struct RowPlacement {
  ps2f::Vec4 position;
  ps2f::Vec4 rotation;
};

// The town's walking-PC state.
class WalkingPcsState {
 public:
  virtual ~WalkingPcsState() = default;
  virtual world::Made<void> start_row(const world::NpcRow& row, const RowPlacement& at, world::AreaCommon& area,
                                      world::EffectHostView& fx) = 0;
};

class RowStarter {
 public:
  virtual ~RowStarter() = default;
  // The walking-PC state of the volume and the two values.
  virtual world::Made<std::unique_ptr<WalkingPcsState>> make_walking_pcs(std::uint8_t volume, std::int32_t a,
                                                                         std::int32_t b) = 0;
  // The party motion's start of the row's character: one placed already is moved.
  virtual world::Made<void> party_motion_start(const world::NpcRow& row, const RowPlacement& at,
                                               world::AreaCommon& area, world::EffectHostView& fx) = 0;
};

}  // namespace tovel::chara
