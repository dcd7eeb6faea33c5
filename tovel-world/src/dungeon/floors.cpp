/*
 * Converts generated layout floors into the floor and room records the dungeon runs on, and fixes
 * where the floors are entered. layout_to_floors fills a room from each piece that has a model,
 * then passes it to room_entry_point, which sets the floor's start or exit entry as the piece's
 * flags ask. An entry comes from a named node of the posed room model or, for the start of a
 * single-floor dungeon, from the room's centre.
 */
#include "tovel/world/dungeon/floors.h"

#include <string>

#include "tovel/data/dungeon/random.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/dungeon/area.h"

namespace tovel::dungeon {
namespace {

// Bit patterns of pi/2, pi and -pi/2 as single floats; turned compares bits, so a yaw one rounding
// step away takes the fallback.
constexpr std::uint32_t kQuarter = 0x3FC90FDBu, kHalf = 0x40490FDBu, kQuarterBack = 0xBFC90FDBu;

// The facing of an entry: away from the room's turn, exact bit patterns only.
std::uint32_t turned(std::uint32_t yaw, std::uint32_t fallback) {
  switch (yaw) {
    case 0: return kHalf;
    case kQuarter: return kQuarterBack;
    case kHalf: return 0;
    case kQuarterBack: return kQuarter;
    default: return fallback;
  }
}

// Gives nothing without a model, its file, a pose or an OBJ_0ppp node, and the caller then leaves
// the entry as it was. A yaw of pi/2 gives an entry facing -pi/2; a yaw outside the four quarter
// turns keeps the node's own w.
std::optional<ps2f::Vec4> posed_entry(const DungeonArea& area, const DungeonRoom& room) {
  if (!room.model || !area.models || !area.models->model.file) return std::nullopt;
  const AreaModels& models = *area.models;
  const auto posed = area::area_posed_object(models, room.stage == 1, *room.model, room_placement(room.centre, room.yaw), 1);
  if (!posed) return std::nullopt;
  const auto& names = posed_file(models, *posed).index.objects;
  for (const area::ObjectNode& n : posed->nodes)
    if (n.object_id != 0 && n.object_id < names.size() && names[n.object_id].name == "OBJ_0ppp") {
      const ps2f::Vec4& at = n.world[3];
      return ps2f::Vec4{at.x, at.y, at.z, turned(room.yaw, at.w)};
    }
  return std::nullopt;
}

}  // namespace

bool field_exit_flag(std::uint32_t field_type) { return field_type != 4; }

void room_entry_point(const DungeonArea& area, DungeonFloor& floor, const DungeonRoom& room, std::uint8_t flags,
                      std::uint64_t floor_index, std::uint64_t room_number) {
  const std::uint32_t x = std::bit_cast<std::uint32_t>(room.centre[0]);
  const std::uint32_t y = std::bit_cast<std::uint32_t>(room.centre[1]);
  if ((flags & kFirstRoomFlag) != 0) {
    if (area.single_floor) {
      // The turned facing is used only for field type 4 in slot 0, floor 0, room 0; one mismatch
      // gives w the plain value one.
      const bool plain = area.field_type > 10 || floor_index != 0 || room_number != 0 ||
                         field_exit_flag(area.field_type) || area.slot != 0;
      floor.start_entry = {x, y, 0, plain ? ps2f::kOne : turned(room.yaw, ps2f::kOne)};
    } else if (const auto entry = posed_entry(area, room)) {
      floor.start_entry = *entry;
    }
  }
  if ((flags & kExitRoomFlag) != 0)
    if (const auto entry = posed_entry(area, room)) floor.exit_entry = *entry;
}

std::vector<DungeonFloor> layout_to_floors(const DungeonArea& area, std::span<const LayoutFloor> floors) {
  std::vector<DungeonFloor> out;
  out.reserve(floors.size());
  for (std::size_t f = 0; f < floors.size(); ++f) {
    const LayoutFloor& from = floors[f];
    DungeonFloor floor;
    floor.cells.assign(from.grid.cells().begin(), from.grid.cells().end());
    floor.start_room = from.start_room;
    floor.exit_room = from.exit_room.value_or(kNoRoom);
    for (const LayoutPiece& piece : from.pieces) {
      if (!piece.model) continue;
      DungeonRoom room;
      room.marker_flags.emplace();
      for (const LayoutMarker& m : piece.markers) room.marker_flags->push_back(m.present ? 1 : 0);
      room.centre = piece.centre;
      room.model = std::string(*piece.model);
      room.yaw = yaw_of_rotation(piece.rotation);
      room.set = 1;
      room.kind = piece.kind;
      floor.room_order.push_back(piece.room);
      // Has to come before the move below, since posing the entry reads the room's model name.
      room_entry_point(area, floor, room, piece.flags, f, piece.room);
      if (piece.room < floor.rooms.size()) floor.rooms[piece.room] = std::move(room);
    }
    out.push_back(std::move(floor));
  }
  return out;
}

}  // namespace tovel::dungeon
