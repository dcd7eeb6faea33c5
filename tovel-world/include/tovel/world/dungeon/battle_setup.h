#pragma once
// The battle-field record a dungeon answers a starting battle with: what it kept of the
// last battle, the placement points of the room, and the first time in a visit the
// set-up of gate points, gimmicks, rooms and item points; then the generator it hands on.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"
#include "tovel/world/dungeon/battle.h"

namespace tovel::world {
struct FloorState;
struct LeaveRecords;
}  // namespace tovel::world

namespace tovel::dungeon {

// One item entry of the gimmick set, as the battle reads it.
struct ItemEntry {
  std::int32_t kind = 0;
  std::int32_t value = 0;
  std::int32_t floor = -1;
  std::int32_t room = -1;
  std::int32_t x = 0, y = 0;
  friend bool operator==(const ItemEntry&, const ItemEntry&) = default;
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

struct BattleGimmicks {
  std::vector<GimmickCopy> gimmicks;
  std::vector<ItemEntry> items;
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
  std::optional<std::vector<ItemEntry>> items;  // none without a gimmick set
  std::uint8_t dungeon_type = 0;
  std::uint32_t zero = 0;
  std::uint8_t class_flag = 0;
  std::int32_t band = 0;
  std::int32_t battle_value = 0;  // the dungeon type's; no disc data gives it yet
  std::uint8_t has_gimmicks = 0;
  std::uint8_t single_floor = 0;
  std::uint8_t used_gimmick = 0;
};

// What the battle brings: its entry's kind and room and the encounter's type, level and class.
struct BattleEntry {
  std::uint32_t entry_kind = 0;
  std::int32_t entry_room = 0;
  std::uint32_t type = 0;
  std::int32_t level = 0;
  std::uint32_t klass = 0;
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

// What the dungeon keeps of a battle while the party walks on.
struct KeptBattle {
  std::shared_ptr<world::FloorState> record;
  std::shared_ptr<world::LeaveRecords> list;
};

DungeonBattleSetup build_battle_setup(const DungeonArea& area, const BattleGimmicks* set,
                                      std::span<const GimmickPattern, 8> slots, std::int32_t band, bool class_flag);
// The record for a starting battle: the set-up only the first time in a visit, the kept
// battle taken out of `kept`, and the generator made (13, 0) when the dungeon has none.
DungeonBattleField dungeon_battle_field(DungeonArea& area, KeptBattle& kept, const BattleGimmicks* set,
                                        std::span<const GimmickPattern, 8> slots, const BattleEntry& entry);

}  // namespace tovel::dungeon
