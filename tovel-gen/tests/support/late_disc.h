#pragma once
// The tables of the voice, party chat, book, race, registry and talk groups that their
// readers reach through the code or other tables, written into a synthetic volume after
// its located fields, with the seams' canned answers that name them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disc_region.h"
#include "world_disc.h"
#include "tovel/data/volume.h"
#include "tovel/gen/group.h"

namespace tovel::test {

struct LateTables {
  std::vector<WorldSymbol> symbols;
  std::string finders;  // the seams' canned answers for the volume
};

// The voice files ending at their NULL (`evVoiceFile`) and at the next symbol
// (`evVoiceFileE`): how many each volume has.
constexpr std::uint32_t voice_files(Volume v) { return 4 + v.index(); }
constexpr std::uint32_t voice_files_e(Volume v) { return 5 + v.index(); }
// The field voice cases and the skill memory's rows.
inline constexpr std::uint32_t kFieldVoiceCases = 3;
inline constexpr std::uint32_t kSkillMemoryRows = 40;
// What qrThBook adds to its argument: the first cover's stream.
constexpr std::int32_t cover_stream(Volume v) { return v.index() == 0 ? 112 : 118; }
// From Gleamrot on, the race's town whose flags have no markers.
inline constexpr std::uint32_t kTownWithoutMarkers = 2;
// The talk pages' own record array and pointer table.
inline constexpr std::uint32_t kTalkRecords = 3;
inline constexpr std::uint32_t kTalkWords = 5;

// Seeded values for a layout written at the address as the placed fields get theirs,
// pointer targets from the region's allocator (manifest_disc's writer, for the tables
// these readers reach by the code).
void write_seeded(Region& region, Volume v, const std::string& field, const Layout& layout, std::uint32_t address);
// The manifest's groups under the synthetic discs' type model.
std::shared_ptr<const std::vector<Group>> synthetic_groups();

// gcmn's addresses are volume 1's plus `shift`; `main` is main's globals.
LateTables write_late_tables(Region& gcmn, Region& main, Volume v, std::uint32_t shift);

}  // namespace tovel::test
