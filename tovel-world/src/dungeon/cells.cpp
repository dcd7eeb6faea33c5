/*
 * Turns the player's position into a map cell and acts on it. cell_event works out whether the
 * cell is stairs, a plain door or a door gimmick, enters the room it leads to and returns a code
 * or a room number; cell_town_change turns that into a town record. A floor change is split
 * between them: enter_floor prepares the new room while area.floor still holds the old floor, and
 * cell_town_change then moves area.floor. Used doors live in the save, and cell_event refreshes
 * the area's copy on each call.
 */
#include "tovel/world/dungeon/cells.h"

#include <algorithm>
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/area.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/floors.h"
#include "tovel/world/town.h"

namespace tovel::dungeon {

std::array<DoorKey, UsedDoors::kEntries> UsedDoors::read(const SaveData& save) {
  std::array<DoorKey, kEntries> out{};
  // The bytes are read as signed, so a free entry comes back as four times -1. Key values must fit
  // a signed byte to be found again: 108 does, while 200 would read back as -56.
  for (std::size_t e = 0; e < kEntries; ++e)
    for (std::size_t k = 0; k < 4; ++k) out[e][k] = save.i8_at(kOffset + 4 * e + k);
  return out;
}

bool UsedDoors::contains(const SaveData& save, const DoorKey& key) {
  const auto entries = read(save);
  return std::ranges::find(entries, key) != entries.end();
}

// Adds the key at most once and in the first free entry. When no entry is free the save is left as
// it was.
void UsedDoors::insert(SaveData& save, const DoorKey& key) {
  if (contains(save, key)) return;
  for (std::size_t e = 0; e < kEntries; ++e) {
    const std::size_t at = kOffset + 4 * e;
    bool free = true;
    // An entry counts as free only if all four bytes are 0xFF; a single -1 inside a key does not
    // free it.
    for (std::size_t k = 0; k < 4; ++k) free = free && save.u8_at(at + k) == 0xFF;
    if (!free) continue;
    for (std::size_t k = 0; k < 4; ++k) save.set_u8(at + k, static_cast<std::uint8_t>(key[k]));
    return;
  }
}

MapCell cell_at(const DungeonArea& area, const ps2f::Vec4& point) {
  if (area.floor >= area.floors.size()) return {};
  const std::uint32_t side = std::bit_cast<std::uint32_t>(750.0f);
  const std::int32_t column = ps2f::to_i32(ps2f::div(point.x, side));
  const std::int32_t row = ps2f::to_i32(ps2f::div(point.y, side));
  // Cells are 750 units wide and stored column by column, 80 to a column: the point (1500, 750) is
  // column 2, row 1, index 161. The sum is done unsigned so that extreme coordinates wrap instead
  // of overflowing a signed integer, and the range test below catches what falls outside.
  const auto index = static_cast<std::int32_t>(static_cast<std::uint32_t>(column) * 80u + static_cast<std::uint32_t>(row));
  const auto& cells = area.floors[area.floor].cells;
  if (index < 0 || static_cast<std::size_t>(index) >= cells.size()) return {};
  return cells[static_cast<std::size_t>(index)];
}

std::pair<bool, std::uint8_t> cell_room(const DungeonArea& area, const ps2f::Vec4& point) {
  const MapCell cell = cell_at(area, point);
  // Room number 15 stands for no room.
  return {cell.room != 15, cell.room};
}

namespace {

enum class Branch : std::uint8_t { PlainDoor, StagePoint, OpeningClip, Exit };

// The door gimmicks of the fixed dungeons, by dungeon number.
struct DoorRow {
  std::uint32_t dungeon;
  std::array<std::int32_t, 2> kinds;  // 0: unused
  std::string_view clip;
  // The number the door is recorded under in the save. Rows 16 and 91 share 108; the other rows
  // use their own dungeon number.
  std::int32_t key_kind;
  Branch branch;
};
constexpr DoorRow kDoorRows[] = {
    {16, {26, 0}, "", 108, Branch::PlainDoor},           {23, {25, 0}, "ANM_se1_3_1a", 23, Branch::OpeningClip},
    {25, {28, 25}, "ANM_se1_4_1a", 25, Branch::OpeningClip}, {48, {29, 0}, "ANM_se2_2_1a", 48, Branch::OpeningClip},
    {71, {30, 0}, "ANM_se3_1_1a", 71, Branch::OpeningClip},  {77, {31, 0}, "ANM_se3_3_1a", 77, Branch::OpeningClip},
    {91, {35, 0}, "", 108, Branch::StagePoint},          {101, {32, 0}, "ANM_se4_2_1a", 101, Branch::OpeningClip},
};
constexpr std::uint32_t kExitDungeons[] = {27, 46, 47, 66, 73, 108};

bool is_exit_dungeon(std::uint32_t code) { return std::ranges::find(kExitDungeons, code) != std::end(kExitDungeons); }

const DoorRow* door_row(std::uint32_t code) {
  const auto row = std::ranges::find(kDoorRows, code, &DoorRow::dungeon);
  return row == std::end(kDoorRows) ? nullptr : &*row;
}

bool free_room(const world::RoomCheck& check, std::uint64_t floor, std::uint64_t room) {
  return check.free(static_cast<std::int32_t>(floor), static_cast<std::int32_t>(room));
}

std::array<float, 2> centre_of(const DungeonArea& area, std::uint64_t room) {
  const DungeonRoom* r = area.room_at(area.floor, room);
  // A room that does not exist gives the point (0, 0) rather than an error.
  return r != nullptr ? r->centre : std::array<float, 2>{};
}

// One door bit: the point moves 1125 units through the door and faces along it; any other
// door byte leaves the point and takes its fourth value as the facing.
ps2f::Vec4 through_door(const ps2f::Vec4& p, std::uint8_t door) {
  // The step is one and a half cells of 750 units. The facings below are raw float bits: pi for
  // door 2, minus half pi for door 4 and plus half pi for door 8.
  const std::uint32_t step = float_bits(1125.0f);
  switch (door) {
    case 1: return {p.x, ps2f::sub(p.y, step), p.z, 0};
    case 2: return {p.x, ps2f::add(p.y, step), p.z, 0x40490FDBu};
    case 4: return {ps2f::sub(p.x, step), p.y, p.z, 0xBFC90FDBu};
    case 8: return {ps2f::add(p.x, step), p.y, p.z, 0x3FC90FDBu};
    default: return p;
  }
}

std::int32_t plain_door(DungeonArea& area, const ps2f::Vec4& point, const MapCell& cell,
                        const world::RoomCheck& room_free) {
  area.entry_point = through_door(point, cell.door);
  enter_floor(area, area.floor, cell.link, free_room(room_free, area.floor, cell.link));
  area.moved = 1;
  return cell.link;
}

}  // namespace

// Returns kNothing, kUpStairs, kDownStairs, kExit or the number of the room entered. The codes
// must stay distinct from room numbers, because cell_town_change takes any other value as a room.
std::int32_t cell_event(DungeonArea& area, const ps2f::Vec4& point, const world::TownState& place,
                        const world::RoomCheck& room_free, SaveData& save) {
  area.used_doors = UsedDoors::read(save);
  if (area.floor >= area.floors.size()) return kNothing;
  const MapCell cell = cell_at(area, point);
  area.room_centre = centre_of(area, cell.room);
  area.previous_place = {place.room, place.floor};
  // The special room is cleared when the player's cell lies in it, before any new room is entered.
  if (area.special_room && *area.special_room == std::pair<std::uint64_t, std::uint64_t>{area.floor, cell.room})
    clear_room(area);
  area.bgm = -1;
  const DungeonFloor& here = area.floors[area.floor];
  if (cell.link == 15 && (cell.room == here.start_room || cell.room == here.exit_room) && area.map_state)
    area.map_refresh = 1;
  // Going up is tested before going down, so a floor whose start and exit room are the same leads
  // up.
  if (cell.link == 15 && cell.room == here.start_room) {
    // On floor 0 there is no room to enter, yet the code is still returned so that
    // cell_town_change can lead out of this section.
    if (area.floor > 0) {
      const std::uint64_t f = area.floor - 1;
      // Going up arrives at the exit of the floor above, and going down arrives at the start of
      // the floor below.
      area.entry_point = area.floors[f].exit_entry;
      enter_floor(area, f, area.floors[f].exit_room, free_room(room_free, f, area.floors[f].exit_room));
    }
    area.moved = 1;
    return kUpStairs;
  }
  if (cell.link == 15 && cell.room == here.exit_room) {
    // A single-floor dungeon returns before anything is entered and before moved is set.
    if (area.single_floor) return kDownStairs;
    if (area.floor + 1 < area.floors.size()) {
      const std::uint64_t f = area.floor + 1;
      area.entry_point = area.floors[f].start_entry;
      enter_floor(area, f, area.floors[f].start_room, free_room(room_free, f, area.floors[f].start_room));
    }
    area.moved = 1;
    return kDownStairs;
  }
  const GimmickRecord* gimmick = nullptr;
  for (const GimmickRecord& g : area.gimmicks)
    if (g.kind >= 16 && g.floor >= 0 && std::uint64_t(g.floor) == area.floor && g.room == cell.link) {
      gimmick = &g;
      break;
    }
  const bool exit = is_exit_dungeon(area.type_code);
  const DoorRow* row = exit ? nullptr : door_row(area.type_code);
  // Past this test row is non-null whenever exit is false, which the key and branch below rely on.
  // Unused kinds of 0 cannot match, as the gimmick's kind is at least 16.
  const bool door_gimmick =
      gimmick != nullptr && (exit || (row != nullptr && std::ranges::find(row->kinds, gimmick->kind) != row->kinds.end()));
  if (!door_gimmick) return plain_door(area, point, cell, room_free);

  const DoorKey key{exit ? std::int32_t(area.type_code) : row->key_kind, place.section, std::int32_t(area.floor),
                    std::int32_t(cell.link)};
  // A door already in the save sets up the player's own room again and reports nothing, so no town
  // record follows.
  if (UsedDoors::contains(save, key)) {
    enter_floor(area, area.floor, cell.room, free_room(room_free, area.floor, cell.room));
    return kNothing;
  }
  const std::array<float, 2> c = centre_of(area, cell.link);
  const Branch branch = exit ? Branch::Exit : row->branch;
  // PlainDoor and Exit return from here; the other two choose an entry point and fall through to
  // the shared entry below.
  switch (branch) {
    case Branch::PlainDoor: return plain_door(area, point, cell, room_free);
    case Branch::StagePoint: {
      const desktop::QrsFile* stage =
          area.models && area.models->stage_model ? area.models->stage_model->file.get() : nullptr;
      // Without a marker the entry point keeps its earlier value.
      if (const auto at = marker01_point(stage, c)) area.entry_point = *at;
      break;
    }
    case Branch::Exit:
      // Of the exit dungeons, only 66 has its door recorded here.
      if (area.type_code == 66) UsedDoors::insert(save, key);
      return kExit;
    case Branch::OpeningClip: {
      area.bgm = 0;
      if (area.models) {
        const auto posed = area::area_posed_object(*area.models, true, row->clip, room_placement(c, 0), 1);
        if (posed)
          if (const area::ObjectNode* node = posed->find_node(posed_file(*area.models, *posed), "OBJ_user_point"))
            area.entry_point = node->world[3];
      }
      break;
    }
  }
  enter_floor(area, area.floor, cell.link, free_room(room_free, area.floor, cell.link));
  area.moved = 1;
  return cell.link;
}

std::optional<world::TownRecord> cell_town_change(DungeonArea& area, world::RoomContext& context) {
  using world::TownRecord;
  const world::TownState& place = context.place;
  if (area.floor < area.floors.size()) {
    // A cell that is neither a door nor a stairs room leads nowhere: no record.
    const MapCell cell = cell_at(area, context.player);
    const DungeonFloor& here = area.floors[area.floor];
    if (cell.link == 15 && cell.room != here.start_room && cell.room != here.exit_room) return std::nullopt;
  }
  const std::int32_t result = cell_event(area, context.player, place, context.room_free, context.save);
  const bool exit_flag = area.field_type > 10 || field_exit_flag(area.field_type);
  auto full = [](std::int32_t section, std::int32_t floor, std::int32_t room, std::int32_t kind = 2) {
    return TownRecord{TownRecord::kFull, kind, TownRecord::kKeep, TownRecord::kKeep, section, floor, room};
  };
  switch (result) {
    case kUpStairs:
      // The place's floor, not area.floor, decides whether the stairs stay inside the section.
      if (place.floor != 0) {
        area.floor = area.floor > 0 ? area.floor - 1 : 0;
        const std::uint64_t room = area.floor < area.floors.size() ? area.floors[area.floor].exit_room : kNoRoom;
        return full(TownRecord::kKeep, std::int32_t(area.floor), std::int32_t(room));
      }
      if (exit_flag) return TownRecord::by_kind(1, std::max<std::int32_t>(std::int32_t(area.exit_value), 0));
      // Changing section clears battle_ready, so the next battle builds its setup afresh.
      area.battle_ready = 0;
      return full(0, 0, std::int32_t(context.parked_key));
    case kDownStairs:
      if (exit_flag || place.section != 0) {
        area.floor += 1;
        return full(TownRecord::kKeep, std::int32_t(area.floor), 0);
      }
      area.battle_ready = 0;
      // The room is parked for the way back. From room 7 of section 0 the record leads to section
      // 1, floor 0, room 0; going up from there yields section 0, floor 0, room 7, provided the
      // key has not been changed meanwhile.
      context.parked_key = static_cast<std::uint32_t>(place.room);
      return full(1, 0, 0);
    case kExit: {
      std::int32_t value = -1;
      switch (area.type_code) {
        case 27: value = 1; break;
        case 46: value = 2; break;
        case 47: value = area.table_volume == 2 ? 9 : 10; break;
        case 66: value = 67; break;
        case 73: value = 4; break;
        case 108: value = area.table_volume == 1 ? 9 : 12; break;
        default: return std::nullopt;
      }
      return TownRecord::by_kind(1, value);
    }
    case kNothing: return std::nullopt;
    // The result is a room number: kind, section and floor are kept and just the room changes.
    default: return full(TownRecord::kKeep, TownRecord::kKeep, result, TownRecord::kKeep);
  }
}

void start_in_room(DungeonArea& area, std::int32_t room) {
  // A negative room leaves the area untouched. Otherwise the start is at the exit entry of floor
  // 0, not its start entry.
  if (room < 0) return;
  area.floor = 0;
  if (!area.floors.empty()) area.entry_point = area.floors[0].exit_entry;
  enter_floor(area, 0, static_cast<std::uint64_t>(room), true);
}

}  // namespace tovel::dungeon
