// The dungeon's steps of a world frame around its drawing.
#include "tovel/world/dungeon/frame.h"

#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/cells.h"

namespace tovel::dungeon {

// Does nothing on frames the world does not advance. Without a room_free source the check passes;
// otherwise it is asked about the player's room, or 15 outside the cells.
std::vector<PieceEvent> step_pieces(DungeonArea& area, const FrameInput& in) {
  if (!in.step) return {};
  const auto [inside, room] = cell_room(area, in.player);
  const std::int32_t checked_room = inside ? room : 15;
  const bool check = in.room_free == nullptr ||
                     in.room_free->free(static_cast<std::int32_t>(area.floor), checked_room);
  // Read before update_pieces, which may set the room up again and match these doors to place the
  // block.
  if (in.save != nullptr) area.used_doors = UsedDoors::read(*in.save);
  return update_pieces(area, inside, room, in.idle, check);
}

// Clearing moved makes an arrival report 1 once; later frames give 0 until moved is set again.
std::uint8_t note_arrival(DungeonArea& area, const FrameInput& in) {
  if (!in.step || area.moved == 0) return 0;
  const auto [inside, room] = cell_room(area, in.player);
  if (!inside || !area.special_room || area.special_room->first != area.floor || area.special_room->second != room ||
      !area.special_object)
    return 0;
  area.moved = 0;
  return 1;
}

}  // namespace tovel::dungeon
