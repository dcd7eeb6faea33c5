#pragma once
// The dungeon placement of a volume, read from the code and globals of its gcmn overlay
// and, for the texture colour settings, from runs of a routine of its main executable.
#include <cstdint>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

// Sections 1 to 7 of the blob, each written once the one before it succeeded.
Result<void> push_head(const Program& program, placement::Blob& blob);

// Sections 8 to 13, from the dungeon types to the fog.
Result<void> push_tail(const Program& program, placement::Blob& blob);

// The table's blob for the volume index: the gcmn sections, then the texture colour
// settings from the runs of the main executable's routine.
placement::GeneratorResult generate(std::uint8_t volume);

}  // namespace tovel::dungeon
