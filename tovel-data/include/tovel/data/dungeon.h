#pragma once
// The `dungeon` group: everything the console game's dungeon code keeps in its code and
// tables, from the catalogue of room pieces to the fog sets and colour-table choices,
// and the lookups the dungeon builder asks of it: an area's dungeon types, floor counts,
// fixed floors, fog blocks and colours, and the gimmick sites of a dungeon model file.
//
// References inside a table point into the table's own lists, whose storage never moves
// once read; the record itself is moved into the store once and never copied.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tovel/data/dungeon_grid.h"
#include "tovel/data/error.h"
#include "tovel/data/table_reader.h"
#include "tovel/data/volume.h"

namespace tovel {

class SaveData;
namespace qrs {
struct QrsIndex;
}

// One way a room piece can stand: which exits it opens and how it is turned.
struct PieceVariant {
  std::uint8_t exit_mask = 0;  // side bits 1, 2, 4, 8 and the layout's own marks 16 and 32
  std::uint8_t rotation = 0;   // 0 none, 1 a quarter turn, 2 a half turn, 3 a quarter turn back
  std::vector<std::string_view> names;
};

struct RoomPiece {
  std::string_view name;
  std::int32_t value = 0;
  std::vector<PieceVariant> variants;
};

// One room table: the piece of each dungeon type 0-9.
using PieceTable = std::array<const RoomPiece*, 10>;

// The object names that make a gimmick site of one kind.
struct GimmickPattern {
  std::string_view name;
  bool prefix = false;  // every name that begins with `name`, else only `name` itself
  std::uint8_t kind = 0;  // 0-7

  bool matches(std::string_view object) const {
    return prefix ? object.starts_with(name) : object == name;
  }
};

// The two dungeon types of an area: its first floor's and its other floors'.
struct DungeonTypePair {
  std::uint8_t first_floor = 0;
  std::uint8_t other_floors = 0;
  bool operator==(const DungeonTypePair&) const = default;
};

struct CodeType {
  std::int32_t code = 0;
  std::uint8_t type = 0;
};

// Where the save block keeps the flag that switches the dungeon-type rules.
struct SaveFlagRef {
  enum class Kind : std::uint8_t { Byte, Bit };
  Kind kind = Kind::Byte;
  std::int32_t offset = 0;
  std::int32_t bit = 0;  // for Bit only
};

struct DungeonTypes {
  // Three tables of twelve entries by field type (11 for any other); each entry's low
  // byte is the first floor's type, its high byte the other floors'.
  std::array<std::uint16_t, 36> tables{};
  std::vector<CodeType> codes;        // fixed types of event-area codes
  std::vector<CodeType> codes_after;  // code 0, and every code once a bit flag is set
  SaveFlagRef save_flag;

  // The switching flag in a save block; an offset past the block stops the process.
  bool flag_set(const SaveData& save) const;
  DungeonTypePair dungeon_type(std::uint32_t field_type, std::int32_t code, std::int32_t kind, bool flag) const;
};

// One room of a fixed floor; only the dungeon builder knows what its values mean.
struct RoomInfo {
  std::array<std::int32_t, 5> head{};
  std::uint8_t size = 0;  // 0-2
  std::array<std::int32_t, 3> body{};
  std::uint8_t tag = 0;
  std::array<std::int32_t, 9> tail{};
};

struct Foot {
  std::array<std::int32_t, 8> values{};
};

// A floor that is not generated, keyed by dungeon and floor.
struct FixedFloor {
  std::int32_t dungeon = 0;
  std::int32_t floor = 0;
  std::string_view name;
  std::span<const RoomInfo> rooms;  // one of the table's room_tables
  std::span<const Foot> feet;       // one of the table's foot_tables
};

// Nine values; the last three are the fog colour (red, green, blue) as float bit
// patterns on a 0-255 scale.
using FogBlock = std::array<std::uint32_t, 9>;

struct FogSet {
  std::string_view name;
  std::int32_t value = 0;
  std::array<FogBlock, 4> blocks{};
};

// The fog sets a colour-table type and a texture type select.
struct FogChoice {
  std::uint8_t clut_type = 0;
  std::uint8_t tex_type = 0;
  std::array<const FogSet*, 3> sets{};
};

// A fog set and a block number in it, not range-checked.
struct FogSetChoice {
  const FogSet* set = nullptr;
  std::uint32_t block = 0;
};

struct TexClutPair {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};

struct DungeonTable {
  std::int32_t volume_num = 0;
  std::vector<RoomPiece> pieces;
  std::array<PieceTable, 4> piece_tables{};
  std::array<std::string_view, 10> room_names{};
  std::array<std::string_view, 10> dungeon_names{};
  std::array<std::string_view, 10> dungeon_names_2{};
  std::array<GimmickPattern, 8> gimmicks{};
  std::array<std::int32_t, 22> dungeon_data{};
  DungeonTypes types;
  std::vector<std::vector<RoomInfo>> room_tables;
  std::vector<std::vector<Foot>> foot_tables;
  std::vector<FixedFloor> floors;
  std::int32_t default_floor_count = 0;
  std::vector<std::array<std::int32_t, 2>> floor_counts;  // (dungeon key, floor count)
  std::string_view door_name;
  std::string_view gate_name;
  std::array<std::string_view, 10> door_animations{};
  std::array<std::vector<std::string_view>, 5> clut_lists;
  std::vector<FogSet> fog_sets;
  const FogSet* default_fog = nullptr;
  std::vector<FogChoice> fog_choices;
  std::array<std::array<TexClutPair, 12>, 5> tex_clut{};

