// The builders that turn an area's own records into placements: puts and markers of
// towns and fields, circle words, a random field's objects, treasure and encounters, and
// a dungeon floor's rooms and circles.
#include <algorithm>
#include <atomic>

#include "tovel/battle/battle_world.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/bytes.h"
#include "tovel/data/log.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

const log::Target kPlacementLog{"tovel_battle::placement"};

// Floats here are raw 32-bit patterns, so sums and comparisons on them go through ps2f; the
// built-in operators would treat the bits as integers.
constexpr std::uint32_t kCell = 0x44160000u;      // 600.0
constexpr std::uint32_t kBlockCell = 0x44960000u;  // 1200.0
constexpr std::uint32_t kNotNear = 0x45BB8000u;    // 6000.0
constexpr std::uint32_t kPushed = 0x457A0000u;     // 4000.0
constexpr std::uint32_t kClear = 0x455AC000u;      // 3500.0
// A marker counts as relative to the origin only when both of its relative values are above this,
// so 9999 passes and 9998 does not.
constexpr std::int16_t kRelative = 9998;
constexpr std::int32_t kTreasureKind = 18;
constexpr std::int32_t kSpecialKind = 20;
constexpr std::int32_t kChestKind = 21;
constexpr std::uint32_t kVolume1Value = 0x6A7B78;
constexpr std::uint32_t kVolume2Value = 0x6DD8C0;

// The kinds of a field's groups by field type.
constexpr std::int32_t kGroupKinds[] = {23, 24, 25, 26, 33, 27, 28, 29, 30, 31, 32};
// Field types with no chests at their two area points.
bool chestless(std::int32_t t) {
  return t == 28 || (t >= 39 && t <= 42) || (t >= 53 && t <= 57) || (t >= 78 && t <= 82) || (t >= 109 && t <= 113);
}

// Cells here are 600 units wide, half the 1200 step of the encounter grid. A point in the middle
// of encounter cell 3 lies at 600 + 3 * 1200 = 4200 and so gets cell 7.
std::array<std::int32_t, 2> grid_cell(const ps2f::Vec4& p) {
  return {ps2f::to_i32(ps2f::div(p.x, kCell)), ps2f::to_i32(ps2f::div(p.y, kCell))};
}

struct MarkerPoint {
  ps2f::Vec4 position;
  std::uint32_t heading = 0;
  // Tells a marker that really stands at zero from a lookup that missed, since both give the same
  // position.
  bool found = false;
};

MarkerPoint marker_point(std::uint64_t word, std::span<const Marker> markers, const ps2f::Vec4& origin) {
  // The id is bits 32 to 47 of the word, taken without sign, so a marker whose id is negative
  // can't be matched from a word.
  const auto id = static_cast<std::int32_t>((word >> 32) & 0xFFFF);
  if (const auto at = marker_by_id(markers, id, origin)) return {at->position, at->heading, true};
  // A miss still gives a usable point, zero with w at one, so callers place the object there
  // instead of dropping it.
  return {{0, 0, 0, ps2f::kOne}, 0, false};
}

// An object of a random field's layout: no snap to the ground, the field's key.
EntryPlacement field_object(const EntryCx& cx, const ps2f::Vec4& at, std::int32_t kind) {
  EntryPlacement p;
  p.position = at;
  p.mode = 1;
  p.kind = kind;
  // Callers outside a field replace this key after the call; place_dungeon_entries does so for its
  // treasure rooms.
  p.key = {1, cx.id_for(1), -1, -1};
  p.cell = {-1, -1};
  p.group_word = -1;
  p.ground = 0;
  return p;
}

ps2f::Vec4 offset_by(const ps2f::Vec4& point, const ps2f::Vec4& origin) {
  // The w lane is taken from the point and not summed; adding the origin's w would turn a one into
  // a two.
  return {ps2f::add(point.x, origin.x), ps2f::add(point.y, origin.y), ps2f::add(point.z, origin.z), point.w};
}

// A draw below n by the volume's remainder: signed in the first two volumes (a negative
// one is no index), unsigned in the later ones.
std::optional<std::size_t> point_draw(EntryCx& cx, std::size_t n) {
  // The draw is made before the volume is looked at, so a refused negative result has still moved
  // the random source on. n must not be zero. With r = 0xFFFFFFFF and n = 3 the signed form sees
  // -1 and gives no index, while the unsigned form gives 0.
  const std::uint32_t r = cx.random_ref().next_u32();
  // Without gimmick tables the signed rule of the first two volumes applies.
  const bool unsigned_volume = cx.gimmicks != nullptr && cx.gimmicks->volume >= 2;
  if (unsigned_volume) return r % static_cast<std::uint32_t>(n);
  const std::int32_t m = signed_remainder(static_cast<std::int32_t>(r), static_cast<std::int32_t>(n));
  if (m < 0) return std::nullopt;
  return static_cast<std::size_t>(m);
}

