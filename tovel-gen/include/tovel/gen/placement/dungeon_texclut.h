#pragma once
// The texture colour settings: the clutType and texType SetDungeonTexClut chooses for each
// game input (0 to 4) and WORLD_MAN input (0 to 11), found by running the routine in the
// emulator rather than reading its code.
#include <array>
#include <cstdint>
#include <utility>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

// [g][w]: the (clutType, texType) words the run left.
using TexCluts = std::array<std::array<std::pair<std::uint32_t, std::uint32_t>, 12>, 5>;

// The 60 runs of the main executable's routine on one machine: "no symbol {}" for worldman,
// game or the routine, "SetDungeonTexClut: {:?}" for a run that fails.
Result<TexCluts> tex_clut(const Program& main);
// The same for the volume's main executable.
Result<TexCluts> tex_clut(std::uint8_t volume);
// Section 14: the low byte of each word, 120 bytes.
void push_tex_cluts(const TexCluts& cluts, placement::Blob& blob);

}  // namespace tovel::dungeon
