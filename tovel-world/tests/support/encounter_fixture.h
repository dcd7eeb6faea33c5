#pragma once
// Areas whose first frame prepares encounters, built in code: a dungeon handing over
// prepared characters with their records, rooms marked 0, 1 and 2, its gimmick items and
// five encounter points; a field with object cells, a lake and its generator; a town with
// neither. The world around them has the battle data of 303 foe kinds and weapon rows
// that need no disc.
#include <memory>
#include <span>
#include <vector>

#include "load_fakes.h"
#include "tovel/battle/battle_setup.h"
#include "tovel/world/combat/dust_weapons.h"
#include "tovel/world/combat/encounter_parts.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world::testing {

// Every weapon block has two empty rows.
class EncounterRules final : public DustWeaponRules {
 public:
  std::span<const qrEnemyWpInfo> weapon_rows(std::uint8_t, std::string_view) const override { return rows; }
  std::vector<qrEnemyWpInfo> rows = std::vector<qrEnemyWpInfo>(2);
};
class EncounterOps final : public CombatOps {
 public:
  const DustWeaponRules& dust_weapon_rules() const override { return rules; }
  EncounterRules rules;
};

// An area answering the world's set-up query with the set-up it was given.
class EncounterArea final : public RecordingArea {
 public:
  EncounterArea(AreaType type, std::shared_ptr<const battle::BattleSetup> setup)
      : RecordingArea(type, 0), setup(std::move(setup)) {}
  EncounterLayout encounter_layout(const LayoutContext&) override { return {.setup = setup}; }
  std::shared_ptr<const battle::BattleSetup> setup;
};

// The dungeon's four point types, and the member records of its prepared characters
// (the second one empty).
inline constexpr std::array<std::int32_t, 4> kPointTypes{30, 31, 32, 33};
inline constexpr std::array<std::uint32_t, 3> kPreparedIds{5, 0, 7};
// A dungeon on floor 0: prepared party of two and one other, rooms 0, 1 and 2 marked as
// their numbers (room 3 not made), a circle item and a fixed item, the five points of
// kinds 2 and 4 to 7 with the point flag set, its generator at (13, 0).
battle::DungeonBattleField synthetic_dungeon_field();
// A field of two object cells (one, two and three food points, symbol points), a lake
// third in its plain list and its generator at (77, 3).
battle::FieldBattleSetup synthetic_field_setup();

struct EncounterWorld {
  WorldState world;
  EncounterArea* area = nullptr;
  EncounterOps* ops = nullptr;
  // Town kind 0, field 1, dungeon 2.
  EncounterWorld(AreaType type, std::shared_ptr<const battle::BattleSetup> setup, std::int32_t place_kind);
};

}  // namespace tovel::world::testing
