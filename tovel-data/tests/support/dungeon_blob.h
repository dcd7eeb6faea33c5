#pragma once
// dungeon.bin for tests, written row by row in the order the placement generator writes
// it. By default the least a reader accepts; a test changes the rows it is about.
//
//   tovel::test::DungeonBlob b;
//   b.pieces[0].variants[0].rotation = 4;
//   auto bytes = b.bytes();
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <string>
#include <vector>

#include "tovel/data/dungeon.h"

namespace tovel::test {

struct PieceVariantRow {
  std::uint8_t exit_mask = 1;
  std::uint8_t rotation = 0;
  std::vector<std::string> names;
};

struct RoomPieceRow {
  std::string name;
  std::int32_t value = 0;
  std::vector<PieceVariantRow> variants;
};

struct GimmickRow {
  std::string name;
  std::uint8_t prefix = 1;  // any nonzero byte is a prefix pattern
  std::uint8_t kind = 0;
};

// The eight gimmick patterns the generator writes, in its order.
inline constexpr std::array<GimmickPattern, 8> kGeneratorGimmicks = {{{"OBJ_0ppi", true, 0},
                                                                      {"OBJ_0ppm", true, 1},
                                                                      {"OBJ_0ppg", false, 2},
                                                                      {"OBJ_o_fountain_l0_", false, 3},
                                                                      {"OBJ_0ps0", true, 4},
                                                                      {"OBJ_0ps1", true, 5},
                                                                      {"OBJ_0ps2", true, 6},
                                                                      {"OBJ_0ps3", true, 7}}};
std::array<GimmickRow, 8> generator_gimmick_rows();

struct CodeTypeRow {
  std::int32_t code = 0;
  std::uint8_t type = 0;
};

struct RoomInfoRow {
  std::array<std::int32_t, 5> head{};
  std::uint8_t size = 0;
  std::array<std::int32_t, 3> body{};
  std::uint8_t tag = 0;
  std::array<std::int32_t, 9> tail{};
};

struct FixedFloorRow {
  std::int32_t dungeon = 1;
  std::int32_t floor = 0;
  std::string name;
  std::uint32_t room_table = 0;
  std::uint32_t foot_table = 0;
};

struct FogSetRow {
  std::string name;
  std::int32_t value = 0;
  std::array<std::array<std::uint32_t, 9>, 4> blocks{};
};

struct FogChoiceRow {
  std::uint8_t clut_type = 0;
  std::uint8_t tex_type = 0;
  std::array<std::uint32_t, 3> sets{};
};

// dungeon.bin. By default the least a reader accepts: one piece that every room table
// names, the eight gimmick patterns the generator writes, one fog set as the default.
struct DungeonBlob {
  std::int32_t volume_num = 1;
  std::vector<RoomPieceRow> pieces = {{.name = "room", .variants = {{}}}};
  std::array<std::array<std::uint32_t, 10>, 4> piece_tables{};
  std::array<std::string, 30> names;  // room names, dungeon names, second dungeon names
  std::array<GimmickRow, 8> gimmicks = generator_gimmick_rows();
  std::array<std::int32_t, 22> dungeon_data{};
  std::array<std::uint16_t, 36> type_tables{};
  std::vector<CodeTypeRow> codes;
  std::vector<CodeTypeRow> codes_after;
  std::uint8_t save_flag_tag = 0;  // 0 a byte flag, else a bit flag followed by its bit
  std::int32_t save_flag_offset = 0;
  std::int32_t save_flag_bit = 0;
  std::vector<std::vector<RoomInfoRow>> room_tables;
  std::vector<std::vector<std::array<std::int32_t, 8>>> foot_tables;
  std::vector<FixedFloorRow> floors;
  std::int32_t default_floor_count = 3;
  std::vector<std::array<std::int32_t, 2>> floor_counts;
  std::array<std::string, 12> door_texts;  // door, gate, ten door animations
  std::array<std::vector<std::string>, 5> clut_lists;
  std::vector<FogSetRow> fog_sets = {{.name = "fog"}};
  std::uint32_t default_fog = 0;
  std::vector<FogChoiceRow> fog_choices;
  std::array<std::uint8_t, 120> tex_clut{};

  std::vector<std::uint8_t> bytes() const;
};

// Four room pieces "size0" to "size3", one per room table, each with a variant for every
// exit mask 0-63 turned by mask % 4 and named "r{size}_{mask}{suffix}" for each suffix;
// the special rooms "special0" to "special9".
void every_mask_pieces(DungeonBlob& b, std::initializer_list<std::string_view> suffixes);

}  // namespace tovel::test
