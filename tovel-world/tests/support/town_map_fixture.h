#pragma once
// A town map made in code: a 256 x 256 town picture "xtown01" and the arrow "xallow0" in
// an archive, the map record and the keyed place lists of the five towns.
#include <memory>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/map/town.h"

namespace tovel::map::testing {

// The archive with the town picture (every texel index 1) and the arrow; without either
// when asked.
ArchiveRef town_archive(bool picture = true, bool arrow = true);

// The record of town 0: picture "xtown01"/"TEX_xtown01", scale 1.0 both ways, no offsets,
// arrow, callout and party layouts 0, the party pen 8 and 8.
TownMapRecord town_record();

// "RT01ICONPOS" to "RT05ICONPOS", six places each (place i at picture (20 + 20 i, 60 + 30 i),
// icon texels (0, 24 i)); `short_town` gets five.
std::vector<TownIcons> town_icons(int short_town = -1);

// The map of the record over the archive (the build must succeed).
TownAreaMap town_map(const TownMapRecord& record, unsigned volume = 0);

}  // namespace tovel::map::testing