// A circle of the area's own, which counts when it closes and floats above the ground.
EntryPlacement circle_at(const ps2f::Vec4& at, std::array<std::int32_t, 4> key) {
  EntryPlacement p = dungeon_entry(at, kCircleKind, key);
  p.group_word = -1;
  p.ground = -1;
  return p;
}

}  // namespace

std::optional<MarkerPlace> marker_by_id(std::span<const Marker> markers, std::int32_t id, const ps2f::Vec4& origin) {
  // Markers beyond the first kLooked are ignored even when their id matches, and of several with
  // one id the first wins.
  const std::size_t n = std::min(markers.size(), Marker::kLooked);
  for (std::size_t i = 0; i < n; ++i) {
    const Marker& m = markers[i];
    if (m.id != id) continue;
    ps2f::Vec4 at = m.position;
    // Both values must pass the limit; with just one above it the position is taken as absolute.
    if (m.relative_x > kRelative && m.relative_y > kRelative) {
      at = {ps2f::add(at.x, origin.x), ps2f::add(at.y, origin.y), ps2f::add(at.z, origin.z), at.w};
    }
    return MarkerPlace{at, m.heading};
  }
  return std::nullopt;
}

std::vector<Marker> markers_from_bytes(std::span<const std::uint8_t> bytes) {
  std::vector<Marker> out;
  // A tail shorter than a whole record is dropped, and empty input gives an empty list. Records
  // hold the position at 0, the id at 16, the heading at 20 and the two signed relative values at
  // 24 and 26.
  for (std::size_t at = 0; at + Marker::kBytes <= bytes.size(); at += Marker::kBytes) {
    const std::uint8_t* b = bytes.data() + at;
    out.push_back({{le::u32(b), le::u32(b + 4), le::u32(b + 8), le::u32(b + 12)},
                   static_cast<std::int32_t>(le::u32(b + 16)),
                   le::u32(b + 20),
                   static_cast<std::int16_t>(le::u16(b + 24)),
                   static_cast<std::int16_t>(le::u16(b + 26))});
  }
  return out;
}

std::vector<RoomCell> rooms_from_bytes(std::span<const std::uint8_t> bytes) {
  std::vector<RoomCell> out;
  for (std::size_t at = 0; at + RoomCell::kBytes <= bytes.size(); at += RoomCell::kBytes) {
    const std::uint8_t* b = bytes.data() + at;
    // Bytes 16 to 31 of a record are not read. Bytes 32 and 33 are signed because a room
    // coordinate may be negative, while byte 34 stays unsigned.
    out.push_back({{le::u32(b), le::u32(b + 4), le::u32(b + 8), le::u32(b + 12)},
                   static_cast<std::int8_t>(b[32]),
                   static_cast<std::int8_t>(b[33]),
                   b[34]});
  }
  return out;
}

std::optional<PutPlacement> put_placement(std::uint64_t word, std::span<const Marker> markers,
                                          const ps2f::Vec4& origin, const EntryCx& cx) {
  // The word packs four 16-bit fields from the low end: this code, the kind, the marker id and the
  // count. A code counts when it leaves 5 or 6 over 32, so 37 is a put and 39 is not.
  const auto code = static_cast<std::int16_t>(word);
  const std::int32_t rem = signed_remainder(code, 32);
  if (code == -1 || (rem != 5 && rem != 6)) return std::nullopt;
  const MarkerPoint at = marker_point(word, markers, origin);
  PutPlacement out;
  EntryPlacement& p = out.placement;
  p.position = at.position;
  p.heading = at.heading;
  p.save_bit = -1;
  p.group_mode = -1;
  p.group_kind = 0;
  p.group_size = -1;
  p.mode = 0;
  p.kind = static_cast<std::int16_t>(word >> 16);
  const std::int32_t k = cx.area_kind;
  // Just area kinds 1 and 2 look up an id; the others carry -1 in that place of the key.
  p.key = {k, k == 1 || k == 2 ? cx.id_for(k) : -1, cx.further[0], cx.further[1]};
  p.cell = {-1, -1};
  p.group_word = 0;
  p.ground = -1;
  const std::uint64_t high = word >> 48;
  // A count field of 0 or 1 means one object, and 2 or more is taken as it stands. The cast is
  // signed, so from 0x8000 up the count is negative and the loop in place_puts makes nothing.
  out.count = (high >> 1) != 0 ? static_cast<std::int16_t>(high) : 1;
  return out;
}

