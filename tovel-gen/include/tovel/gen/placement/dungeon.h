#pragma once
// The dungeon placement of a volume, read from the code and globals of its gcmn overlay.
// Sections 1 to 8 (the volume number, the rooms and floor layouts, the room initialiser
// and dungeon names, the gimmicks, dungeonData and the dungeon types) are built; the
// edited dungeons and every section after them are not, so the table stays out of
// PLACEMENTS.
#include <cstdint>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

// Sections 1 to 7 of the blob, each written once the one before it succeeded.
Result<void> push_head(const Program& program, placement::Blob& blob);

// The table's blob for the volume index; for now every volume ends after section 8 with
// "the edited dungeons and the sections after them are not ported yet".
placement::GeneratorResult generate(std::uint8_t volume);

}  // namespace tovel::dungeon
