#pragma once
// Filling a loaded town's cast once: the town NPC data the walking PCs share, the
// characters events placed before the cast existed, the standing townspeople, the dogs,
// the Moggles and, where the town's Moggle has reached every form, the race flags, then
// the walking PCs. Single characters placed later by events go through the same place
// step. What only the town's files and tables can give (rows, markers, bodies, the
// extra walking PCs) comes through `TownCastSources`, which the town's loader hands the
// cast (town/sources.h).
//
//   town::set_up_town_cast(flag_race, world);      // once per visit; errors are logged
//   town::place_town_entry(*flag_race.npcs_edit(), world, word);
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/npc.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/systems/walker_pick.h"
#include "tovel/world/walking_pc.h"

namespace tovel {
class SaveData;
}
namespace tovel::moggle {
class FlagRace;
struct RaceTownFlag;
}  // namespace tovel::moggle
namespace tovel::world {
class WorldState;
}

namespace tovel::town {

// An entry events left for the cast before it was set up: bits 0..15 the character
// number, 16..31 the marker (i16); control 1 event-controlled, 0 plain, 2 ends the list.
struct PendingEntry {
  std::uint32_t word = 0;
  std::uint8_t npc_bit = 0;
  std::uint8_t control = 0;
};

// Bits 0..15 the character number, 16..31 the marker, bit 32 a standing NPC, bit 40 an
// event-controlled walking PC.
std::uint64_t placement_word(const PendingEntry& entry);

// A walking-PC list: 16 character numbers, -1 none.
using WalkerList = systems::WalkerList;

// What a cast the town's loader handed no sources answers: it has no characters.
inline constexpr std::string_view kNoTownCharacters = "the town's characters are not ported yet";

// Where a placed character stands: a marker's point and rotation, or the origin.
struct PlacePoint {
  std::uint8_t present = 0;
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 rotation{0, 0, 0, ps2f::kOne};
};

// The town's files and tables as the set-up reads them.
class TownCastSources {
 public:
  virtual ~TownCastSources() = default;
  // The world and the cast the questions after it are asked for, until the next call;
  // the set-up and each placed entry begin with it. Fails when the town's tables do not
  // read.
  virtual world::Made<void> begin(world::WorldState& world, world::NpcCast& cast) {
    (void)world;
    (void)cast;
    return {};
  }
  // The volume's extra walking-PC candidates with whether the save lets each in.
  virtual std::vector<systems::WalkerCandidate> extra_walkers(const SaveData& save) = 0;
  // None: the town has no walking PCs.
  virtual world::Made<std::optional<TownNpcData>> town_npc_data() = 0;
  virtual world::Made<world::NpcRow> chara_row(std::int32_t n) = 0;
  virtual std::optional<PlacePoint> marker(std::int16_t n) = 0;
  // The town's standing NPCs for the player at `player`.
  virtual world::Made<std::vector<world::NpcBody>> standing_npcs(const ps2f::Vec4& player, bool flag) = 0;
  // One standing NPC of a row.
  virtual world::Made<world::NpcBody> standing_npc(const world::NpcRow& row, const PlacePoint& at) = 0;
  virtual world::Made<std::vector<world::NpcBody>> dogs() = 0;
  // The town's Moggle ids from a copy of the save, which a creature that lost a form is
  // reset in.
  virtual std::vector<std::int32_t> moggle_ids(SaveData& save) = 0;
  virtual world::Made<std::shared_ptr<const world::SharedMoggle>> shared_moggle() = 0;
  // None: the id is skipped.
  virtual world::Made<std::optional<world::NpcBody>> moggle(const world::SharedMoggle& shared, const SaveData& save,
                                                            std::int32_t id, std::size_t index) = 0;
  // Flag n (0..2), none when absent.
  virtual world::Made<std::optional<moggle::RaceTownFlag>> race_flag(std::int32_t n) = 0;
  // A walking PC of the row: by its slot's row of the town's placement table, placed by
  // the caller, or at an event's point.
  virtual world::Made<world::NpcBody> walking_pc(TownNpcData& data, const world::NpcRow& row,
                                                 const world::PlacementRequest& place) = 0;
  // Where an event-controlled PC stands for the story's column.
  virtual NpcPlacement npc_placement(const TownNpcData& data, std::uint16_t number, std::uint16_t column) = 0;
};

// An event-controlled PC's point as the walking PC's explicit placement: the point and
// its second vector, the item's marker and flags as the two point bytes, its facing as
// the word after them, and the column as the value that tells a walk between markers
// (columns 0 to 4) from a stand at a named point.
world::ExplicitPlacement event_placement(const NpcPlacement& at);

// What the set-up keeps in the NPC cast.
struct TownCastState {
  std::shared_ptr<TownCastSources> sources;
  std::vector<PendingEntry> pending;
};
// The cast's set-up state, made on first use.
TownCastState& town_cast_state(world::NpcCast& cast);

// The whole set-up; a second call changes nothing. Errors are passed up unchanged, the
// characters made before them kept.
world::Made<void> set_up_town_cast(moggle::FlagRace& cast, world::WorldState& world);

// One entry by its placement word.
world::Made<void> place_town_entry(world::NpcCast& cast, world::WorldState& world, std::uint64_t word);

}  // namespace tovel::town
