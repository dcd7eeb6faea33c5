#pragma once
// A random dungeon's floors as the layout grew them, turned into the records the dungeon
// walks: the cells, the made rooms in their slots and order, and the entry points of the
// start and exit rooms.
#include <cstdint>
#include <span>
#include <vector>

namespace tovel {
struct LayoutFloor;
}

namespace tovel::dungeon {

struct DungeonArea;
struct DungeonFloor;
struct DungeonRoom;

// Whether leaving a dungeon of this field type upward goes back to the field: clear only
// for field type 4; types past the table count as set.
bool field_exit_flag(std::uint32_t field_type);

// The entry points a made room gives its floor: `flags` bit 0x10 the start entry, 0x20 the
// exit entry; `floor_index` and `room` are the room's place. A single-floor dungeon's start
// is the room centre; otherwise the room's "OBJ_0ppp" node, facing away from the room's turn.
void room_entry_point(const DungeonArea& area, DungeonFloor& floor, const DungeonRoom& room, std::uint8_t flags,
                      std::uint64_t floor_index, std::uint64_t room_number);

std::vector<DungeonFloor> layout_to_floors(const DungeonArea& area, std::span<const LayoutFloor> floors);

}  // namespace tovel::dungeon
