#pragma once
// The field UI's own copy of the volume's area keywords: three words, each with a rank and
// attributes, make an area, and a few word triples are special areas with fixed values.
// The gate menus and the controller's place list compute an area record from three word
// ids here, and the gate tests its keyword conditions. Beside it two small lookups the
// menus share: a character's name text and the next set byte of a save-block range.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/data/battle_rules.h"
#include "tovel/fieldui/frame.h"

namespace tovel {
class SaveData;
struct AreaTable;
namespace battle {
struct Tables;
}
}  // namespace tovel

namespace tovel::fieldui {

inline constexpr std::int32_t kUnsetAttribute = 255;

struct AreaKeywordRow {
  Bytes name;
  std::int32_t position = 0;  // which of the three word slots the word fills
  std::int32_t id = 0;
  std::int32_t rank = 0;
  // Attributes 1 to 9 at 0 to 8; 255 unsets one (0 unsets attribute 2, the level).
  std::array<std::int32_t, 9> attributes{};
  bool operator==(const AreaKeywordRow&) const = default;
};

struct SpecialAreaRow {
  std::int64_t present = -1;  // -1: an empty row
  std::array<Bytes, 3> names;  // the words at positions 0, 1 and 2
  std::int32_t code = 0;       // a character code such as 'G' or '/'
  std::int32_t key = 0;
  std::int32_t value_a = kUnsetAttribute;
  std::array<std::int32_t, 2> value_b{kUnsetAttribute, kUnsetAttribute};
  std::int32_t value_c = kUnsetAttribute;
  std::int32_t value_d = kUnsetAttribute;
  bool operator==(const SpecialAreaRow&) const = default;
};

// What AreaWords::area_from_words computes, in the console's field order.
struct AreaRecord {
  Bytes text;
  std::int32_t word_a = 0;
  std::int32_t seed = 0;
  std::int32_t word_b = 0;
  std::int32_t kind = 0;   // 0 to 10
  std::int32_t level = 0;  // 1 to 10
  std::int32_t sub_kind = 0;
  std::array<std::int32_t, 2> p1{};
  std::int32_t size = 0;
  std::array<std::int32_t, 2> p2{};
  std::int32_t t = 0;
  std::array<std::int32_t, 3> ids{};
  std::int32_t code = 0;  // 0 when no special area
  std::uint32_t next = 0;  // the generator after its thirteen draws
  bool operator==(const AreaRecord&) const = default;
};

struct AreaWords {
  std::vector<AreaKeywordRow> keywords;
  std::vector<SpecialAreaRow> specials;
  std::array<std::uint64_t, 11> values{};
  std::vector<std::int32_t> characters;
  std::int32_t volume = 1;  // 1 to 4

  // The copy of an area group: its keyword rows with their texts in Shift-JIS, the event
  // rows then the code rows as special rows, and the group's volume + 1.
  static AreaWords from_table(const AreaTable& table, std::span<const std::uint16_t> character_table);
  // The same from the store's group of the volume (a group of another type stops).
  static AreaWords load(std::int32_t volume_index, std::span<const std::uint16_t> character_table);

  // The code of the first special row of the key whose names are the three ids' words;
  // 0 when an id has no row or nothing matches.
  std::int32_t special_code(const std::array<std::int32_t, 3>& ids, std::int32_t key) const;
  // The id of the first keyword row of that name; -1 when none.
  std::int32_t word_id(std::span<const std::uint8_t> name) const;
  // The area of three word ids. A missing row counts as an empty word, never as no area.
  AreaRecord area_from_words(const std::array<std::int32_t, 3>& ids, std::int32_t key, bool flag) const;
  // Whether the running program's sixteen conditions let the three ids through.
  bool words_allowed(const std::array<std::int32_t, 3>& ids, std::int32_t key,
                     std::span<const GateCondition, 16> conditions) const;
};

// The highest level among the at most three foes an encounter row gives (0 for none).
std::int32_t area_foe_level(const battle::Tables& tables, std::span<const battle_rules::EnemyList> lists,
                            std::int32_t row, std::int32_t group, std::int32_t start);

// Index 0 is the player's name from the save; any other reads the personal data's name
// list at max(index, 0), an empty text past it.
Bytes pc_name_text(const FieldUiFrame& frame, std::int32_t index);
// The same name where it is kept (the save or the personal data), empty without one.
std::span<const std::uint8_t> pc_name_bytes(const FieldUiFrame& frame, std::int32_t index);

// Walks the key-item bytes from 3324 + start up to end: the first above 0 leaves start one
// past it and answers true; none leaves start at end. A range past the save stops.
bool next_set_save_byte(std::array<std::int32_t, 2>& range, const SaveData& save);

}  // namespace tovel::fieldui
