#pragma once
// Bodies and records the world builds from model files and tables: the model cache that
// shares one parsed file per name, enemy bodies with their palette swaps and second
// parts, the restock on area entry, and the area record made from three keywords.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/savedata.h"
#include "tovel/world/neighbours.h"
#include "tovel/world/npc.h"
#include "tovel/world/world_parts.h"

namespace tovel {
struct AreaInfo;
struct AreaTable;
}

namespace tovel::world {

// File name to the parsed file, shared by everything built from it.
struct ModelCache {
  std::unordered_map<std::string, QrsShare> files;
};

// The cached file, or the file loaded and cached; a failed load caches nothing and
// answers the loader's text.
Made<QrsShare> load_model_cached(ModelCache& cache, const Archive& archive, std::string_view name);

// What an enemy body reads of its `enemyTbl` row.
struct EnemyRow {
  // 64 marks a row that borrows the model of row `alias_row`.
  static constexpr std::int32_t kAlias = 64;
  std::string model;
  std::optional<std::string> texture;
  std::int32_t alias_marker = 0;
  std::int32_t alias_row = 0;
  // The row's foe kind, from the battle tables.
  std::int32_t foe_kind = 0;
};

struct MaterialSwap {
  std::string material, texture;
  friend bool operator==(const MaterialSwap&, const MaterialSwap&) = default;
};

// A model file's object with the materials it is drawn with instead.
struct BodyPart {
  QrsShare file;
  std::int32_t object = 0;
  std::vector<MaterialSwap> swaps;
};

struct EnemyBody {
  BodyPart main;
  // The borrowed model's own second part, for an aliased row.
  std::optional<BodyPart> second;
  std::int32_t row = 0;
  std::optional<std::int32_t> alias_row;
  std::size_t swap_count = 0;
};

// Loads a file by name; the cache's loader in the game.
using CachedLoader = std::function<Made<QrsShare>(std::string_view file)>;

// "enemyTbl row {}" for a row, or the row an alias names, past the table.
Made<EnemyBody> build_enemy_body(const CachedLoader& load, std::span<const EnemyRow> enemies, std::int32_t row);

// The two sides of the restock on area entry.
class RestockSides {
 public:
  virtual ~RestockSides() = default;
  virtual void battle(SaveData& save, std::uint8_t volume) = 0;
  virtual void world(SaveData& save, std::uint8_t volume, std::int32_t value, Lcg64& random) = 0;
};
// Kind 0 nothing, 1 the world's side, 2 the battle's side and then the world's.
void restock_on_entry(RestockSides& sides, std::int32_t kind, SaveData& save, std::uint8_t volume,
                      std::int32_t value, Lcg64& random);

// The record's derived values again for code letter c (0 none) and its special area.
AreaRecord area_record_rebase(const AreaRecord& from, std::int32_t code, const std::optional<SpecialArea>& special,
                              std::uint8_t save_byte);
// The same for the record's own code, after the save byte changed.
AreaRecord area_record_refresh(const AreaRecord& from, const std::optional<SpecialArea>& special,
                               std::uint8_t save_byte);
using SpecialLookup = std::function<std::optional<SpecialArea>(std::int32_t code, bool asked)>;

// What the area table's lookups answered for the three words.
struct AreaWords {
  std::array<std::uint32_t, 3> words{};
  std::int32_t selector = 0;
  // Save byte 23495 bit 6.
  bool asked = false;
  // Save byte 26482.
  std::uint8_t save_byte = 0;
  // The dungeon types' save flag.
  bool dungeon_flag = false;
};
// None when the words make no area.
std::optional<AreaRecord> area_record_from_words(const AreaTable& table, const AreaWords& words,
                                                 const SpecialLookup& special);
// The same from an area already made, with its special area and flag.
AreaRecord area_record_of(const AreaInfo& area, std::uint8_t dungeon_type, bool special_flag,
                          const std::optional<SpecialArea>& special, std::uint8_t save_byte);

}  // namespace tovel::world