  DungeonTable() = default;
  // The references point into this table's lists: a copy would point into the original.
  DungeonTable(const DungeonTable&) = delete;
  DungeonTable& operator=(const DungeonTable&) = delete;
  DungeonTable(DungeonTable&&) = default;
  DungeonTable& operator=(DungeonTable&&) = default;

  // Bad data becomes the reader's stop: "dungeon: rotation {}", "dungeon: gim {}",
  // "dungeon: room size {}" or the index stop of a piece, room table, foot table or fog set.
  static DungeonTable read(store::TableReader& r);

  std::int32_t floor_count(std::int32_t key) const;
  const FixedFloor* find_entry(std::int32_t dungeon, std::int32_t floor) const;
  // The fog block of a dungeon type on a floor, or none when the type's set has no such block.
  const FogBlock* fog_block(std::uint8_t type, std::uint8_t clut, std::uint8_t tex, std::uint32_t floor) const;
  FogSetChoice fog_set(std::uint8_t type, std::uint8_t clut, std::uint8_t tex, std::uint32_t floor) const;

 private:
  const FogChoice* choice(std::uint8_t clut, std::uint8_t tex) const;
};

// Ten piece indexes as references into `pieces`, or the index stop's text for the first
// index that names no piece.
std::expected<PieceTable, std::string> resolve_piece_table(std::span<const std::uint32_t, 10> indexes,
                                                           std::span<const RoomPiece> pieces);

// A block's colour on a 0-1 scale, divided as the console divides.
std::array<std::uint32_t, 3> fog_colour(const FogBlock& block);
// Three float bit patterns as a colour word: red and green masked to a byte, blue
// shifted unmasked; each converted with saturation, not-a-number as 0.
std::uint32_t pack_rgb24(std::uint32_t red, std::uint32_t green, std::uint32_t blue);

// The gimmick sites of each part of a dungeon model, by the part's object name.
struct GimmickCounts {
  using Counts = std::array<std::uint16_t, 8>;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, Counts, NameHash, std::equal_to<>> by_name;

  // Eight zeros for a name without sites.
  Counts get(std::string_view name) const;
};

// Counts, for every animation chunk before the stream, the placed objects that each
// pattern matches. A read past the file or an object number past the name table fails.
DataResult<GimmickCounts> count_gimmicks(const qrs::QrsIndex& file, std::span<const GimmickPattern, 8> patterns);

// One floor of a fixed dungeon on the 80 x 80 grid: every room of the floor stamped in
// list order, its doors on the cells at the middle of their sides.
struct FloorGrid {
  std::optional<std::int32_t> link_room;  // the last room carrying the floor-link mark
  std::vector<MapCell> cells;             // row * 80 + column
  std::vector<const RoomInfo*> rooms;     // the floor's rooms, in list order
  std::uint64_t floor = 0;
  std::int32_t first_mark = 0;  // the last room carrying the first mark, or 0
};

FloorGrid floor_grid(const FixedFloor& dungeon, std::uint64_t floor);
// How many floors of the dungeon keyed (a, b) the player can walk down: the table's count
// for it, cut after the first floor below the last that has no floor-link room. None when
// no dungeon has the keys.
std::optional<std::int32_t> dungeon_floor_count(const DungeonTable& table, std::int32_t a, std::int32_t b);

namespace store {

// The volume's `dungeon` group, loaded once.
const DungeonTable& dungeon(Volume volume);
// The same, with the stop's text as a failure (nothing cached then).
std::expected<const DungeonTable*, std::string> dungeon_checked(Volume volume);

}  // namespace store

}  // namespace tovel
