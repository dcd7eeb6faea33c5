#pragma once
// What a dungeon tells a starting battle: the gate points found at the marker nodes of
// every room object, the placement points of the current room, the band of the
// encounter, and whether a marker of a room is present at all.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovel/battle/battle_setup.h"
#include "tovel/data/dungeon.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"

namespace tovel::dungeon {

struct AreaModels;
struct DungeonArea;
struct DungeonRoom;

using battle::GatePoint;
using battle::PlacementPoint;

// What the marker rule reads of one item entry of the gimmick set.
struct MarkerItem {
  std::int32_t floor = 0;
  std::int32_t room = 0;
  std::int32_t kind = 0;
};

// The point kind of marker slot 0-7: 0, 1, 2, 2, 3, 4, 5, 6.
std::uint8_t marker_point_kind(std::uint64_t slot);
// The band of an encounter by its type and level; types outside 4-10 give 2.
std::int32_t encounter_band(std::uint32_t type, std::int32_t level);

using RoomMarker = std::pair<std::uint64_t, ps2f::Mat4>;
// The room object's nodes named exactly as each marker slot, slot by slot in node order,
// with their world matrices; empty for a room without a model or one the file lacks.
std::vector<RoomMarker> room_markers(const AreaModels& models, std::span<const GimmickPattern, 8> slots,
                                     const DungeonRoom& room);
// A gate point for every present marker of every room in the floors' room order.
std::vector<GatePoint> gate_points(const DungeonArea& area, std::span<const GimmickPattern, 8> slots);
// The current room's "OBJ_0pr" nodes by digit; empty for entry kind 14, a one-floor
// dungeon, a room with an active gimmick or no room object.
std::vector<PlacementPoint> placement_points(const DungeonArea& area, std::uint32_t entry_kind, bool active_gimmick);
// Whether a marker of point kind `kind` stands in room (floor, room); draws from `rng`
// (seed 13 when unset) for the kinds that are chosen by chance.
bool point_present(std::optional<Rng>& rng, std::span<const MarkerItem> items, bool active, std::uint8_t kind,
                   std::int32_t floor, std::int32_t room);
// The generator a battle is handed: the dungeon's, made (13, 0) when it has none.
Rng battle_rng(DungeonArea& area);

}  // namespace tovel::dungeon
