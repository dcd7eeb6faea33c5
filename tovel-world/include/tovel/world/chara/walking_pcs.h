#pragma once
// What the characters do for the world's entry callback: start a people-table row's
// character as a walking party character, either through the party motion or through
// the town's walking-PC state, which the characters make on first use.
//
//   chara::WalkingPcStarter starter(sources);        // the disc's data, none yet
//   auto state = starter.make_walking_pcs(volume, kind, dungeon);
//   (*state)->start_row(cast, row, at, area, fx);     // a walking PC joins the cast
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/npc.h"

namespace tovel::town {
struct TownNpcData;
}
namespace tovel::world {
struct AreaCommon;
class EffectHostView;
class NpcCast;
class WorldState;
}  // namespace tovel::world

namespace tovel::chara {

// Where a row's character starts: a position and the rotation (0, 0, heading, 1.0).
struct RowPlacement {
  ps2f::Vec4 position;
  ps2f::Vec4 rotation;
};

// The town's walking-PC state; the cast that holds it is the one its PCs join.
class WalkingPcsState {
 public:
  virtual ~WalkingPcsState() = default;
  virtual world::Made<void> start_row(world::NpcCast& cast, const world::NpcRow& row, const RowPlacement& at,
                                      world::AreaCommon& area, world::EffectHostView& fx) = 0;
};

class RowStarter {
 public:
  virtual ~RowStarter() = default;
  // The walking-PC state of the volume and the two values.
  virtual world::Made<std::unique_ptr<WalkingPcsState>> make_walking_pcs(std::uint8_t volume, std::int32_t a,
                                                                         std::int32_t b) = 0;
  // The party motion's start of the row's character: one placed already is moved.
  virtual world::Made<void> party_motion_start(world::WorldState& world, const world::NpcRow& row,
                                               const RowPlacement& at, world::AreaCommon& area,
                                               world::EffectHostView& fx) = 0;
};

// What only the disc gives a row start: the walking PCs' shared data of a place.
class RowSources {
 public:
  virtual ~RowSources() = default;
  // The data of the volume's place (the place's kind and dungeon values).
  virtual world::Made<town::TownNpcData> town_npc_data(std::uint8_t volume, std::int32_t a, std::int32_t b) = 0;
};

// The characters' row starter. Its walking-PC state is the town NPC data
// (`world::TownWalkingPcs`), whose rows join the cast through the town's set-up sources;
// without sources it answers that the data is not ported yet. A row of the party class
// joins the party through the party motion by its row number and stands at its point.
class WalkingPcStarter final : public RowStarter {
 public:
  explicit WalkingPcStarter(std::shared_ptr<RowSources> sources = nullptr) : sources_(std::move(sources)) {}
  world::Made<std::unique_ptr<WalkingPcsState>> make_walking_pcs(std::uint8_t volume, std::int32_t a,
                                                                 std::int32_t b) override;
  world::Made<void> party_motion_start(world::WorldState& world, const world::NpcRow& row, const RowPlacement& at,
                                       world::AreaCommon& area, world::EffectHostView& fx) override;

 private:
  std::shared_ptr<RowSources> sources_;
};

}  // namespace tovel::chara
