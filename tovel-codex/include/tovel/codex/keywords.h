#pragma once
// The gate words of a volume and the area three of them make on a server: its weather,
// battle level, dungeon, the enemies met on each of its places and the treasure found
// there; the small map of its field; and the console's gate command both ways.
//
//   auto area = codex::area_detail(codex.areas, server, a, b, c);
//   if (area) show(codex::gate_command(*area, codex.areas.keywords));
#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/codex/page.h"
#include "tovel/data/area.h"
#include "tovel/data/area_index.h"
#include "tovel/data/battle_rules.h"
#include "tovel/data/fieldui.h"

namespace tovel {
struct DungeonTable;
struct Field;
struct FieldTable;
}  // namespace tovel

namespace tovel::codex {

// A property a gate word sets: kind 0 field, 1 dungeon size, 2 sky, 3 hills, 4 scenery,
// 5 area level, 6 enemies' strength, 7 treasure's worth, 8 magic circles.
struct WordSetting {
  std::uint32_t kind = 0;
  std::int32_t value = 0;
  // "the kind of field", "the area level (3)", "the enemies' strength (+4)" and so on.
  std::string text() const;
  bool operator==(const WordSetting&) const = default;
};

// What a word sets, in kind order: at most one setting of each of the nine kinds, kept
// in place, since a volume has hundreds of words with a few settings each.
class WordSettings {
 public:
  static constexpr std::size_t kKinds = 9;
  // A tenth setting is a broken word rule: fatal.
  void push_back(const WordSetting& s);
  const WordSetting* begin() const { return items_.data(); }
  const WordSetting* end() const { return items_.data() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool operator==(const WordSettings& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

 private:
  std::array<WordSetting, kKinds> items_{};
  std::uint8_t size_ = 0;
};

struct CodexKeyword {
  GameText name;
  WordSettings settings;  // in kind order, only what the word sets
  std::int32_t id = 0;
  std::int32_t priority = 0;
  std::uint8_t position = 0;  // 0, 1 or 2
  std::uint8_t table = 0;     // the console table the word came from
  bool operator==(const CodexKeyword&) const = default;
};

inline constexpr std::uint8_t kNoServer = 255;

struct CodexStoryArea {
  std::uint32_t complete = 0;  // 1 when all three words have keywords
  std::array<std::int32_t, 3> words{};
  std::int32_t number = 0;
  std::uint8_t flag = 0;
  std::uint8_t server = kNoServer;
  bool operator==(const CodexStoryArea&) const = default;
};

// Whether a story area has words: all three of its words have keywords. Its address, the
// search by its words and choosing it on the Database page all take this one reading; an
// area with a word missing would read as "#0" in its address.
inline bool has_words(const CodexStoryArea& s) { return s.complete != 0; }

struct AreaPlace {
  std::uint8_t kind = 0;  // 0 field, 1 lake, 2 dungeon floor
  std::uint8_t floor = 0;
  std::vector<std::uint16_t> enemies;
  bool operator==(const AreaPlace&) const = default;
};

struct TreasureSource {
  std::uint8_t place_kind = 0;
  std::uint8_t floor = 0;
  std::uint8_t category = 0;  // 0-5, the treasure tables
  std::vector<ItemKey> items;
  bool operator==(const TreasureSource&) const = default;
};

// What the field generator is asked for.
struct FieldKey {
  std::uint32_t first_value = 0;
  std::uint32_t field_kind = 0;
  std::uint32_t sky = 0;
  std::uint32_t hills = 0;
  std::uint32_t scenery = 0;
  std::uint32_t area_code = 0;
  std::uint8_t code_flag = 0;
  std::uint8_t field_state = 0;  // 2: the area has no field
  bool operator==(const FieldKey&) const = default;
};

struct AreaDetail {
  std::vector<AreaPlace> places;
  std::vector<TreasureSource> treasure;
  std::optional<std::uint32_t> story;
  AreaInfo record;
  FieldKey field;
  std::array<std::int32_t, 3> words{};
  std::uint32_t weather = 0;  // 0 fine, 1 cloudy, 2 rain, 3 storm, 4 light snow, 5 heavy snow
  std::uint32_t time = 0;     // 0 day, 1 evening, 2 night
  std::int32_t battle_level = 0;
  std::uint32_t floors = 0;
  bool generated_dungeon = false;
  bool story_map = false;
  std::uint8_t server = 0;
  std::uint8_t element = 0;  // 0 Earth ... 5 Darkness
  bool operator==(const AreaDetail&) const = default;
};

// The tables a codex's areas are worked out from. The groups are the store's (or a
// test's) and outlive the codex, which keeps the store they live in.
struct AreaTables {
  std::vector<battle_rules::EnemyList> encounters;
  std::vector<CodexKeyword> keywords;
  std::vector<CodexStoryArea> story_areas;
  std::vector<std::int16_t> enemy_levels;  // the battle group's ordinary enemy rows
  const AreaTable* table = nullptr;
  AreaIndex index;  // over `table`: the story areas are each worked out at every open
  const DungeonTable* dungeon = nullptr;  // none: no story dungeon is known
  const FieldUi* fieldui = nullptr;
  std::uint8_t volume = 0;

  // The first keyword of that id, or none.
  const CodexKeyword* keyword(std::int32_t id) const;
};

struct AreaGroups {
  const AreaTable* area = nullptr;
  const DungeonTable* dungeon = nullptr;
  const FieldUi* fieldui = nullptr;
  const Battle* battle = nullptr;
};
AreaTables area_tables(const AreaGroups& groups, std::uint8_t volume);

// None when the words make no area.
std::optional<AreaDetail> area_detail(const AreaTables& areas, std::uint8_t server, std::int32_t a,
                                      std::int32_t b, std::int32_t c);

// 80 x 80 pixels of RGB, top row first, or the generator's failure as text.
std::expected<std::vector<std::uint8_t>, std::string> field_map(const FieldTable& table, const FieldKey& key);

// The picture of a field already generated (the generation dominates the map's cost).
std::vector<std::uint8_t> paint_field(const Field& field);

// "gate {} {} {}" with the words' names, or with their ids when a name is shared.
std::string gate_command(const AreaDetail& area, const std::vector<CodexKeyword>& keywords);
// The three word ids the text after the console's gate command names, or none.
std::optional<std::array<std::int32_t, 3>> gate_words(const std::vector<CodexKeyword>& keywords,
                                                      std::string_view text);

}  // namespace tovel::codex
