// An area made of the input: put words, 28-byte markers, a random field's rows, a dungeon
// floor's 36-byte room cells, items and circle records, run through the placement builders
// against a battle table of 303 foe rows, then stepped, pruned, saved and restored. No
// crash, no read outside a list, no endless loop, and every chain's count equals the walk
// from its head to its tail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "input_reader.h"
#include "tovel/battle/entry.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/races.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/spawn.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/savedata.h"

namespace {

using namespace tovel;
using namespace tovel::battle;

// Field coordinates from -30000 to 30000.
std::uint32_t coordinate(fuzzing::Reader& r) {
  // The remainder is at most 60000, so it fits a signed word before the subtraction: 0 gives
  // -30000 and 60000 gives 30000. Used-up input therefore lands on -30000, not on the origin.
  return ps2f::from_i32(static_cast<std::int32_t>(r.word() % 60001) - 30000);
}
// Braces evaluate left to right, so x is read from the input before y; z is zero and w is one.
ps2f::Vec4 field_point(fuzzing::Reader& r) { return {coordinate(r), coordinate(r), 0, ps2f::kOne}; }

class FuzzWorld final : public EntryWorld {};

// Walks each of the three chains from its head and aborts when the stored count differs from the
// walk's length, when the last slot walked is not the stored tail, or when an empty walk still has
// a head or tail set. It changes nothing, so it can follow any step that links or unlinks entries.
void check_chains(const EntryChains& chains) {
  for (std::size_t c = 0; c < 3; ++c) {
    const std::vector<Slot> walk = chains.walk(c);
    if (static_cast<std::int32_t>(walk.size()) != chains.chains[c].count) std::abort();
    if (!walk.empty() && walk.back() != chains.chains[c].tail) std::abort();
    if (walk.empty() && (chains.chains[c].head || chains.chains[c].tail)) std::abort();
  }
}

}  // namespace

