#pragma once
// Which of a room's eight gates are open this time: a gate's kind comes from its index,
// and the chance kinds draw from the dungeon's own generator, so the same seed opens the
// same gates.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/rng.h"
#include "tovel/world/dungeon/battle.h"

namespace tovel::dungeon {

// One flag (1 open) for each gate index of `gates` (0 to 7; a larger index is a broken
// layout and stops the program), in order, for the room (floor, room). The dungeon's
// generator starts at seed 13 on its first draw.
std::vector<std::uint8_t> gate_flags(std::optional<Rng>& rng, std::span<const MarkerItem> items, bool active,
                                     std::span<const std::uint64_t> gates, std::int32_t floor, std::int32_t room);

}  // namespace tovel::dungeon
