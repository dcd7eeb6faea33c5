#pragma once
// What an area hands its first frame's encounters, in the form the battle's builders
// read: a dungeon's prepared characters, rooms, encounter points and generator, a
// field's layout, ground, circle centre and generator. The area's own battle set-up
// (`battle::BattleSetup`) is turned into these once, on that frame.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/battle/battle_setup.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/rng.h"
#include "tovel/world/combat/encounters.h"
#include "tovel/world/scene.h"
#include "tovel/world/world_parts.h"

namespace tovel::world {

// What a dungeon keeps of a fight while the party walks on: the characters the event
// party had made, in their three groups, and the members' records beside them.
struct FloorState {
  battle::PreparedGroups groups;
};
struct LeaveRecords {
  std::vector<std::optional<MemberRecord>> records;
};

}  // namespace tovel::world

namespace tovel::combat {

struct DungeonPart {
  std::vector<std::optional<world::MemberRecord>> records;
  std::vector<DungeonPoint> points;
  std::optional<battle::PreparedGroups> groups;
  std::optional<battle::DungeonLayout> rooms;
  Rng rng{13, 0};
  std::uint8_t point_flag = 0;
  std::array<std::int32_t, 4> types{};
};

struct FieldPart {
  battle::FieldLayout layout;
  Rng rng;
  battle::FieldGround ground;
  ps2f::Vec4 centre{0, 0, 0, ps2f::kOne};
  std::int32_t selector = 0;
  std::int32_t field_id = 0;
};

// A dungeon's battle field as the builders read it. Its rooms come from the set-up of the
// visit's first battle (none afterwards): every made room of every floor, its floor and
// number as its room coordinates and its size kind as its mark; its item entries of
// kind 1 are the floor's circles, the others its fixed items. The points' four entry
// types are the dungeon type's battle vector, its battle word's low byte the point flag.
DungeonPart dungeon_part(const battle::DungeonBattleField& field);
// A field's set-up as the builders read it: its special object is the first lake among
// the plain objects, its rows the object cells (food points for the groups, symbol points
// for the treasure), its two fixed points the entrance's in-point and the start; the
// ground accepts a cell no object stands on and answers the generated heights. The
// circle selector is the caller's.
FieldPart field_part(const battle::FieldBattleSetup& setup, std::int32_t selector);
// The area's encounter groups as the encounter table reads them: the file list's first
// half the puts, its second the circles. What names a foe kind past the records marks
// nothing (a put keeps its own-group bit).
battle::AreaEncounters area_encounters(const world::EntryParams& params, const battle::Tables& tables,
                                       std::span<const battle_rules::EnemyList> lists);
// Every foe kind the area's encounter groups can bring, ascending: the kinds an empty
// encounter table marks for them.
std::vector<std::int32_t> area_foe_kinds(const world::EntryParams& params, const battle::Tables& tables,
                                         std::span<const battle_rules::EnemyList> lists);

// The dungeon's prepared characters, rooms and points, in that order; the new slots of
// the prepared characters paired with their records. `skip_circles` leaves the rooms'
// circles out.
std::vector<std::pair<battle::Slot, world::MemberRecord>> place_dungeon_part(battle::EntryChains& chains,
                                                                            battle::EntryCx& cx,
                                                                            battle::EntryObject& hooks,
                                                                            DungeonPart& part, bool skip_circles);
// The field's three builders on the part's generator: groups, encounters, treasure.
void place_field_part(battle::EntryChains& chains, battle::EntryCx& cx, battle::EntryObject& hooks, FieldPart& part);

}  // namespace tovel::combat
