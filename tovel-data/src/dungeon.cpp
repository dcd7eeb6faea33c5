/*
 * Reads a volume's dungeon tables from a TableReader and answers lookups on them: floor counts,
 * fixed floors, fog blocks and dungeon types. DungeonTable::read takes the sections in stored
 * order, because later ones hold indexes into earlier ones, and turns those indexes into pointers
 * or tables as it goes. A bad value goes to the reader's fail, after which the small read
 * functions run on to their end. AreaTable picks a volume's table through the store and hands an
 * area's fields to DungeonTypes, which chooses the type pair.
 */
#include "tovel/data/dungeon.h"

#include <fmt/format.h>

#include "tovel/data/area.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/data/store.h"

namespace tovel {
namespace {

using store::TableReader;

// The exit mask is later compared whole with a room's flags when a layout picks a model, so it
// carries the first-room and exit-room bits as well as the sides.
PieceVariant read_variant(TableReader& r) {
  PieceVariant v;
  v.exit_mask = r.u8();
  v.rotation = r.u8();
  if (v.rotation > 3) r.fail(fmt::format("dungeon: rotation {}", v.rotation));
  v.names = r.vec([](TableReader& r) { return r.text(); });
  return v;
}

RoomPiece read_piece(TableReader& r) {
  RoomPiece p;
  p.name = r.text();
  p.value = r.i32();
  p.variants = r.vec(read_variant);
  return p;
}

GimmickPattern read_gimmick(TableReader& r) {
  GimmickPattern g;
  g.name = r.text();
  g.prefix = r.u8() != 0;
  g.kind = r.u8();
  // A kind indexes the eight counts kept per model, so 7 is the highest with a slot.
  if (g.kind > 7) r.fail(fmt::format("dungeon: gim {}", g.kind));
  return g;
}

CodeType read_code(TableReader& r) {
  CodeType c;
  c.code = r.i32();
  c.type = r.u8();
  return c;
}

DungeonTypes read_types(TableReader& r) {
  DungeonTypes t;
  for (auto& e : t.tables) e = r.u16();
  t.codes = r.vec(read_code);
  t.codes_after = r.vec(read_code);
  t.save_flag.kind = r.u8() != 0 ? SaveFlagRef::Kind::Bit : SaveFlagRef::Kind::Byte;
  t.save_flag.offset = r.i32();
  // The bit number is stored for the Bit kind alone; reading it for a Byte flag would shift every
  // section that follows by four bytes.
  if (t.save_flag.kind == SaveFlagRef::Kind::Bit) t.save_flag.bit = r.i32();
  return t;
}

RoomInfo read_room(TableReader& r) {
  RoomInfo room;
  for (auto& v : room.head) v = r.i32();
  room.size = r.u8();
  // The size is a shift for the room's side, 4 << size cells, so 0 to 2 give 4, 8 and 16.
  if (room.size > 2) r.fail(fmt::format("dungeon: room size {}", room.size));
  for (auto& v : room.body) v = r.i32();
  room.tag = r.u8();
  for (auto& v : room.tail) v = r.i32();
  return room;
}

Foot read_foot(TableReader& r) {
  Foot f;
  for (auto& v : f.values) v = r.i32();
  return f;
}

// An index into `list`, checked as soon as it is read: past the list it is the reader's
// stop, and the reference stays empty.
template <class T>
const T* checked_ref(TableReader& r, const std::vector<T>& list) {
  const std::uint32_t index = r.u32();
  if (r.stopped()) return nullptr;
  if (index >= list.size()) {
    r.fail(store::index_out_of_range_text(index, list.size()));
    return nullptr;
  }
  return &list[index];
}

FogSet read_fog_set(TableReader& r) {
  FogSet f;
  f.name = r.text();
  f.value = r.i32();
  for (auto& block : f.blocks)
    for (auto& v : block) v = r.u32();
  return f;
}

// Low byte first: 0x0302 gives {2, 3}.
std::pair<std::uint8_t, std::uint8_t> entry_types(std::uint16_t entry) {
  return {static_cast<std::uint8_t>(entry & 0xFF), static_cast<std::uint8_t>(entry >> 8)};
}

}  // namespace

// The first index past the catalogue ends the call with its error, so no partial table gets out.
// The pointers refer to the caller's pieces, which must stay in place while the table is in use.
std::expected<PieceTable, std::string> resolve_piece_table(std::span<const std::uint32_t, 10> indexes,
                                                           std::span<const RoomPiece> pieces) {
  PieceTable table{};
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (indexes[i] >= pieces.size()) return std::unexpected(store::index_out_of_range_text(indexes[i], pieces.size()));
    table[i] = &pieces[indexes[i]];
  }
  return table;
}

