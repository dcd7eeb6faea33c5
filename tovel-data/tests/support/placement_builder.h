#pragma once
// Group files for tests, written value by value the way the table writer lays them
// out, and the `area` and `dungeon` placement blobs in their field order. The sound and
// field blobs join them here.
//
//   tovel::test::TableBytes b;
//   b.u32(2).text("Hidden").option_text(std::nullopt);
//   tovel::test::AreaBlob area;
//   area.keywords.push_back({.word = "Hidden", .position = 0, .id = 1});
//   auto bytes = area.bytes();
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/dungeon.h"

namespace tovel::test {

class TableBytes {
 public:
  TableBytes& u8(std::uint8_t v);
  TableBytes& u16(std::uint16_t v);
  TableBytes& u32(std::uint32_t v);
  TableBytes& u64(std::uint64_t v);
  TableBytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  // A 32-bit length and the bytes as they are (valid UTF-8 or not).
  TableBytes& text(std::string_view s);
  TableBytes& option_text(const std::optional<std::string>& s);
  TableBytes& raw(std::string_view bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct KeywordRow {
  std::string word;
  std::uint32_t position = 0;
  std::uint8_t table = 1;
  std::int32_t id = 0;
  std::int32_t rank = 0;
  std::int32_t field_type = 255;
  std::int32_t dungeon_size = 0;
  std::int32_t sky = 255;
  std::int32_t hills = 255;
  std::int32_t scenery = 255;
  std::int32_t area_level = 255;
  std::int32_t enemy_strength = 255;
  std::int32_t treasure_worth = 255;
  std::int32_t magic_circles = 255;
};

struct EventAreaRow {
  std::uint32_t code = 0;
  std::array<std::optional<std::string>, 3> words;
  std::int32_t server = 0;
  std::int32_t magic_circles = 255;
  std::int32_t enemy_strength = 255;
  std::int32_t treasure_worth = 255;
  std::int32_t value_4 = 0;
  std::int32_t dungeon_kind = 0;
  std::int32_t field_type = 255;
  std::int32_t sky = 255;
  std::int32_t value_8 = 0;
  std::int32_t value_9 = 0;
  std::int32_t flag = 0;
  std::array<std::int32_t, 6> value_11_to_16{};
};

// area.bin: keywords, the 22 words of the dungeon sizes' entries, the event areas, the
// coded event areas, the volume number.
struct AreaBlob {
  std::vector<KeywordRow> keywords;
  std::array<std::int32_t, 22> dungeon_data{};
  std::vector<EventAreaRow> event_areas;
  std::vector<EventAreaRow> code_areas;
  std::int32_t volume_num = 1;

  std::vector<std::uint8_t> bytes() const;
};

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

}  // namespace tovel::test
