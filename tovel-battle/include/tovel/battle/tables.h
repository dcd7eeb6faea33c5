#pragma once
// The read-only battle tables of one volume, built once from the table store's battle,
// field-UI and new-game groups and then shared by reference by every battle call.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tovel/battle/chat.h"
#include "tovel/battle/param.h"
#include "tovel/data/battle_tables.h"
#include "tovel/data/disc_source.h"
#include "tovel/data/error.h"
#include "tovel/data/newgame.h"
#include "tovel/data/party_chat_tables.h"

namespace tovel::battle {

using Bytes = std::vector<std::uint8_t>;
using Entry16 = std::array<std::uint8_t, 16>;

struct SkillRow {
  Bytes name;
  // The row's other two texts, the help lines under the name.
  std::vector<Bytes> texts;
  Bytes motion_name;
  std::vector<Entry16> parts;
  std::uint64_t value_a = 0;
  std::uint32_t value_b = 0;
  // Its second word is the skill's reach.
  std::array<std::uint8_t, 16> block{};
  std::int32_t sp_cost = 0;
  std::uint32_t flags = 0;
  std::array<std::uint8_t, 8> tail{};

  std::uint32_t range() const;
  // value_a and value_b read as six i16.
  std::int16_t six_value(std::size_t g) const;
  // The i-th i16 of tail.
  std::int16_t tail_value(std::size_t i) const;
};

struct FoeRow {
  Bytes name;
  CharaHead head;
  ParamBlock base;
  std::uint32_t drain_a = 0, drain_b = 0, drain_c = 0;
  std::int16_t max_hp = 0, max_sp = 0;
  std::array<std::int16_t, 5> guard{};
  std::int16_t protect_max = 0;
  std::array<std::uint8_t, 4> spare{};
  std::uint16_t immunity = 0;

  bool operator==(const FoeRow&) const = default;
};

struct KindBlock {
  std::uint64_t a = 0, b = 0;
  std::optional<std::uint32_t> reference;
  std::vector<Entry16> entry_list;

  bool operator==(const KindBlock&) const = default;
};

// What the enemy AI reads of a foe row: its ranges (home, sight, search, keep, attack
// reach, near), the frames between its attacks, its target mode (0 nearest, 1 least HP,
// 2 lowest level), its size class (1 to 4), the marker (64) with its override row, the
// part link (0xFFFF none) and its two table skill ids (0 none). Ranges are console floats.
struct FoeAi {
  std::uint32_t home_range = 0, sight_range = 0, search_range = 0, keep_range = 0, reach = 0, near_range = 0;
  std::int16_t cooldown = 0;
  std::int32_t target_mode = 0;
  std::int32_t size_class = 0;
  std::int32_t marker = 0;
  std::int32_t override_row = -1;
  std::uint16_t part_link = 0xFFFF;
  std::array<std::int16_t, 2> table_skills{};
  bool operator==(const FoeAi&) const = default;
};

struct EnemyEntry {
  FoeRow row;
  FoeAi ai;
  std::array<SkillRow, 4> skills;
  KindBlock kind_block;
  Bytes opaque;
  std::array<std::uint64_t, 3> words{};
  // The names of the foe's entry, the seventh its model; an empty name is absent.
  std::optional<std::vector<Bytes>> names;
};

struct EquipRow {
  Bytes name;
  std::vector<Bytes> texts;
  ParamBlock bonus;
  std::array<std::int16_t, 5> guard{};
  std::uint32_t price = 0;
  // The item's four-character id.
  std::uint32_t code = 0;
  std::uint32_t rating = 0;
  std::int16_t level = 0;
  std::array<std::int16_t, 3> skill_id{};
};

struct ItemRow {
  Bytes name;
  std::uint32_t price = 0;
  // The skill the item starts; -1 none.
  std::int32_t skill = -1;
  std::uint32_t code = 0;
  std::uint32_t word = 0;
};

using LevelUpRow = std::array<std::int16_t, 18>;

// The row lists a build copies as they come.
struct TableRows {
  std::vector<SkillRow> skills, boss_skills;
  std::vector<EnemyEntry> enemies;
  std::vector<FoeRow> bosses;
  std::array<std::vector<ItemRow>, 6> items;
  std::vector<EquipRow> head, body, arm, leg;
  std::array<std::vector<EquipRow>, 6> weapons;
  std::vector<LevelUpRow> level_up;
  std::vector<std::vector<ItemEntry>> spc_default_items;
  std::vector<ItemEntry> player_default_items, player_default_important;
  std::vector<std::array<std::uint8_t, 36>> ai_params;
  std::array<std::vector<std::vector<std::array<std::uint8_t, 4>>>, 6> shop_lists;
  // The cure and buff passes' priority row of each character id (a u16 each, as bytes).
  std::vector<std::uint8_t> debuff_table_index, buff_table_index;
};

// The rows a build starts from: what the three store groups give, already in the
// battle's row records. Tests make them in code.
struct TableSources : TableRows {
  // Each character's name and 220-byte record.
  std::vector<std::pair<Bytes, std::array<std::uint8_t, Param::kBytes>>> chars;
  std::vector<qrEnemyRace> races;
  std::vector<std::array<std::uint8_t, 64>> drain_erosion;
  std::vector<std::int32_t> erosion;
  std::vector<std::int16_t> debuff_skill_ability, debuff_skill_attribute, buff_skill_ability, buff_skill_attribute;
  std::vector<std::int16_t> exp_calc;
  std::vector<std::array<std::uint8_t, 18>> debuff_priority;
  std::vector<std::array<std::uint8_t, 10>> buff_priority;
  // The party-chat group; without one the chat tables stay empty but for `blank`.
  std::optional<PartyChat> chat;

