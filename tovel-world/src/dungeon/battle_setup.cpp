/*
 * Gathers what a battle in a dungeon needs from the area. dungeon_encounter_layout turns the
 * layout context into a BattleEntry, has dungeon_battle_field fill the field and wraps that in a
 * shared setup. Building a field changes its arguments: the kept record and list are taken over,
 * and battle_ready is set. While battle_ready is nonzero the setup part stays default-constructed,
 * so whoever wants it built again has to clear the flag first.
 */
#include "tovel/world/dungeon/battle_setup.h"

#include <algorithm>
#include <utility>

#include "tovel/data/ps2f.h"
#include "tovel/world/area.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/pieces.h"

namespace tovel::dungeon {
namespace {

constexpr std::int32_t kEmptyGroupSlot = 20;

// Whether the first of the dungeon's records that is a used door leads on to another.
bool used_gimmick(const DungeonArea& area) {
  for (const GimmickRecord& g : area.gimmicks) {
    // The order of the key (number, slot, floor, room) has to match the keys cell_event writes to
    // the save, since area.used_doors is filled from there.
    const std::array<std::int32_t, 4> key{std::int32_t(area.exit_value), area.slot, g.floor, g.room};
    // The first record found among the used doors decides: if its fourth slot is 20 the answer is
    // false, even when a later record would also match.
    if (std::ranges::find(area.used_doors, key) != area.used_doors.end()) return g.slots[3] != kEmptyGroupSlot;
  }
  return false;
}

ItemPoint item_point(const DungeonArea& area, const ItemEntry& item) {
  // An item that fails the test still yields a default point, which keeps item_points index for
  // index with items. The sign tests come before the casts, where -1 would turn into a huge index.
  if (item.kind != 3 || item.value != 6 || item.floor < 0 || item.room < 0) return {};
  const ps2f::Vec4 at{ps2f::from_i32(item.x), ps2f::from_i32(item.y), 0, 0};
  const auto found = nearest_room_point(area, std::uint64_t(item.floor), std::uint64_t(item.room), at);
  return found ? ItemPoint{1, *found} : ItemPoint{};
}

bool active_at(const BattleGimmicks* set, std::uint64_t floor, std::int32_t room) {
  if (set == nullptr) return false;
  return std::ranges::any_of(set->gimmicks, [&](const GimmickCopy& g) {
    return g.active != 0 && std::uint64_t(std::int64_t(g.floor)) == floor && g.room == room;
  });
}

}  // namespace

DungeonBattleSetup build_battle_setup(const DungeonArea& area, const BattleGimmicks* set,
                                      std::span<const GimmickPattern, 8> slots, std::int32_t band, bool class_flag) {
  DungeonBattleSetup out;
  out.gates = gate_points(area, slots);
  if (set != nullptr) {
    out.items = set->items;
    out.gimmicks = set->gimmicks;
    out.item_points.reserve(set->items.size());
    for (const ItemEntry& item : set->items) out.item_points.push_back(item_point(area, item));
    out.used_gimmick = used_gimmick(area) ? 1 : 0;
  }
  out.rooms.reserve(area.floors.size());
  for (const DungeonFloor& floor : area.floors) {
    // An entry is added even for a floor without rooms, so the outer index stays the floor number.
    std::vector<BattleRoom>& rooms = out.rooms.emplace_back();
    for (const DungeonRoom& r : floor.rooms) rooms.push_back({r.centre, r.kind, r.set, 0});
  }
  out.dungeon_type = area.dungeon_type;
  out.class_flag = class_flag ? 1 : 0;
  out.band = band;
  out.has_gimmicks = set != nullptr ? 1 : 0;
  out.single_floor = area.single_floor ? 1 : 0;
  return out;
}

DungeonBattleField dungeon_battle_field(DungeonArea& area, KeptBattle& kept, const BattleGimmicks* set,
                                        std::span<const GimmickPattern, 8> slots, const BattleEntry& entry) {
  DungeonBattleField out;
  if (area.battle_ready == 0)
    out.setup = build_battle_setup(area, set, slots, encounter_band(entry.type, entry.level), entry.klass == 131);
  area.battle_ready = 1;
  // The exchange leaves null behind in kept, so a second battle does not receive the same record
  // or list unless they are filled again.
  out.kept_record = std::exchange(kept.record, nullptr);
  out.kept_list = std::exchange(kept.list, nullptr);
  out.rng = battle_rng(area);
  out.placement = placement_points(area, entry.entry_kind, active_at(set, area.floor, entry.entry_room));
  return out;
}

BattleEntry battle_entry(const world::LayoutContext& context) {
  return {.entry_kind = context.entry_kind,
          .entry_room = context.entry_room,
          .type = context.encounter_type,
          .level = context.encounter_level,
          .klass = context.encounter_class};
}

world::EncounterLayout dungeon_encounter_layout(DungeonArea& area, KeptBattle& kept, const BattleGimmicks* set,
                                                std::span<const GimmickPattern, 8> slots,
                                                const world::LayoutContext& context) {
  auto setup = std::make_shared<battle::BattleSetup>(
      battle::BattleSetup{dungeon_battle_field(area, kept, set, slots, battle_entry(context))});
  return {.setup = std::move(setup), .second = -1};
}

}  // namespace tovel::dungeon