// The piece tables and fog references point into this object's own pieces and fog_sets vectors, so
// neither may grow once the pointers are taken. Moving a vector keeps its elements in place, so
// the pointers outlast the return; a member-by-member copy would still point into its source.
DungeonTable DungeonTable::read(TableReader& r) {
  DungeonTable t;
  // 1, 2. The volume and the piece catalogue.
  t.volume_num = r.i32();
  t.pieces = r.vec(read_piece);
  // 3. The four room tables, resolved only once all forty indexes are read, so a short
  // file is reported as short rather than as a bad index.
  std::array<std::array<std::uint32_t, 10>, 4> indexes{};
  for (auto& table : indexes)
    for (auto& i : table) i = r.u32();
  for (std::size_t k = 0; k < indexes.size() && !r.stopped(); ++k) {
    auto resolved = resolve_piece_table(indexes[k], t.pieces);
    if (!resolved) r.fail(std::move(resolved.error()));
    else t.piece_tables[k] = *resolved;
  }
  // 4 to 6. Names, gimmick patterns, the dungeon sizes' entries.
  for (auto* names : {&t.room_names, &t.dungeon_names, &t.dungeon_names_2})
    for (auto& name : *names) name = r.text();
  for (auto& g : t.gimmicks) g = read_gimmick(r);
  for (auto& v : t.dungeon_data) v = r.i32();
  // 7 to 9. The type rules, the fixed floors' room and foot tables.
  t.types = read_types(r);
  t.room_tables = r.vec([](TableReader& r) { return r.vec(read_room); });
  t.foot_tables = r.vec([](TableReader& r) { return r.vec(read_foot); });
  // 10. Fixed floors: their indexes become the tables they name, which are complete now.
  t.floors = r.vec([&t](TableReader& r) {
    FixedFloor f;
    f.dungeon = r.i32();
    f.floor = r.i32();
    f.name = r.text();
    if (const auto* rooms = checked_ref(r, t.room_tables)) f.rooms = *rooms;
    if (const auto* feet = checked_ref(r, t.foot_tables)) f.feet = *feet;
    return f;
  });
  // 11 to 14. Floor counts, door and gate names, colour-table names.
  t.default_floor_count = r.i32();
  // Braces fix the order of the two reads, key first and count second.
  t.floor_counts = r.vec([](TableReader& r) { return std::array<std::int32_t, 2>{r.i32(), r.i32()}; });
  t.door_name = r.text();
  t.gate_name = r.text();
  for (auto& name : t.door_animations) name = r.text();
  for (auto& list : t.clut_lists) list = r.vec([](TableReader& r) { return r.text(); });
  // 15 to 17. Fog sets and the choices that point into them.
  t.fog_sets = r.vec(read_fog_set);
  t.default_fog = checked_ref(r, t.fog_sets);
  t.fog_choices = r.vec([&t](TableReader& r) {
    FogChoice c;
    c.clut_type = r.u8();
    c.tex_type = r.u8();
    for (auto& set : c.sets) set = checked_ref(r, t.fog_sets);
    return c;
  });
  // 18. The texture and colour-table type pairs.
  for (auto& row : t.tex_clut)
    for (auto& pair : row) pair = {r.u8(), r.u8()};
  return t;
}

// The first row with the key wins; a key without a row gets the default count.
std::int32_t DungeonTable::floor_count(std::int32_t key) const {
  for (const auto& [k, count] : floor_counts)
    if (k == key) return count;
  return default_floor_count;
}

const FixedFloor* DungeonTable::find_entry(std::int32_t dungeon, std::int32_t floor) const {
  for (const auto& f : floors)
    if (f.dungeon == dungeon && f.floor == floor) return &f;
  return nullptr;
}

const FogChoice* DungeonTable::choice(std::uint8_t clut, std::uint8_t tex) const {
  for (const auto& c : fog_choices)
    if (c.clut_type == clut && c.tex_type == tex) return &c;
  return nullptr;
}

// Types 4 to 7 take blocks 0 to 3 of the second set, so type 6 reads block 2. A floor of 4 or more
// for types 8 and 9, or a type above 9, gives null. With no choice for the pair, type and floor
// are ignored and the default set's first block is returned.
const FogBlock* DungeonTable::fog_block(std::uint8_t type, std::uint8_t clut, std::uint8_t tex,
                                        std::uint32_t floor) const {
  const FogChoice* c = choice(clut, tex);
  if (c == nullptr) return &default_fog->blocks[0];
  // Types 8 and 9 fog by floor; the others by type, the first four from the first set.
  if (type == 8 || type == 9) return floor < 4 ? &c->sets[2]->blocks[floor] : nullptr;
  if (type < 4) return &c->sets[0]->blocks[type];
  return type - 4u < 4 ? &c->sets[1]->blocks[type - 4u] : nullptr;
}

// Chooses as fog_block does but returns the set and block number without looking the block up, so
// the number is not limited here: type 10 gives 6.
FogSetChoice DungeonTable::fog_set(std::uint8_t type, std::uint8_t clut, std::uint8_t tex, std::uint32_t floor) const {
  const FogChoice* c = choice(clut, tex);
  if (c == nullptr) return {default_fog, 0};
  if (type == 8 || type == 9) return {c->sets[2], floor};
  if (type < 4) return {c->sets[0], type};
  return {c->sets[1], type - 4u};
}