  // No rows, and every fixed-size table at its length, of zeros.
  static TableSources blank();
};

struct Tables : TableRows {
  std::vector<std::pair<Bytes, Param>> chars;
  // The enemy row that opens each race group, and each group's size.
  std::vector<std::int32_t> races;
  std::vector<std::int32_t> race_sizes;
  ChatTables chat;
  std::array<std::array<std::uint8_t, 64>, 5> drain_erosion{};
  std::array<std::int32_t, 16> erosion{};
  std::array<std::int16_t, 6> debuff_skill_ability{}, debuff_skill_attribute{}, buff_skill_ability{},
      buff_skill_attribute{};
  std::array<std::int16_t, 21> exp_calc{};
  std::array<std::array<std::uint8_t, 18>, 3> debuff_priority{};
  std::array<std::array<std::uint8_t, 10>, 3> buff_priority{};
  std::uint8_t volume = 0;

  // Builds the tables from rows; a fixed-size table of the wrong length stops the process
  // with the table's message.
  static Tables build(TableSources sources, std::uint8_t volume);
  // The volume's tables from the table store, its chat group among them.
  static Tables load(std::uint8_t volume);
  // The tables of the disc's volume, or the identification's error unchanged.
  static DataResult<Tables> for_source(const DiscSource& source);

  // Rows by index; a negative or past-the-end index is no row.
  const EquipRow* equip_row(const std::vector<EquipRow>& list, std::int32_t row) const;
  const EquipRow* weapon_row(std::uint32_t weapon_class, std::int32_t row) const;
  const LevelUpRow* level_up_row(std::int32_t char_id) const;
  const SkillRow* skill(std::int32_t id) const;
  // The row that stands for the foe row's group of variants: a marked row's override,
  // else the group's first row. A row past the foe rows is a broken invariant.
  std::int32_t base_row_of(std::int32_t row) const;
  // A spawned foe's size class: 0 for a flagged spawn or a row outside the table.
  std::int32_t size_class_of(std::uint32_t spawn_flags, std::int32_t row) const;
};

// Turns the store's records into rows (what Tables::load builds from).
TableSources sources_from_store(const Battle& battle, const NewGame& newgame);

// For an area's load: the second race column, and each enemy's entry list.
struct AreaBattleLists {
  std::vector<std::int32_t> race_sizes;
  std::vector<std::vector<Entry16>> entry_lists;
};
DataResult<AreaBattleLists> area_battle_lists(const DiscSource& source, const Tables& tables);

}  // namespace tovel::battle
