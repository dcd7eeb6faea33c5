#pragma once
// The current room's gimmick pieces and block: the pieces' clips play while riv everi is
// idle, their wall part sinks while the room closes, the room is set up again when the
// closing ends, and a block stands at the room point nearest the door it was pushed
// through.
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area/posed.h"

namespace tovel::dungeon {

struct DungeonArea;
struct DungeonRoom;

struct PieceEvent {
  std::uint8_t kind = 0;  // 0 a piece started, 1 the wall started closing
  ps2f::Vec4 position{};  // the piece's placement
  friend bool operator==(const PieceEvent&, const PieceEvent&) = default;
};

// One frame of the pieces. Outside the room (`inside` false) only the bottom floor's
// pieces step; inside, only those of the current room.
std::vector<PieceEvent> update_pieces(DungeonArea& area, bool inside, std::uint8_t room, bool idle, bool check);
void setup_special_room(DungeonArea& area, const DungeonRoom& room, bool check);
void replace_pieces(DungeonArea& area, std::vector<area::PosedObject> pieces);
// The room made ready to open again: fresh pieces, frozen until the close step.
void reopen_special_room(DungeonArea& area, std::uint64_t floor, std::uint64_t room);
// The room starts closing: the pieces thaw and the counter runs the first piece's clip.
void close_special_room(DungeonArea& area);
// The room's point nearest `point` in the plane, closer than 12000; the earlier wins a tie.
std::optional<ps2f::Vec4> nearest_room_point(const DungeonArea& area, std::uint64_t floor, std::uint64_t room,
                                             const ps2f::Vec4& point);

}  // namespace tovel::dungeon
