#pragma once
// What a battle starting in an area is set up from, as the area hands it over: a field
// gives its objects, its generated field, its generator and start; a dungeon gives what
// it kept of the last battle, the room's placement points, its generator and, the first
// time in a visit, the gate points, gimmicks, rooms and item points of all its floors.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"

namespace tovel {
struct Field;
}
namespace tovel::world {
// The battle record and list a dungeon keeps while the party walks on.
struct FloorState;
struct LeaveRecords;
}  // namespace tovel::world

namespace tovel::battle {

// ---- A field ------------------------------------------------------------------------

// One object of the field's plain list as the combat keeps it: what it is, where it
// stands, its model objects and, for an animated one, the clip and time it was at.
struct FieldBattleObject {
  std::int32_t kind = 0;
  ps2f::Vec4 position;
  std::uint32_t scale = ps2f::kOne;
  std::vector<std::int32_t> ids;
  std::optional<std::size_t> clip;
  std::uint32_t time = 0;
  friend bool operator==(const FieldBattleObject&, const FieldBattleObject&) = default;
};

struct BattleCell {
  ps2f::Vec4 position;
  bool animated = false;
  // Points of the model's nodes, relative to the object: those named "OBJ_xgfood0a..."
  // and those named "OBJ_xgsymb...".
  std::vector<ps2f::Vec4> food, symbols;
  friend bool operator==(const BattleCell&, const BattleCell&) = default;
};

struct FieldBattleObjects {
  // Shared copies of the plain list's objects, in its order.
  std::vector<std::shared_ptr<const FieldBattleObject>> objects;
  std::vector<BattleCell> cells;  // rows (y) outer, columns (x) inner
  std::size_t first_lake = 0;     // in the plain list; 0 without one
  ps2f::Vec4 entry;               // the last entrance's "DMY_inpoint0" over its position
  std::int32_t value = 0;
  std::uint32_t field_type = 0;
};

struct FieldBattleSetup {
  FieldBattleObjects objects;
  std::shared_ptr<const Field> field;
  Rng rng;
  ps2f::Vec4 start;  // the generated start, w 1.0
  std::int32_t context_value = 0;
  std::int32_t entry_value = 0;
};

// ---- A dungeon ----------------------------------------------------------------------

struct GatePoint {
  ps2f::Vec4 position{};
  std::uint64_t zero = 0;
  std::uint32_t facing = 0;  // console float bits
  std::int32_t zero2 = 0;
  std::uint8_t floor = 0;  // counts floors from 0, wrapping
  std::uint8_t room = 0;
  std::uint8_t kind = 0;  // 0-6
  friend bool operator==(const GatePoint&, const GatePoint&) = default;
};

struct PlacementPoint {
  std::uint8_t digit = 0;  // 2, 4, 5, 6 or 7
  std::uint32_t x = 0, y = 0, z = 0;
  std::uint32_t weight = ps2f::kOne;
  friend bool operator==(const PlacementPoint&, const PlacementPoint&) = default;
};

// One item entry of the dungeon's gimmick set, as the battle reads it.
struct DungeonItemEntry {
  std::int32_t kind = 0;
  std::int32_t value = 0;
  std::int32_t floor = -1;
  std::int32_t room = -1;
  std::int32_t x = 0, y = 0;
  friend bool operator==(const DungeonItemEntry&, const DungeonItemEntry&) = default;
};

// A gimmick of the set in its short form.
struct GimmickCopy {
  std::int32_t floor = 0;
  std::int32_t room = 0;
  std::int32_t kind = 0;
  std::int32_t active = 0;
  std::int32_t next = 0;
  friend bool operator==(const GimmickCopy&, const GimmickCopy&) = default;
};

struct BattleRoom {
  std::array<float, 2> centre{};
  std::uint8_t kind = 0;
  std::uint8_t set = 0;
  std::uint16_t zero = 0;
  friend bool operator==(const BattleRoom&, const BattleRoom&) = default;
};

struct ItemPoint {
  std::int32_t found = 0;
  ps2f::Vec4 point{};
  friend bool operator==(const ItemPoint&, const ItemPoint&) = default;
};

struct DungeonBattleSetup {
  std::vector<GatePoint> gates;
  std::vector<GimmickCopy> gimmicks;
  std::vector<std::vector<BattleRoom>> rooms;  // fifteen a floor, empty slots included
  std::vector<ItemPoint> item_points;
  std::optional<std::vector<DungeonItemEntry>> items;  // none without a gimmick set
  std::uint8_t dungeon_type = 0;
  std::uint32_t zero = 0;
  std::uint8_t class_flag = 0;
  std::int32_t band = 0;
  std::int32_t battle_value = 0;  // the dungeon type's; no disc data gives it yet
  std::uint8_t has_gimmicks = 0;
  std::uint8_t single_floor = 0;
  std::uint8_t used_gimmick = 0;
};

struct DungeonBattleField {
  std::shared_ptr<world::LeaveRecords> kept_list;
  std::vector<PlacementPoint> placement;
  std::shared_ptr<world::FloorState> kept_record;
  std::optional<DungeonBattleSetup> setup;  // none once made in this visit
  Rng rng;
  std::array<std::uint8_t, 16> battle_vector{};  // the dungeon type's; no disc data gives it yet
  std::uint32_t battle_word = 0;
  std::int64_t last = -1;
};

// ---- Either -------------------------------------------------------------------------

struct BattleSetup {
  std::variant<FieldBattleSetup, DungeonBattleField> form;
};

}  // namespace tovel::battle
