#pragma once
// An area's encounters on its first frame: the pieces the set-up is built from. The
// dungeon's points draw their types from its generator, the script's character entries
// find their markers, and the script's "entry" and "entry_mc" items become foes, magic
// circles and characters through the battle's placement builders.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "tovel/battle/entry.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"
#include "tovel/world/world_parts.h"

namespace tovel::combat {

// One draw of the dungeon builder's generator, as a number below `n`. Room data that asks
// for a draw below 0 would end the game on the console; here it answers 0, draws nothing
// and says so once.
std::uint32_t rng_below(Rng& rng, std::uint32_t n);

// The variant the combat mode tracker starts with: the party call byte's 8, 9 and 10
// give 1, 2 and 3, anything else 0.
std::int32_t mode_variant(std::uint8_t party_call);

// An item of the script's lists as the placement builders read it: the four words from
// the low end.
std::uint64_t entry_word(const world::FileEntry& item);

// Where a character of an "entry" item of kind 3 or 4 stands: its marker among the first
// 15, else the 16th when there are that many, else the origin with no heading; a negative
// id stands at (0, 0, 0, 1) facing 0. A relative marker counts from the player.
battle::MarkerPlace chara_marker(std::span<const battle::Marker> markers, std::int16_t id,
                                 const ps2f::Vec4& player);

// A dungeon's encounter point (its "OBJ_0pr" digit) with the four entry types its points
// choose from: kind 2 takes the type the draw's low two bits name, kinds 4 to 7 their
// own. Every point draws once, whatever its kind.
struct DungeonPoint {
  std::uint8_t kind = 2;
  ps2f::Vec4 position{0, 0, 0, ps2f::kOne};
};
battle::EntryPlacement point_placement(const DungeonPoint& point, const std::array<std::int32_t, 4>& types,
                                       Rng& rng, const battle::EntryCx& cx);
void place_dungeon_points(battle::EntryChains& chains, battle::EntryCx& cx, battle::EntryObject& hooks,
                          std::span<const DungeonPoint> points, const std::array<std::int32_t, 4>& types,
                          Rng& rng);

// The character callback of kinds 3 and 4: the item and where it stands (heading in
// radians, console float).
using PlaceChara = std::function<void(const world::FileEntry&, const battle::MarkerPlace&)>;

// The script's items, "entry" then "entry_mc", in list order; the boss number of the
// last "entry" item of kind 7, if any.
std::optional<std::int32_t> place_script_entries(battle::EntryChains& chains, battle::EntryCx& cx,
                                                 battle::EntryObject& hooks, std::span<const world::FileEntry> items,
                                                 std::span<const world::FileEntry> circles,
                                                 std::span<const battle::Marker> markers, const ps2f::Vec4& player,
                                                 const PlaceChara& place_chara);

}  // namespace tovel::combat