std::optional<EntryPlacement> circle_placement(std::uint64_t word, std::span<const Marker> markers,
                                               const ps2f::Vec4& origin, const EntryCx& cx) {
  // The low 16 bits must be 0 or 1 for a circle, and that same bit then becomes the group mode.
  // Put codes such as 5 or 37 are turned away here, so one list of words can hold both.
  if ((word & 0xFFFF) > 1) return std::nullopt;
  MarkerPoint at = marker_point(word, markers, origin);
  if (!at.found) at.position = {0, 0, 0, ps2f::kOne};
  EntryPlacement p;
  p.position = at.position;
  p.save_bit = -1;
  p.group_mode = static_cast<std::int32_t>(word & 1);
  p.group_kind = static_cast<std::int16_t>(word >> 16);
  const auto size = static_cast<std::int16_t>(word >> 48);
  // Zero, one and negative sizes all become a group of one.
  p.group_size = size < 2 ? 1 : size;
  p.mode = 1;
  p.kind = kCircleKind;
  p.key = cx.key();
  // Worked out from the final position, so it has to follow the marker lookup; a circle whose
  // marker is missing lands in cell 0, 0.
  p.cell = grid_cell(p.position);
  p.group_word = 0;
  p.ground = -1;
  return p;
}

void place_puts(EntryChains& chains, EntryCx& cx, EntryObject& hooks, std::span<const std::uint64_t> words,
                std::span<const Marker> markers, const ps2f::Vec4& origin) {
  for (const std::uint64_t word : words) {
    const auto put = put_placement(word, markers, origin, cx);
    if (!put) continue;
    // The copies all get the same placement; nothing here spreads them out.
    for (std::int32_t i = 0; i < put->count; ++i) entry::step_member(chains, cx, hooks, put->placement, 1);
  }
}

void place_field_objects(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const FieldLayout& layout, Rng& rng) {
  // 1. The field's one special object.
  const std::int32_t i = layout.special;
  // Index 0 means no special object, so the first entry of special_points is never used; an index
  // past the end is ignored as well.
  if (i > 0 && static_cast<std::size_t>(i) < layout.special_points.size()) {
    const ps2f::Vec4& row = layout.special_points[static_cast<std::size_t>(i)];
    // The height is forced to zero while the row's own w is kept.
    entry::pick_foe_kind(chains, cx, hooks, field_object(cx, {row.x, row.y, 0, row.w}, kSpecialKind));
  }
  // 2. The groups: a few objects of the field type's kind at distinct points of a row.
  const std::int32_t t = layout.field_type;
  // A type outside 0 to 10 falls back to the first kind, 23. The table isn't in numeric order:
  // type 4 gives 33 and type 5 gives 27.
  const std::int32_t kind = t >= 0 && t <= 10 ? kGroupKinds[t] : kGroupKinds[0];
  const std::int32_t size = cx.gimmicks ? cx.gimmicks->group_size(kind) : 0;
  for (const auto* rows : {&layout.first_rows, &layout.second_rows}) {
    for (const FieldRow& row : *rows) {
      const std::size_t count = row.points.size();
      // Must come before the draw: a count of zero would divide by zero, and more than three would
      // overrun taken. A skipped row uses up no random numbers.
      if (count < 1 || count > 3) continue;
      // The loop below runs to n inclusive, so this picks one to count objects: a draw of 7 with
      // three points gives n = 1 and two objects. The number comes from rng and the points from
      // the random source in cx, so the two sequences advance separately.
      const std::uint32_t n = rng.next() % static_cast<std::uint32_t>(count);
      std::array<bool, 3> taken{};
      for (std::uint32_t m = 0; m <= n; ++m) {
        // A random source that keeps answering taken points would hang the console here;
        // the group stops short instead, keeping the draws it made.
        std::optional<std::size_t> at;
        // A negative draw leaves the index empty and a taken point leaves it filled, and both cost
        // a try. The loop can therefore end on either, which is why both are tested again after
        // it.
        for (std::int32_t tries = 0; (!at || taken[*at]) && tries < kEncounterTries; ++tries) {
          at = point_draw(cx, count);
        }
        if (!at || taken[*at]) {
          // Static, so the warning is logged once for the whole run of the program, however many
          // rows stop short; the exchange keeps that true across threads.
          static std::atomic<bool> told{false};
          if (!told.exchange(true)) kPlacementLog.warn("a field row found no free point; its group stops short");
          break;
        }
        taken[*at] = true;
        entry::step_member(chains, cx, hooks, field_object(cx, offset_by(row.points[*at], row.origin), kind), size);
      }
    }
  }
}

