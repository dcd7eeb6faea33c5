#pragma once
// One volume's game database, read from its built tables: the items, skills, enemies,
// party members, traders and random-offer ladders, and the town and server names.
//
//   auto codex = codex::Codex::open(volume, container_path);
//   if (!codex) show(codex.error());  // "{path}: {reason}" or "{title}'s tables: {reason}"
//
// A codex is built whole or not at all, then only read; it owns every text, so it moves
// to another thread in one piece. The records' longer texts live in one arena the codex
// keeps: a copied record owns its texts and outlives the codex, a record moved out of it
// keeps pointing into the arena and lives only as long as the codex (see GameText).
//
// What the rows mean is a reading no real disc has checked yet: an enemy's movement from
// its row's six last words and its casts from its two loose skill words; a skill's target
// code, reach and area from its block's first three words; the random-offer ladders from
// `fieldui.fe_tbl`; a character's number from its people row's `e6`; a story area's enemy
// and treasure levels from its enemy-strength and treasure-worth words (255 for none), its
// own map from the word after them (not 0), its server from its server word (0 to 4, else
// none) and its flag from its flag word; a story dungeon's floors from the dungeon group's
// fixed floors keyed by the code and the lake; a field's markers are its start and its
// entrance. The synthetic tables the tests build are laid out so.
#include <expected>
#include <filesystem>
#include <memory>
#include <memory_resource>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/codex/bounded_list.h"
#include "tovel/codex/enemy.h"
#include "tovel/codex/keywords.h"
#include "tovel/codex/sources.h"
#include "tovel/codex/page.h"
#include "tovel/codex/traders.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/fieldui.h"
#include "tovel/data/newgame.h"
#include "tovel/data/store.h"
#include "tovel/data/title_tables.h"
#include "tovel/data/volume.h"
#include "tovel/data/world_tables.h"

namespace tovel::codex {

// What a build asked to stop answers; nobody shows it, the asker has gone.
inline constexpr std::string_view kStoppedText = "the load was stopped";

// The record lists the tables bound, kept inside each record: see bounded_list.h.
using Wearers = BoundedList<std::uint8_t, 6>;
using TaughtSkills = BoundedList<std::uint16_t, 3>;
using SkillElements = BoundedList<std::pair<std::uint8_t, std::int16_t>, 6>;
using SkillKinds = BoundedList<std::uint8_t, 7>;
using MemberWears = BoundedList<ItemKey, 5>;  // four armour slots and the weapon

struct CodexItem {
  GameText name;
  TextLines help;
  ItemKey key;
  std::int32_t price = 0;
  // Weapons and armour only: the classes that can wear it (none: another item).
  std::optional<Wearers> wearers;
  std::int16_t weight = 0;
  StatValues stat_changes;
  AddedEffects added_effects;
  TaughtSkills taught_skills;
  // Other items only.
  std::optional<std::uint16_t> cast_skill;
  std::uint8_t use_kind = 0;  // 0 not from the menu, 1 on a target, 2 at once
  bool operator==(const CodexItem&) const = default;
};

struct CodexSkill {
  GameText name;
  SkillElements elements;
  SkillKinds kinds;  // 0 physical ... 6 recovery
  TextLines help;
  std::int32_t sp_cost = 0;
  float range = 0;
  float area = 0;
  std::uint16_t index = 0;
  std::int16_t attack = 0;
  std::int16_t accuracy = 0;
  bool on_party = false;
  bool operator==(const CodexSkill&) const = default;
};

struct CodexMember {
  GameText name;
  StatValues start_stats;
  MemberWears wears;
  StatValues growth;
  std::int16_t start_level = 0;
  std::int16_t start_hp = 0;
  std::int16_t start_sp = 0;
  std::int16_t hp_growth = 0;
  std::int16_t sp_growth = 0;
  std::uint16_t index = 0;
  std::uint8_t class_ = 255;  // 0-5, 255 for none
  bool operator==(const CodexMember&) const = default;
};

// The five groups a codex is made of, as the store decoded them.
struct CodexGroups {
  const Battle* battle = nullptr;
  const FieldUi* fieldui = nullptr;
  const NewGame* newgame = nullptr;
  const LoadDisp* loaddisp = nullptr;
  const World* world = nullptr;
  // The gate words' groups; without them the codex knows no areas.
  const AreaTable* area = nullptr;
  const DungeonTable* dungeon = nullptr;
};

class Codex {
 public:
  std::vector<CodexItem> items;  // sorted by key
  std::vector<CodexSkill> skills;
  std::vector<CodexEnemy> enemies;  // the enemy rows, then the boss rows
  std::vector<CodexMember> members;
  std::vector<Trader> traders;  // sorted by id
  std::vector<Ladder> ladders;
  std::vector<GameText> town_names;
  std::vector<GameText> server_names;
  PcNames pc_names;
  AreaTables areas;  // the gate words, the story areas and what areas are made from
  // How each item is obtained and who takes it, by key; where each enemy is met, by index.
  // A built codex's lists are in its arena; a copy's on the heap (see IndexMap).
  SourceIndex sources;
  TakerIndex takers;
  AppearanceIndex appearances;
  std::uint8_t volume = 0;

  Codex() = default;

  // Opens the image (a container, or an ISO with port data), proves it carries the
  // tables and builds on a store of its own, which the codex keeps for the pages.
  // A stop asked for ends the build between two groups with kStoppedText.
  static std::expected<Codex, std::string> open(Volume volume, const std::filesystem::path& path,
                                                std::stop_token stop = {});
  // Every group read through the store's checked accessors; a group that cannot be read
  // is the store's text.
  static std::expected<Codex, std::string> build(store::Store& store, Volume volume, std::stop_token stop = {});
  // The records of decoded groups.
  static Codex from_groups(const CodexGroups& groups, Volume volume);

  const CodexItem* item(const ItemKey& key) const;
  const Trader* trader(std::uint16_t id) const;
  // The store the codex was opened on; none for one built on a caller's store.
  const std::shared_ptr<store::Store>& store() const { return store_; }

 private:
  // A codex whose indexes are made in the arena given.
  explicit Codex(std::shared_ptr<std::pmr::monotonic_buffer_resource> arena);

  std::shared_ptr<store::Store> store_;
  // Where the records' long texts are. It goes with the codex, and the records going
  // with it never touch it, in whichever order the two are destroyed; a copy of the
  // codex shares it, though its copied records own their texts.
  std::shared_ptr<std::pmr::monotonic_buffer_resource> arena_;
};

// The order of the codex's item lists: by group, then table, then name byte by byte; a
// key not in the codex has the empty name. Sorts that use it are stable, so equal names
// keep their order.
bool item_before(const Codex& codex, const ItemKey& a, const ItemKey& b);

// Every armour class's weight limit: Twin Blade 2, Blademaster 3, Heavy Blade 3, Heavy
// Axe 3, Long Arm 2, Veduveduda 1.
std::int16_t class_armour_limit(std::uint8_t class_);
// How an item of another item table is used from the menu.
std::uint8_t use_kind(std::uint8_t table, std::uint16_t row);

}  // namespace tovel::codex