// Block words are float bit patterns, hence the divisor in the same form; a stored 127.5 comes
// back as the bits of 0.5.
std::array<std::uint32_t, 3> fog_colour(const FogBlock& block) {
  constexpr std::uint32_t k255 = 0x437F0000;  // 255.0
  return {ps2f::div(block[6], k255), ps2f::div(block[7], k255), ps2f::div(block[8], k255)};
}

// Red goes in the lowest byte: 16.0, 32.0 and 48.0 pack as 0x302010. Red and green keep their low
// eight bits, so 300.0 counts as 44 there instead of running into the next colour.
std::uint32_t pack_rgb24(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  // Truncation toward zero that saturates at the limits, as the console's conversion of
  // an out-of-range colour did; a not-a-number has no value and packs as 0.
  auto to_int = [](std::uint32_t bits) -> std::uint32_t {
    const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
    return nan ? 0u : static_cast<std::uint32_t>(ps2f::to_i32(bits));
  };
  return (to_int(red) & 0xFF) | (to_int(green) & 0xFF) << 8 | to_int(blue) << 16;
}

bool DungeonTypes::flag_set(const SaveData& save) const {
  // The offset is read unsigned, so a negative one lies past the block and stops.
  const auto offset = static_cast<std::size_t>(static_cast<std::uint32_t>(save_flag.offset));
  if (save_flag.kind == SaveFlagRef::Kind::Byte) return save.u8_at(offset) != 0;
  // Bit numbers wrap at 64, so 70 tests bit 6; the mask also keeps the shift below the word's
  // width, where it is defined.
  const unsigned shift = static_cast<std::uint32_t>(save_flag.bit) & 63;
  return ((save.u64_at(offset) >> shift) & 1) != 0;
}

// Looks for the code in a list first and falls back on one of three runs of twelve packed entries.
// A set Bit flag moves the whole lookup to codes_after and run 0, as code 0 does, while a set Byte
// flag merely replaces run 1 with run 2, as kind 3 does. A type found in a list is paired with 0.
DungeonTypePair DungeonTypes::dungeon_type(std::uint32_t field_type, std::int32_t code, std::int32_t kind,
                                           bool flag) const {
  // Field types past 11 share a run's last entry: in run 2, type 14 reads entry 12 * 2 + 11 = 35.
  const std::size_t i = std::min<std::uint32_t>(field_type, 11);
  auto from_codes = [code](const std::vector<CodeType>& list) -> const CodeType* {
    for (const auto& c : list)
      if (c.code == code) return &c;
    return nullptr;
  };
  auto from_table = [&](std::size_t table) {
    const auto [first, other] = entry_types(tables[12 * table + i]);
    return DungeonTypePair{first, other};
  };
  const bool bit_flag = save_flag.kind == SaveFlagRef::Kind::Bit;
  if (code == 0 || (bit_flag && flag)) {
    if (const CodeType* c = from_codes(codes_after)) return {c->type, 0};
    return from_table(0);
  }
  if (const CodeType* c = from_codes(codes)) return {c->type, 0};
  // Tested after the list, so a listed -1 still gets its own type.
  if (code == -1) return {0, 0};
  return from_table(kind == 3 || (flag && !bit_flag) ? 2 : 1);
}

const DungeonTypes& AreaTable::dungeon_types() const {
  // Volumes count from 1 here and from 0 in the store, so 3 becomes index 2; a number outside 1 to
  // 4 uses index 0.
  const Volume volume = volume_num >= 1 && volume_num <= 4 ? Volume::from_index(static_cast<unsigned>(volume_num - 1))
                                                           : Volume::from_index(0);
  return store::dungeon(volume).types;
}

DungeonTypePair AreaTable::dungeon_type_of(const AreaInfo& area, bool flag) const {
  const DungeonTypes& types = dungeon_types();
  if (area.code == 0) return types.dungeon_type(area.field_type, 0, 0, flag);
  const EventArea* event = special_area(area.code, area.code_g_flag);
  // dungeon_type tells only kind 3 apart, so other kinds and a missing event are folded into 0.
  const std::int32_t kind = event != nullptr && event->dungeon_kind == 3 ? 3 : 0;
  return types.dungeon_type(area.field_type, static_cast<std::int32_t>(area.code), kind, flag);
}

namespace store {

const DungeonTable& dungeon(Volume volume) {
  return instance().group<DungeonTable>(volume, Group::Dungeon, &DungeonTable::read);
}

// Uses the same group and read function as dungeon, for callers that want a failure back as text.
std::expected<const DungeonTable*, std::string> dungeon_checked(Volume volume) {
  return instance().group_checked<DungeonTable>(volume, Group::Dungeon, &DungeonTable::read);
}

}  // namespace store

}  // namespace tovel