void place_field_treasure(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const FieldLayout& layout, Rng& rng) {
  // 1. The two chests, where the field has them.
  if (!chestless(layout.type_code)) {
    // These points are used as they stand, with no row origin added, unlike the row treasures
    // below.
    for (const ps2f::Vec4& at : layout.area_points) {
      entry::pick_foe_kind(chains, cx, hooks, field_object(cx, at, kChestKind));
    }
  }
  // 2. Now and then a treasure at one of a row's points (41 in 100 rows have none).
  auto row_treasure = [&](const FieldRow& row) {
    const std::size_t h = row.second_points.size();
    // Leaves before any draw, so an empty row does not shift the random sequence, and the
    // remainder below never divides by zero.
    if (h == 0) return;
    // Remainders 0 to 40 are 41 values. A row that stops here has used one draw, one that goes on
    // uses two.
    if (rng.next() % 100 <= 40) return;
    const std::size_t at = rng.next() % static_cast<std::uint32_t>(h);
    entry::pick_foe_kind(chains, cx, hooks,
                         field_object(cx, offset_by(row.second_points[at], row.origin), kTreasureKind));
  };
  for (const FieldRow& row : layout.first_rows) row_treasure(row);
  for (const FieldRow& row : layout.second_rows) {
    // Rows of the second list without flag 1 are passed over without a draw.
    if (row.flag == 1) row_treasure(row);
  }
}

void place_field_encounters(EntryChains& chains, EntryCx& cx, EntryObject& hooks, const FieldGround& ground, Rng& rng,
                            std::int32_t mode, std::int32_t sub_kind, const ps2f::Vec4& origin) {
  if (mode == 3) return;
  // 1. Which of the 16 blocks get a circle: two a round.
  const std::int32_t marked = mode == 0 ? 4 : mode == 1 ? 8 : 12;
  std::array<bool, 16> circle{};
  for (std::int32_t m = 0; m < marked; ++m) {
    std::uint32_t b = 0;
    do {
      // A block already marked is drawn again. The loop can end because at most 12 of the 16
      // blocks are ever marked.
      b = rng.next() & 15;
    } while (circle[b]);
    circle[b] = true;
  }
  // With a nonzero id every block gets a circle. The draws above are made all the same, so the
  // sequence that picks the points below starts at the same place either way.
  if (cx.id_for(1) != 0) circle.fill(true);
  // 2. One point a block, on a cell the area accepts and clear of the origin.
  const std::uint8_t sel = cx.tables_ref().volume;
  std::vector<ps2f::Vec4> chosen;
  for (std::int32_t k = 0; k < 16; ++k) {
    // The 40 by 40 cells split into 16 blocks of 10 by 10, row by row. Block 6 has xb = 20 and yb
    // = 10, so it draws from cells 20 to 29 across and 10 to 19 down.
    const std::int32_t xb = (k % 4) * 10, yb = (k / 4) * 10;
    std::optional<ps2f::Vec4> point;
    for (std::int32_t tries = 0; tries < kEncounterTries && !point; ++tries) {
      // Across is drawn before down, and both before the cell is tested, so a refused cell costs
      // two draws and one try. Changing that order changes every later point.
      const std::int32_t cx_cell = static_cast<std::int32_t>(rng.next() % 10) + xb;
      const std::int32_t cy_cell = static_cast<std::int32_t>(rng.next() % 10) + yb;
      if (ground.accepts && !ground.accepts(cx_cell, cy_cell)) continue;
      // The 600 added puts the point in the middle of its 1200-wide cell: cell 23 gives 600 +
      // 27600 = 28200.
      ps2f::Vec4 at{ps2f::add(kCell, ps2f::mul(kBlockCell, ps2f::from_i32(cx_cell))),
                    ps2f::add(kCell, ps2f::mul(kBlockCell, ps2f::from_i32(cy_cell))), 0, ps2f::kOne};
      if (ground.height) at.z = ground.height(at);
      std::uint32_t d = distance_2d(sel, origin, at);
      for (const ps2f::Vec4& before : chosen) {
        if (ps2f::lt(distance_2d(sel, before, at), kNotNear)) d = kPushed;
      }
      if (ps2f::lt(kClear, d)) point = at;
    }
    // A block that runs out of tries stays empty, and the remaining blocks still get their turn.
    if (!point) continue;
    chosen.push_back(*point);
    // Sub-kind 14 places nothing, but its blocks go through the same draws and leave rng in the
    // same state as the others would.
    if (sub_kind == 14) continue;
    // 3. A circle in a marked block, else an open foe.
    EntryPlacement p;
    p.position = *point;
    p.key = {1, cx.id_for(1), -1, -1};
    p.ground = -1;
    if (circle[static_cast<std::size_t>(k)]) {
      // This replaces the whole placement, so the key is handed through and the cell is set only
      // afterwards.
      p = circle_at(*point, p.key);
      p.cell = grid_cell(*point);
    } else {
      p.mode = 0;
      p.kind = -1;
      p.cell = {-1, -1};
    }
    entry::pick_foe_kind(chains, cx, hooks, p);
  }
}

