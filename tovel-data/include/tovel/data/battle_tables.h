/*
 * Declares Battle, a record whose members come from one X-macro list, and the accessor that hands
 * it out for a given Volume. The array aliases fix the slots per row, and the row types come from
 * battle_rows.h. Game code is meant to reach the tables through store::battle, which gives a const
 * reference, so a table is read in place and not changed through it.
 */
#pragma once
// The battle group's record: the battle's and the menus' parameters of one volume, and
// its store accessor.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/battle_rows.h"
#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

using EnemyLists = std::array<qrEnemyList, 7>;
using EnemyListEnds = std::array<EnemyListEnd, 7>;
using DrainErosion = std::array<std::int32_t, 16>;
using DefaultItems = std::array<ItemEntry, 10>;
using DebuffPriority = std::array<std::int16_t, 9>;
using BuffPriority = std::array<std::int16_t, 5>;

// Skills, enemies, gimmicks, the towns' people, the areas' enemy lists, bosses, items,
// equipment with what lies before each table, level-up and experience, races, erosion,
// default items, the party's AI, buffs and debuffs, item icons and pages.
#define TOVEL_BATTLE_MEMBERS(X)                                                                              \
  X(std::vector<qrSkillParam>, skills) X(std::vector<qrSkillParam>, boss_skills)                            \
  X(std::vector<qrEnemyTable>, enemies) X(std::vector<qrGimmickTable>, gimmicks) X(std::vector<qrNpcTable>, npcs) \
  X(std::vector<EnemyLists>, enemy_lists) X(std::vector<EnemyListEnds>, enemy_list_ends)                    \
  X(std::vector<qrBossParamData>, bosses)                                                                   \
  X(std::vector<qrItemParam>, item_r) X(std::vector<qrItemParam>, item_d) X(std::vector<qrItemParam>, item_u) \
  X(std::vector<qrItemParam>, item_x) X(std::vector<qrItemParam>, item_t) X(std::vector<qrItemParam>, item_e) \
  X(std::vector<qrEquipmentParam>, head) X(std::vector<qrEquipmentParam>, body)                             \
  X(std::vector<qrEquipmentParam>, arm) X(std::vector<qrEquipmentParam>, leg)                               \
  X(std::vector<qrEquipmentParam>, weapon1) X(std::vector<qrEquipmentParam>, weapon2)                       \
  X(std::vector<qrEquipmentParam>, weapon3) X(std::vector<qrEquipmentParam>, weapon4)                       \
  X(std::vector<qrEquipmentParam>, weapon5) X(std::vector<qrEquipmentParam>, weapon6)                       \
  X(EquipBefore, head_before) X(EquipBefore, body_before) X(EquipBefore, arm_before) X(EquipBefore, leg_before) \
  X(EquipBefore, weapon1_before) X(EquipBefore, weapon2_before) X(EquipBefore, weapon3_before)              \
  X(EquipBefore, weapon4_before) X(EquipBefore, weapon5_before) X(EquipBefore, weapon6_before)              \
  X(std::vector<qrLevelUpTbl>, level_up) X(std::vector<std::int16_t>, exp_calc)                             \
  X(std::vector<qrEnemyRace>, races) X(std::vector<DrainErosion>, drain_erosion)                            \
  X(std::vector<std::int32_t>, erosion) X(std::vector<DefaultItems>, spc_default_items)                     \
  X(std::vector<ItemEntry>, player_default_items) X(std::vector<ItemEntry>, player_default_important)       \
  X(std::vector<qrAIParam>, ai_params) X(std::vector<DebuffPriority>, debuff_priority)                      \
  X(std::vector<BuffPriority>, buff_priority) X(std::vector<std::int16_t>, debuff_table_index)              \
  X(std::vector<std::int16_t>, buff_table_index) X(std::vector<std::int16_t>, debuff_skill_ability)        \
  X(std::vector<std::int16_t>, debuff_skill_attribute) X(std::vector<std::int16_t>, buff_skill_ability)    \
  X(std::vector<std::int16_t>, buff_skill_attribute) X(std::vector<std::int32_t>, item_icons)              \
  X(std::vector<std::int32_t>, item_pages)
// The list names EnemyLists, DrainErosion and the like instead of std::array, because angle
// brackets do not shield a comma from the preprocessor: X(std::vector<std::array<int, 7>>, m)
// would pass three arguments. Tables of such aliases take a row and then a slot, so
// drain_erosion[2][15] is the last of the 16 values in the third row. player_default_items is
// flat, while a row of spc_default_items holds ten entries. The six weapon tables are separate
// members, so a weapon kind held as a number needs a switch to pick its table.
TOVEL_STORE_RECORD(Battle, TOVEL_BATTLE_MEMBERS);

namespace store {

// Bind the result to a const reference: plain auto would ask for a copy of the whole record with
// its vectors. The return type has no empty state, so a caller cannot learn of a failure by
// testing the result.
const Battle& battle(Volume volume);

}  // namespace store
}  // namespace tovel
