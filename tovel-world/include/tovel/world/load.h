#pragma once
// Entering an area: the world of a town, field, story map or dungeon built around the
// save record the session carries, with its battle state, the player's model, the
// camera, the first world events and the cast.
#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "tovel/data/archive.h"
#include "tovel/world/area.h"
#include "tovel/world/neighbours.h"
#include "tovel/world/save_record.h"
#include "tovel/world/town.h"
#include "tovel/world/world.h"
#include "tovel/world/world_parts.h"

namespace tovel::world {

// The save block bytes the load reads and writes.
inline constexpr std::size_t kSaveLoaded = 0x6770;
inline constexpr std::size_t kSaveSpecialSwitch = 0x6772;
inline constexpr std::size_t kSaveAskedFlag = 0x5BC7;
inline constexpr std::size_t kSaveRooms = 0x6548;
inline constexpr std::size_t kSaveCameraByte = 0x8431;
inline constexpr std::size_t kSaveCameraStyle = 0x8429;

struct EntryCounts {
  std::int32_t base = 0;
  // A position and facing for a town entered from outside.
  std::array<std::uint8_t, 32> entry_data{};
  std::uint8_t fresh_entry = 0;
};

// A load that did not happen: the error's text, and the save record handed back as it
// was given, so the session loses no game state.
struct LoadFailure {
  std::string error;
  WorldSaveRecord record;
};

struct LoadArgs {
  ArchiveRef assets;
  WorldSaveRecord save_record;
  TownState place;
  AreaRecord area_record;
  KeptArea carry;
  EntryCounts entry_counts;
  PartyBlock party;
};

// 2 when the kind and its previous one, the town, the code and the floor are all as
// before; else 1.
std::uint32_t place_unchanged(const TownState& place);

// Steps the battle generator warms by: the base count and 2 for a fresh entry, else 12;
// never fewer than none.
std::uint32_t warm_count(const EntryCounts& counts);

// The town branch of `WorldState::load`, without the party and the warm-up.
std::expected<WorldState, LoadFailure> load_town(WorldNeighbours& neighbours, ArchiveRef assets,
                                                 WorldSaveRecord save_record, const TownState& place,
                                                 const AreaRecord& area_record,
                                                 const std::array<std::uint8_t, 32>& entry_data);

}  // namespace tovel::world
