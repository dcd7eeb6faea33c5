#pragma once
// The part of world combat's state that the world itself reads and writes: the shared
// combat data the area's battles are set up from, the battle generator with its step
// counter, the world's own generator, the gimmicks and town encounters the load hands
// in, and the scene's (character id, slot) list with each slot's status byte. World
// combat keeps the rest of its state beside these when it lands.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tovel/data/mt19937.h"
#include "tovel/world/records.h"

namespace tovel::combat {
// What `load_area_combat` reads: the battle tables and the party's battle records.
struct CombatSetup;
// The gimmick bodies, entry circle and gimmick models of an area.
struct GimmickRecord;
// A town's encounter set-up.
struct TownEncounters;
// The player character's loaded body and hand props.
struct ModelRecord;
}  // namespace tovel::combat

namespace tovel::world {

struct SceneEntry {
  std::int32_t id = 0;
  std::uint64_t slot = 0;
  friend bool operator==(const SceneEntry&, const SceneEntry&) = default;
};

struct CombatState {
  // Bit value 4 of a slot's status byte: the character is leaving the area.
  static constexpr std::uint8_t kLeaving = 4;

  std::shared_ptr<const combat::CombatSetup> shared;
  std::vector<SceneEntry> pairs;
  // The status byte of each scene slot.
  std::vector<std::uint8_t> slot_status;
  std::shared_ptr<const combat::GimmickRecord> gimmicks;
  std::uint16_t gimmick_value = 0;
  std::shared_ptr<const combat::TownEncounters> encounters;
  WorldRandom world_random;
  Mt19937 mt;
  std::uint16_t mt_counter = 0;

  // An empty scene and lists, an unseeded battle generator and the given world
  // generator state.
  static CombatState make(std::shared_ptr<const combat::CombatSetup> shared, std::uint64_t world_random) {
    CombatState state;
    state.shared = std::move(shared);
    state.world_random.state = world_random;
    return state;
  }
};

}  // namespace tovel::world
