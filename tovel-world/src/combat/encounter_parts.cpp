/*
 * Converts an area's battle set-up into self-contained parts and then places those parts into the
 * entry chains. dungeon_part and field_part gather the layout, the points and a random generator;
 * place_dungeon_part and place_field_part later draw from that generator, so the order of their
 * calls decides the outcome. Separately, area_encounters turns the area's file entries into
 * encounter data and screens out unknown foe kinds, and area_foe_kinds runs that result through a
 * marking table to list the kinds the area can produce.
 */
#include "tovel/world/combat/encounter_parts.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <string_view>

#include "tovel/data/bytes.h"
#include "tovel/data/field/generate.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"

namespace tovel::combat {
namespace {

const log::Target kPartsLog{"tovel_world::combat"};

// A put code with this bit names its own group; the random group is drawn three kinds at
// a time.
constexpr std::int16_t kOwnGroupBit = 0x40;
constexpr std::int32_t kGroupDraws = 3;

// A gimmick set's item entry of this kind is one of the floor's magic circles.
constexpr std::int32_t kCircleItem = 1;
// The generated field's occupancy grid: 40 x 40 cells, x major.
constexpr std::int32_t kFieldCells = 40;

battle::DungeonLayout room_layout(const battle::DungeonBattleSetup& setup) {
  battle::DungeonLayout out;
  for (std::size_t f = 0; f < setup.rooms.size(); ++f) {
    for (std::size_t r = 0; r < setup.rooms[f].size(); ++r) {
      const battle::BattleRoom& room = setup.rooms[f][r];
      // Rooms that are not set are skipped, but floor and room keep their original indices. If
      // rooms 0 and 2 of a floor are set, the output holds two rooms numbered 0 and 2, so a
      // position in out.rooms is not a room number.
      if (room.set != 1) continue;
      // The centre's bits are carried over unchanged, whereas the item positions below are whole
      // numbers and go through from_i32.
      out.rooms.push_back({{std::bit_cast<std::uint32_t>(room.centre[0]), std::bit_cast<std::uint32_t>(room.centre[1]), 0,
                            ps2f::kOne},
                           static_cast<std::int8_t>(f),
                           static_cast<std::int8_t>(r),
                           room.kind});
    }
  }
  out.circle_flag = setup.has_gimmicks;
  if (setup.items) {
    std::vector<battle::DungeonCircle> circles;
    for (const battle::DungeonItemEntry& item : *setup.items) {
      if (item.kind == kCircleItem) {
        // Circles keep their whole-number coordinates, unlike the other items.
        circles.push_back({item.x, item.y, 1, item.floor, item.room});
      } else {
        out.items.push_back({{ps2f::from_i32(item.x), ps2f::from_i32(item.y), 0, ps2f::kOne},
                             item.floor,
                             item.room,
                             static_cast<std::uint32_t>(item.value)});
      }
    }
    // Assigned whenever the set-up has an item list, even if no circle was in it; without a list
    // the field keeps its initial state.
    out.circles = std::move(circles);
  }
  out.type_word = setup.dungeon_type;
  return out;
}

battle::FieldGround field_ground(std::shared_ptr<const Field> field) {
  if (!field) return {};
  battle::FieldGround ground;
  // Both functions capture the shared pointer by value, so the field lives as long as the ground
  // or a copy of it does.
  ground.accepts = [field](std::int32_t x, std::int32_t y) {
    // Each axis is checked before the two are combined. Otherwise x 1 with y -1 would give index
    // 39 and quietly read the cell at x 0, y 39.
    if (x < 0 || y < 0 || x >= kFieldCells || y >= kFieldCells) return false;
    const std::span<const std::uint8_t> taken = occupancy(*field);
    // For x 2 and y 5 the index is 85. A zero there means the cell is free; an index past the
    // grid's end is refused.
    const auto at = static_cast<std::size_t>(x * kFieldCells + y);
    return at < taken.size() && taken[at] == 0;
  };
  ground.height = [field](const ps2f::Vec4& at) { return FieldMap::height_at(*field, at.x, at.y).value_or(0); };
  return ground;
}

}  // namespace

DungeonPart dungeon_part(const battle::DungeonBattleField& field) {
  DungeonPart part;
  if (field.kept_list) part.records = field.kept_list->records;
  if (field.kept_record) part.groups = field.kept_record->groups;
  part.points.reserve(field.placement.size());
  for (const battle::PlacementPoint& p : field.placement) part.points.push_back({p.digit, {p.x, p.y, p.z, p.weight}});
  if (field.setup) part.rooms = room_layout(*field.setup);
  part.rng = field.rng;
  // Only the low byte is kept, and place_dungeon_part places no points when it is zero. A word of
  // 0x100 therefore counts as zero.
  part.point_flag = static_cast<std::uint8_t>(field.battle_word);
  for (std::size_t i = 0; i < part.types.size(); ++i) {
    // Each type is four little-endian bytes, so type 2 comes from bytes 8 to 11.
    part.types[i] = static_cast<std::int32_t>(le::u32(field.battle_vector.data() + 4 * i));
  }
  return part;
}

FieldPart field_part(const battle::FieldBattleSetup& setup, std::int32_t selector) {
  FieldPart part;
  const battle::FieldBattleObjects& objects = setup.objects;
  battle::FieldLayout& layout = part.layout;
  // Clamped before the cast, so an index too large for 32 bits becomes INT32_MAX and not a
  // negative number.
  layout.special = static_cast<std::int32_t>(std::min<std::size_t>(objects.first_lake, INT32_MAX));
  layout.special_points.reserve(objects.objects.size());
  for (const auto& object : objects.objects) {
    // A missing object still takes a place, at the origin, so that point i goes on belonging to
    // object i.
    layout.special_points.push_back(object ? object->position : ps2f::Vec4{0, 0, 0, ps2f::kOne});
  }
  layout.field_type = static_cast<std::int32_t>(objects.field_type);
  layout.type_code = setup.context_value;
  layout.area_points = {objects.entry, setup.start};
  layout.first_rows.reserve(objects.cells.size());
  for (const battle::BattleCell& cell : objects.cells) {
    layout.first_rows.push_back({cell.position, cell.food, cell.symbols, 0});
  }
  part.rng = setup.rng;
  part.ground = field_ground(setup.field);
  part.centre = setup.start;
  part.selector = selector;
  part.field_id = setup.context_value;
  return part;
}

std::vector<std::int32_t> area_foe_kinds(const world::EntryParams& params, const battle::Tables& tables,
                                         std::span<const battle_rules::EnemyList> lists) {
  // The marks go into a local table, so asking for the kinds leaves the caller's encounter state
  // alone. The index of a mark is the kind, which makes the list ascending and free of repeats.
  battle::EncounterTable table;
  battle::entry::mark_area_foes(table, tables, lists, area_encounters(params, tables, lists));
  std::vector<std::int32_t> kinds;
  for (std::size_t k = 0; k < table.marks.size(); ++k) {
    if (table.marks[k] != 0) kinds.push_back(static_cast<std::int32_t>(k));
  }
  return kinds;
}

battle::AreaEncounters area_encounters(const world::EntryParams& params, const battle::Tables& tables,
                                       std::span<const battle_rules::EnemyList> lists) {
  // Disc data naming a foe kind past the records would end the game on the console; such
  // a put or circle marks nothing and such a random group is not drawn, said once.
  const auto known = [&](std::int32_t kind) { return battle::foe_kind(tables, kind).has_value(); };
  const auto tell = [](std::string_view what) {
    // One flag serves puts, circles and groups across all calls, so only the first unknown kind
    // met in the whole run is logged.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) kPartsLog.warn("the area's {} names a foe kind past the foe records; it marks none", what);
  };
  battle::AreaEncounters out;
  // The entries are taken by value because the loop may rewrite the kind; params stays as it was.
  for (world::FileEntry e : params.lists[0]) {
    const std::int32_t rem = e.kind % 32;
    if (e.kind != -1 && (rem == 5 || rem == 6) && !known(static_cast<std::int16_t>(e.id))) {
      tell("put");
      // Put kind 5 with an unknown foe becomes -1. Kind 69 has the group bit, so it becomes 64,
      // whose remainder by 32 is 0 and no longer names a single foe, while the bit survives.
      e.kind = (e.kind & kOwnGroupBit) != 0 ? kOwnGroupBit : -1;
    }
    out.puts.push_back(entry_word(e));
  }
  for (world::FileEntry e : params.lists[1]) {
    if (e.kind == 0 && !known(static_cast<std::int16_t>(e.id))) {
      tell("circle");
      // Only circles of kind 0 are checked against the foe records; changing the kind to 1 takes
      // the unknown id out of that case.
      e.kind = 1;
    }
    out.circles.push_back(entry_word(e));
  }
  out.random_group = params.level_derived ? 1 : 0;
  out.list_row = params.town_index;
  out.list_group = params.encounter_kind;
  out.list_start = params.level;
  out.area_number = params.code;
  if (out.random_group != 0) {
    for (const std::uint32_t kind : battle_rules::encounter_foes(tables.volume, lists, out.list_row, out.list_group,
                                                                 out.list_start, kGroupDraws)) {
      // The upper limit is tested first so that the cast cannot turn a large kind negative. One
      // unknown kind switches off the whole group, not just that draw.
      if (kind > static_cast<std::uint32_t>(INT32_MAX) || !known(static_cast<std::int32_t>(kind))) {
        tell("encounter group");
        out.random_group = 0;
        break;
      }
    }
  }
  return out;
}

std::vector<std::pair<battle::Slot, world::MemberRecord>> place_dungeon_part(battle::EntryChains& chains,
                                                                            battle::EntryCx& cx,
                                                                            battle::EntryObject& hooks,
                                                                            DungeonPart& part, bool skip_circles) {
  // 1. The prepared characters, each beside its record; an empty record is left out.
  std::vector<std::pair<battle::Slot, world::MemberRecord>> records;
  if (part.groups) {
    const std::vector<battle::Slot> slots = battle::entry::add_prepared(chains, cx, *part.groups);
    // Slots and records are matched by position, and the shorter list sets the limit. A character
    // without a record has still been added to the chains; it is only missing from the returned
    // pairs.
    const std::size_t n = std::min(slots.size(), part.records.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (part.records[i]) records.emplace_back(slots[i], *part.records[i]);
    }
  }
  // 2. The rooms, on a copy: the drawn ones, the circles, the marked ones.
  if (part.rooms) {
    battle::DungeonLayout rooms = *part.rooms;
    // Taken before room_cells is handed the layout, then passed to the entries placed after it.
    const std::uint32_t value = battle::room_value(rooms);
    battle::room_cells(chains, cx, hooks, rooms, [&](std::uint32_t n) { return rng_below(part.rng, n); });
    if (!skip_circles) battle::place_dungeon_entries(chains, cx, hooks, rooms, value);
    battle::room_marked_cells(chains, cx, hooks, rooms);
  }
  // 3. The encounter points go on drawing where the rooms left the generator.
  if (part.point_flag != 0) place_dungeon_points(chains, cx, hooks, part.points, part.types, part.rng);
  return records;
}

void place_field_part(battle::EntryChains& chains, battle::EntryCx& cx, battle::EntryObject& hooks, FieldPart& part) {
  // The three calls share part.rng, so reordering them would change what each one draws. The
  // generator is left advanced in the part, where the caller can read it back.
  battle::place_field_objects(chains, cx, hooks, part.layout, part.rng);
  battle::place_field_encounters(chains, cx, hooks, part.ground, part.rng, part.selector, part.field_id, part.centre);
  battle::place_field_treasure(chains, cx, hooks, part.layout, part.rng);
}

}  // namespace tovel::combat
