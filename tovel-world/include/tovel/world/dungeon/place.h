#pragma once
// A dungeon as riv everi's area: the build's record with its ambient systems behind the
// operations the world, the area host and world combat call on the current area.
#include <expected>
#include <memory>
#include <string>

#include "tovel/data/archive.h"

namespace tovel {
struct DungeonTable;
}

namespace tovel::world {
class Area;
}

namespace tovel::dungeon {

struct BuildInput;
struct DungeonArea;

std::expected<std::unique_ptr<world::Area>, std::string> make_dungeon_area(const DungeonTable& table,
                                                                           const ArchiveRef& assets,
                                                                           const BuildInput& input);
// The dungeon record of an area made above; none for any other area.
DungeonArea* dungeon_of(world::Area& area);

}  // namespace tovel::dungeon
