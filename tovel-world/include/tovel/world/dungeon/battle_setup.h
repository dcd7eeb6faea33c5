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
struct EncounterLayout;
struct FloorState;
struct LayoutContext;
struct LeaveRecords;
}  // namespace tovel::world

namespace tovel::dungeon {

// The record's parts are the battle's own types.
using ItemEntry = battle::DungeonItemEntry;
using battle::BattleRoom;
using battle::DungeonBattleField;
using battle::DungeonBattleSetup;
using battle::GimmickCopy;
using battle::ItemPoint;

struct BattleGimmicks {
  std::vector<GimmickCopy> gimmicks;
  std::vector<ItemEntry> items;
};

// What the battle brings: its entry's kind and room and the encounter's type, level and class.
struct BattleEntry {
  std::uint32_t entry_kind = 0;
  std::int32_t entry_room = 0;
  std::uint32_t type = 0;
  std::int32_t level = 0;
  std::uint32_t klass = 0;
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

// What the world's layout context tells the dungeon of the battle.
BattleEntry battle_entry(const world::LayoutContext& context);
// The dungeon's answer to the world's battle set-up query: its battle-field record as the
// set-up, with no second part.
world::EncounterLayout dungeon_encounter_layout(DungeonArea& area, KeptBattle& kept, const BattleGimmicks* set,
                                                std::span<const GimmickPattern, 8> slots,
                                                const world::LayoutContext& context);

}  // namespace tovel::dungeon