// No minimum size is needed because the reader gives zeros at the end. Values are read in
// sequence, so adding or moving a read shifts the meaning of the bytes after it and of any stored
// inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Reader r{{data, size}};
  // The battle table: 303 ordinary foes by the race table, group maxima of the input.
  Tables tables;
  tables.volume = r.byte() % 4;
  tables.enemies.resize(303);
  // Rows 0, 7, 14 and so on get flag 64 and rows 0, 11, 22 and so on name themselves as
  // kind_source; row 77 gets both. The pattern is fixed, and only word32, from -1 to 4, comes from
  // the input.
  for (std::size_t k = 0; k < tables.enemies.size(); ++k) {
    CharaHead& head = tables.enemies[k].row.head;
    head.flags = (k % 7 == 0) ? 64 : 0x20;
    head.kind_source = (k % 11 == 0) ? static_cast<std::int32_t>(k) : -1;
    head.word32 = static_cast<std::int32_t>(r.byte() % 6) - 1;
    head.char_id = static_cast<std::int16_t>(k);
  }
  for (const races::Race& race : races::table()) tables.race_sizes.push_back(race.rows);
  GimmickTable gimmicks;
  gimmicks.volume = r.byte() % 4;
  gimmicks.gimmicks.resize(r.byte() % 50);
  for (GimmickRow& row : gimmicks.gimmicks) row.group_size = static_cast<std::int32_t>(r.byte() % 5) - 1;
  EncounterTable encounter;
  // The count runs from -1 to 28, and the ids below from -10 to 309, so both negative ids and ids
  // past the 303 foe rows occur.
  encounter.id_count = static_cast<std::int32_t>(r.byte() % 30) - 1;
  for (std::int32_t& id : encounter.ids) id = static_cast<std::int32_t>(r.word() % 320) - 10;

  Scene scene;
  std::vector<EnemyState> states;
  FuzzWorld world;
  SaveData save = SaveData::zeroed();
  Lcg64 random(r.wide());
  // The context borrows the addresses of the locals above, which must therefore outlive each call
  // that is given it.
  EntryCx cx;
  cx.area_kind = r.byte() % 3;
  cx.ids = {static_cast<std::int32_t>(r.byte()), static_cast<std::int32_t>(r.byte()), static_cast<std::int32_t>(r.byte())};
  cx.further = {-1, -1};
  cx.tag_word = r.byte();
  cx.area_code = static_cast<std::int32_t>(r.word());
  cx.tables = &tables;
  cx.gimmicks = &gimmicks;
  cx.scene = &scene;
  cx.enemy_states = &states;
  cx.world = &world;
  cx.random = &random;
  cx.save = &save;
  cx.encounter = &encounter;
  EntryChains chains = EntryChains::make(cx);
  DefaultEntryObject inner;
  BattleEntryObject hooks(inner);

  // Puts and circle words with their markers.
  // Counts stay small (-7 to 7): an area of thousands of foes only makes the frame slow.
  std::vector<std::uint64_t> words(r.byte() % 12);
  for (std::uint64_t& w : words) {
    w = r.wide();
    // The count is the signed top 16 bits of the word. The remainder keeps the sign: FFF5 is -11,
    // which becomes -3 and is stored as FFFD.
    const auto count = static_cast<std::int16_t>(static_cast<std::int16_t>(w >> 48) % 8);
    // Going through an unsigned 16-bit value keeps a negative count from spreading its sign bits
    // when widened; the low 48 bits stay as read.
    w = (w & 0xFFFFFFFFFFFFull) | std::uint64_t{static_cast<std::uint16_t>(count)} << 48;
  }
  // The count byte is read before the markers themselves. The reader hands over what is left when
  // the input runs short, so the length need not be a multiple of the marker size.
  const std::vector<Marker> markers = markers_from_bytes(r.bytes(Marker::kBytes * (r.byte() % 20)));
  const ps2f::Vec4 origin = field_point(r);
  place_puts(chains, cx, hooks, words, markers, origin);
  // The words already placed as puts are tried again as circles; one that yields no placement is
  // skipped.
  for (const std::uint64_t w : words) {
    if (const auto p = circle_placement(w, markers, origin, cx)) entry::pick_foe_kind(chains, cx, hooks, *p);
  }
  // A random field.
  FieldLayout field;
  field.special = static_cast<std::int32_t>(r.byte() % 5) - 1;
  field.special_points.resize(r.byte() % 4);
  for (ps2f::Vec4& p : field.special_points) p = field_point(r);
  field.field_type = static_cast<std::int32_t>(r.byte() % 14) - 1;
  field.type_code = r.byte();
  field.area_points = {field_point(r), field_point(r)};
  // Both row lists are filled by the same reads, the first list completely before the second. A
  // list holds at most 3 rows, a row at most 4 points and 3 second points, and any of them may be
  // empty.
  for (auto* rows : {&field.first_rows, &field.second_rows}) {
    rows->resize(r.byte() % 4);
    for (FieldRow& row : *rows) {
      row.origin = field_point(r);
      row.points.resize(r.byte() % 5);
      for (ps2f::Vec4& p : row.points) p = field_point(r);
      row.second_points.resize(r.byte() % 4);
      for (ps2f::Vec4& p : row.second_points) p = field_point(r);
      row.flag = r.byte() % 2;
    }
  }
  // One generator serves the field builders and, further down, the room cells, so the order of
  // these calls decides which draws each one gets.
  Rng rng{r.word(), 0};
  place_field_objects(chains, cx, hooks, field, rng);
  place_field_treasure(chains, cx, hooks, field, rng);
  const std::uint32_t rejected = r.word();
  FieldGround ground{[rejected](std::int32_t x, std::int32_t y) { return ((rejected >> ((x + y) % 32)) & 1) == 0; },
                     [](const ps2f::Vec4&) { return 0u; }};
  place_field_encounters(chains, cx, hooks, ground, rng, r.byte() % 5, r.byte() % 16, origin);
  // A dungeon floor.
  DungeonLayout floor;
  floor.rooms = rooms_from_bytes(r.bytes(RoomCell::kBytes * (r.byte() % 24)));
  floor.circle_flag = r.byte() % 2;
  // The circle list is always present, though it may hold no circles; the loop below relies on
  // that when it dereferences it.
  floor.circles.emplace(r.byte() % 6);
  for (DungeonCircle& c : *floor.circles) {
    c = {static_cast<std::int32_t>(r.word() % 60000), static_cast<std::int32_t>(r.word() % 60000),
         static_cast<std::int32_t>(r.byte() % 3), static_cast<std::int32_t>(r.byte()), static_cast<std::int32_t>(r.byte())};
  }
  floor.type_word = static_cast<std::int32_t>(r.byte() % 10);
  floor.items.resize(r.byte() % 6);
  for (RoomItem& item : floor.items) item = {field_point(r), r.byte(), r.byte(), r.word()};
  floor.drawn_types = {static_cast<std::int32_t>(r.byte() % 50) - 1, static_cast<std::int32_t>(r.byte() % 50) - 1};
  floor.marked_flags = r.byte() % 4;
  floor.kind_types.resize(r.byte() % 12);
  for (std::int32_t& t : floor.kind_types) t = static_cast<std::int32_t>(r.byte() % 50) - 1;
  floor.angles.resize(r.byte() % 16);
  for (std::uint32_t& a : floor.angles) a = r.word();
  // Taken before room_cells runs and handed to place_dungeon_entries after it.
  const std::uint32_t value = room_value(floor);
  // The draw answers 0 for an empty range, because a remainder by zero is undefined.
  room_cells(chains, cx, hooks, floor, [&](std::uint32_t n) { return n == 0 ? 0 : rng.next() % n; });
  place_dungeon_entries(chains, cx, hooks, floor, value);
  room_marked_cells(chains, cx, hooks, floor);
  check_chains(chains);
  // A circle's release from the input's own origin.
  EntryPlacement origin_circle = circle_placement(r.wide() & ~std::uint64_t{0xFFFE}, markers, origin, cx).value_or(EntryPlacement{});
  // The group fields are overwritten whether or not the word gave a circle, so the release runs
  // even from a default placement. Each starts at -1: mode reaches 2, kind 6, size 3 and word 1.
  origin_circle.group_mode = static_cast<std::int32_t>(r.byte() % 4) - 1;
  origin_circle.group_kind = static_cast<std::int32_t>(r.byte() % 8) - 1;
  origin_circle.group_size = static_cast<std::int32_t>(r.byte() % 5) - 1;
  origin_circle.group_word = static_cast<std::int32_t>(r.byte() % 3) - 1;
  entry::spawn_circle_group(chains, cx, hooks, origin_circle, r.word());
  check_chains(chains);

  // A few frames, then leaving and coming back.
  for (int frame = 0; frame < 3; ++frame) chains.step(cx, hooks);
  check_chains(chains);
  // The snapshot must come before the prune, so that the restore has the entries as they stood
  // after the three frames.
  const EntryChains::Snapshot saved = chains.snapshot(cx);
  chains.prune(cx, (r.byte() & 1) != 0);
  check_chains(chains);
  chains.restore(cx, saved);
  check_chains(chains);
  // After the restore each scene slot must have exactly one enemy state, and the entry list must
  // be at least as long as the slot list; it may be longer.
  if (scene.slot_count() != states.size() || chains.entries.size() < scene.slot_count()) std::abort();
  return 0;
}