void place_dungeon_entries(EntryChains& chains, EntryCx& cx, EntryObject& hooks, DungeonLayout& layout,
                           std::uint32_t value) {
  // 1. The value the circles carry in their w lane.
  const std::uint8_t volume = cx.gimmicks ? cx.gimmicks->volume : 0;
  // Volumes 2 and 3 keep the caller's value. The others override it: zero when no encounter mark
  // is set, else the volume's constant. Only the floor's own circles of step 3 carry it; a room's
  // circle keeps the w of its room.
  if (volume != 2 && volume != 3) {
    const bool marks = cx.encounter != nullptr && std::ranges::any_of(cx.encounter->marks, [](std::int32_t m) {
      return m != 0;
    });
    value = !marks ? 0 : volume == 0 ? kVolume1Value : volume == 1 ? kVolume2Value : 0;
  }
  const std::int32_t id = cx.id_for(2);
  const std::size_t looked = std::min(layout.rooms.size(), DungeonLayout::kLooked);
  // 2. The rooms' circle cells.
  for (std::size_t i = 0; i < looked; ++i) {
    RoomCell& room = layout.rooms[i];
    if (room.kind != 1) continue;
    // Written into the caller's layout, so the change outlasts this call and records that the room
    // has been used.
    room.kind = DungeonLayout::kTakenRoom;
    ps2f::Vec4 at = room.position;
    at.z = 0;
    entry::pick_foe_kind(chains, cx, hooks, circle_at(at, {2, id, room.room_x, room.room_y}));
  }
  // 3. The floor's own circles, numbered by its counter.
  if (layout.circle_flag == 1 && layout.circles) {
    for (const DungeonCircle& c : *layout.circles) {
      if (c.word != 1) continue;
      EntryPlacement p = circle_at({ps2f::from_i32(c.x), ps2f::from_i32(c.y), 0, value}, {2, id, c.room_x, c.room_y});
      // Only circles with word 1 use up a number. A counter of 5 gives the first of them 5 and
      // stands at 6 for the next, and the caller's layout keeps the advanced count.
      p.save_bit = layout.counter++;
      entry::pick_foe_kind(chains, cx, hooks, p);
    }
  }
  // 4. The treasure rooms of the two floor types that have them.
  if (layout.type_word != 8 && layout.type_word != 9) return;
  const std::int32_t size = cx.gimmicks ? cx.gimmicks->group_size(kTreasureKind) : 0;
  // Kind is the outer loop, so rooms are filled by kind first and by index second: rooms of kinds
  // 5, 3, 3 are taken in the order 1, 2, 0.
  for (const std::uint8_t kind : {3, 4, 5, 6}) {
    for (std::size_t i = 0; i < looked; ++i) {
      RoomCell& room = layout.rooms[i];
      if (room.kind != kind) continue;
      room.kind = DungeonLayout::kTakenRoom;
      EntryPlacement p = field_object(cx, room.position, kTreasureKind);
      // Replaces the field key that field_object set with the dungeon's own, so the object is tied
      // to its floor and room.
      p.key = {2, id, room.room_x, room.room_y};
      entry::step_member(chains, cx, hooks, p, size);
    }
  }
}

}  // namespace tovel::battle
