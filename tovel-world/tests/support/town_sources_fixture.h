#pragma once
// A small town the town cast's sources read end to end: the walking PCs' synthetic town
// (six markers on a ring, its route graph and speech lines) with a town file that adds
// six stalls, the dogs' third path, a course of flags and the Moggles' markers, a people
// table whose standing people, walking PCs, dogs and Moggles each wear one model file of
// the town's archive, and a world standing in it whose flag race holds the sources.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "load_fakes.h"
#include "tovel/data/archive.h"
#include "tovel/data/battle_rows.h"
#include "tovel/data/race_tables.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/moggle/race_cast.h"
#include "tovel/world/town/sources.h"
#include "tovel/world/world.h"

namespace tovel::world::testing {

// The archive's model files by the name the rows give them (cut at the dot, lowered).
inline constexpr std::string_view kSourcesPcFile = "xpcwalk", kSourcesStandFile = "xstand",
                                  kSourcesDogFile = "xdog", kSourcesWeaponFile = "xsword";
// The walking PCs' body type: their file's place among the walking PCs' files.
inline constexpr std::size_t kSourcesPcType = 3;
// Rows of the people table: one that names no model file, one that names a file the
// archive lacks, and a standing person events place.
inline constexpr std::int32_t kSourcesNoFileRow = 29, kSourcesMissingFileRow = 31, kSourcesEventRow = 120;

// Which of the archive's files are left out.
struct SourcesFiles {
  bool pc = true, stand = true, dog = true;
};

class SourcesTown {
 public:
  // A world in town `town` of the volume of index `volume`, the town's own PCs leaving
  // room for three walking PCs beside the party of one.
  explicit SourcesTown(std::uint8_t volume = 1, std::int8_t town = 0, const SourcesFiles& files = {});
  SourcesTown(const SourcesTown&) = delete;
  SourcesTown& operator=(const SourcesTown&) = delete;

  NpcCast& npcs() { return *race->npcs_edit(); }
  // The kinds and ids of the cast's entries in order.
  std::vector<std::pair<std::int32_t, std::int32_t>> kinds_and_ids();
  town::TownTables town_tables() const;

  // Stall dummy "DMY_merchant{n}" (1 to 6) and the dogs' "DMY_marker18".
  static ps2f::Vec4 stall(int n);
  static ps2f::Vec4 dog_marker();
  // The race creature's "DMY_cdog0" (0) and town 1's own creature's markers 34 to 36 (1
  // to 3).
  static ps2f::Vec4 moggle_marker(int n);

  World tables;
  std::vector<qrNpcTable> rows;
  std::vector<std::optional<race::Markers>> flag_markers;
  std::vector<std::optional<std::string_view>> flag_cluts;
  std::vector<qrGimmickTable> gimmicks;
  desktop::QrsFileRef town_file;
  ArchiveRef assets;
  WorldState world;
  RecordingArea* area = nullptr;
  std::unique_ptr<moggle::FlagRace> race;
  std::shared_ptr<town::TableTownSources> sources;
};

}  // namespace tovel::world::testing
