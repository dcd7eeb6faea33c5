#pragma once
// The rooms of a dungeon floor as riv everi meets them: the stage rooms of fixed
// dungeons, which show an animated object of the stage model in place of a room model,
// and the points inside a posed room that entries and candidates are taken from.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::desktop {
class QrsFile;
}
namespace tovel::area {
struct ObjectNode;
struct PosedObject;
}

namespace tovel::dungeon {

struct AreaModels;
struct DungeonFloor;

// What a fixed dungeon's stage record puts in its room: the stage model's object, the
// light object that lights it (none for some) and the yaw the room takes for good.
struct StageRoom {
  std::string_view object;
  std::string_view light;  // empty: no stage light
  std::uint32_t yaw = 0;   // console float bits
};

// The stage room of a record kind; kind 25 depends on the dungeon (its exit value). Any
// other kind makes an ordinary room.
std::optional<StageRoom> stage_room(std::int32_t kind, std::uint32_t exit_value);

// The dungeon group's two node-name prefixes: `q` is tried first for entry points, `p`
// also marks the places of the room's pieces.
struct PointPrefixes {
  std::string_view p;
  std::string_view q;
};

// The riv everi positions of the room's point nodes (those named with prefix Q, else
// those with prefix P), from the room posed at its centre: a stage room (`stage_kind`,
// the kind of the first record of kind 16 or more at the room) from the stage model, else
// the room's own model. None for a room outside the floors, a room without a model, or a
// stage room when the area has no stage model.
std::optional<std::vector<ps2f::Vec4>> room_points(const AreaModels& models, std::span<const DungeonFloor> floors,
                                                   std::uint64_t floor, std::uint64_t room,
                                                   std::optional<std::int32_t> stage_kind, std::uint32_t exit_value,
                                                   PointPrefixes prefixes);

// The model file an object was posed from: the stage model when it was asked for and the
// area has one, else the main model.
const desktop::QrsFile& posed_file(const AreaModels& models, const area::PosedObject& posed);
// The posed object's nodes whose names begin with `prefix`, in node order.
std::vector<const area::ObjectNode*> nodes_named(const AreaModels& models, const area::PosedObject& posed,
                                                 std::string_view prefix);

// The placement of a room object: a turn by `yaw` about z, then the centre (x, y, 0).
ps2f::Mat4 room_placement(std::array<float, 2> centre, std::uint32_t yaw);

}  // namespace tovel::dungeon
