#pragma once
// A dungeon as riv everi's area: the build's record with its ambient systems behind the
// operations the world, the area host and world combat call on the current area.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "tovel/data/archive.h"

namespace tovel {
struct DungeonTable;
}

namespace tovel::world {
class Area;
struct AreaRecord;
struct TownState;
}

namespace tovel::dungeon {

struct BuildInput;
struct DungeonArea;

// What the build reads of the entered area's record, the town state and the save block's
// used-door bytes (each widened): the seeds of slots 0-2 are the last three of the area's
// four draws, the area value its level, the floor count its dungeon size.
BuildInput dungeon_input(std::uint8_t volume_index, const world::AreaRecord& record, const world::TownState& place,
                         const std::array<std::int32_t, 128>& used_doors);

std::expected<std::unique_ptr<world::Area>, std::string> make_dungeon_area(const DungeonTable& table,
                                                                           const ArchiveRef& assets,
                                                                           const BuildInput& input);
// The world's dungeon builder: the volume's dungeon group, then the dungeon of the area.
std::expected<std::unique_ptr<world::Area>, std::string> dungeon_neighbour(const ArchiveRef& assets,
                                                                           std::uint8_t volume_index,
                                                                           const world::AreaRecord& record,
                                                                           const world::TownState& place,
                                                                           const std::array<std::int32_t, 128>& used_doors);
// The dungeon record of an area made above; none for any other area.
DungeonArea* dungeon_of(world::Area& area);

}  // namespace tovel::dungeon
