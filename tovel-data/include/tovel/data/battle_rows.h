#pragma once
// The battle records' rows that come from console structs: an entry function's kind, the
// characters' element and battle-effect values, a level-up row, an item-list entry and
// what an equipment row reads as where the table has none.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tovel/data/record.h"

namespace tovel {

// The entry kind of an enemy, gimmick or non-player character row, held in the file as
// the entry function's tidy name.
enum class EntryFunc : std::uint8_t {
  SmallMogglesu,
  Dog,
  GimBox,
  GimCircle,
  GimEtc,
  GimFood,
  GimGate,
  GimIdol,
  GimPgFlag,
  GimSymbol,
  RtownMerchant,
  RtownPC,
};

// The kind whose name is exactly the text, or none.
std::optional<EntryFunc> entry_func_named(std::string_view text);
std::string_view entry_func_name(EntryFunc kind);

#define TOVEL_CHAR_ELEMENT_MEMBERS(X)                                                                     \
  X(std::int16_t, e0) X(std::int16_t, e1) X(std::int16_t, e2) X(std::int16_t, e3) X(std::int16_t, e4)     \
  X(std::int16_t, e5) X(std::int16_t, e6) X(std::int16_t, e7) X(std::int16_t, e8) X(std::int16_t, e9)     \
  X(std::int16_t, e10) X(std::int16_t, e11) X(std::int16_t, e12) X(std::int16_t, e13) X(std::int16_t, e14) \
  X(std::int16_t, e15)
TOVEL_STORE_RECORD(qrCharParamElement, TOVEL_CHAR_ELEMENT_MEMBERS);

#define TOVEL_BATTLE_EFFECT_MEMBERS(X) \
  X(std::int16_t, e0) X(std::int16_t, e1) X(std::int16_t, e2) X(std::int16_t, e3) X(std::int16_t, e4)
TOVEL_STORE_RECORD(qrBattleEffect, TOVEL_BATTLE_EFFECT_MEMBERS);

#define TOVEL_LEVEL_UP_MEMBERS(X)                                                                          \
  X(std::int16_t, e0) X(std::int16_t, e1) X(std::int16_t, e2) X(std::int16_t, e3) X(std::int16_t, e4)      \
  X(std::int16_t, e5) X(std::int16_t, e6) X(std::int16_t, e7) X(std::int16_t, e8) X(std::int16_t, e9)      \
  X(std::int16_t, e10) X(std::int16_t, e11) X(std::int16_t, e12) X(std::int16_t, e13) X(std::int16_t, e14) \
  X(std::int16_t, e15) X(std::int16_t, e16) X(std::int16_t, e17)
TOVEL_STORE_RECORD(qrLevelUpTbl, TOVEL_LEVEL_UP_MEMBERS);

// A `qrItemList` row: a 16-bit value and two bytes.
#define TOVEL_ITEM_ENTRY_MEMBERS(X) X(std::int16_t, e0) X(std::uint8_t, e1) X(std::uint8_t, e2)
TOVEL_STORE_RECORD_WITH(ItemEntry, TOVEL_ITEM_ENTRY_MEMBERS,
                        // Into a console-layout entry of at least 4 bytes.
                        void write(std::span<std::uint8_t> dest) const;);

// What an equipment row's numbers read as where there is no row (id -1: the bytes before
// a table); 54 bytes in the file.
using EquipSkills = std::array<std::int16_t, 3>;
#define TOVEL_EQUIP_BEFORE_MEMBERS(X) \
  X(qrCharParamElement, elm)          \
  X(qrBattleEffect, beff)             \
  X(std::int16_t, level)              \
  X(EquipSkills, skill_id)            \
  X(std::int32_t, price)
TOVEL_STORE_RECORD(EquipBefore, TOVEL_EQUIP_BEFORE_MEMBERS);

// A skill's, item's or equipment's three texts (name first), absent for none.
using PackedTexts = std::optional<std::vector<std::string_view>>;
using Halves5 = std::array<std::int16_t, 5>;
using Halves6 = std::array<std::int16_t, 6>;
using Halves16 = std::array<std::int16_t, 16>;

using Halves4 = std::array<std::int16_t, 4>;
using Words4 = std::array<std::uint32_t, 4>;
using Words6 = std::array<std::uint32_t, 6>;

// A skill: its texts (name, then two help lines), its motion clip, its parts list's
// address, its six element powers, its block (the second word the float reach), its SP
// cost, its flags and its tail (power, accuracy bonus, rate, a fourth half).
#define TOVEL_SKILL_PARAM_MEMBERS(X)                                                                  \
  X(PackedTexts, str) X(std::optional<std::string_view>, motion_name) X(std::uint32_t, parts)         \
  X(Halves6, element) X(Words4, block) X(std::int32_t, sp_cost) X(std::uint32_t, flags) X(Halves4, tail)
TOVEL_STORE_RECORD(qrSkillParam, TOVEL_SKILL_PARAM_MEMBERS);

#define TOVEL_ITEM_PARAM_MEMBERS(X) \
  X(PackedTexts, str) X(std::int32_t, skill) X(std::uint32_t, price) X(std::uint32_t, code) X(std::uint32_t, e4)
TOVEL_STORE_RECORD(qrItemParam, TOVEL_ITEM_PARAM_MEMBERS);

#define TOVEL_EQUIPMENT_PARAM_MEMBERS(X)                                                              \
  X(std::uint32_t, code) X(PackedTexts, str) X(std::int16_t, e2) X(qrCharParamElement, elm)           \
  X(qrBattleEffect, beff) X(std::int16_t, e5) X(std::int16_t, e6) X(std::int16_t, level) X(EquipSkills, skill_id) \
  X(std::int32_t, price) X(std::uint32_t, rating)
TOVEL_STORE_RECORD(qrEquipmentParam, TOVEL_EQUIPMENT_PARAM_MEMBERS);

// The entry of an enemy, gimmick or person: its kind, its clips and its palette.
#define TOVEL_ENTRY_MEMBERS(X)          \
  X(std::optional<EntryFunc>, func)     \
  X(std::optional<std::vector<std::string_view>>, anm) \
  X(std::string_view, clut)
TOVEL_STORE_RECORD(qrEntry, TOVEL_ENTRY_MEMBERS);

// A foe's parameters: its name, the battle record's head (the unnamed words carried
// unchanged), its battle block, drains, maxima, guards, protect maximum and immunities.
#define TOVEL_BOSS_PARAM_MEMBERS(X)                                                                          \
  X(std::optional<std::string_view>, name) X(std::uint32_t, id) X(std::int32_t, word4) X(std::uint32_t, flags) \
  X(std::int32_t, kind_source) X(std::int32_t, word24) X(float, body_radius) X(std::int32_t, word32)           \
  X(std::int16_t, char_id) X(std::int16_t, level) X(std::uint16_t, exp) X(Halves16, base)                     \
  X(std::uint32_t, drain_a) X(std::uint32_t, drain_b) X(std::uint32_t, drain_c) X(std::int16_t, max_hp)        \
  X(std::int16_t, max_sp) X(Halves5, guard) X(std::int16_t, protect_max) X(std::uint32_t, spare)             \
  X(std::uint16_t, immunity)
TOVEL_STORE_RECORD(qrBossParamData, TOVEL_BOSS_PARAM_MEMBERS);

// An enemy's two attacks, two words and two skills.
#define TOVEL_ENEMY_SKILL_MEMBERS(X) \
  X(qrSkillParam, atc0) X(qrSkillParam, atc1) X(std::uint32_t, e2) X(std::uint32_t, e3) X(qrSkillParam, ski0) \
  X(qrSkillParam, ski1)
TOVEL_STORE_RECORD(qrEnemySkill, TOVEL_ENEMY_SKILL_MEMBERS);

// An enemy: a boss's row, its skills, its kind block (two 64-bit words as four, a
// reference, 0 for none, and its entry list's address), its entry and three 64-bit words.
#define TOVEL_ENEMY_TABLE_MEMBERS(X)                                                                        \
  X(qrBossParamData, e0) X(qrEnemySkill, skill) X(Words4, kind_words) X(std::uint32_t, kind_ref)            \
  X(std::uint32_t, entry_list) X(qrEntry, entry) X(Words6, words)
TOVEL_STORE_RECORD(qrEnemyTable, TOVEL_ENEMY_TABLE_MEMBERS);

// A gimmick and a town's person have the same members.
#define TOVEL_PLACED_ENTRY_MEMBERS(X)                                                                 \
  X(std::optional<std::string_view>, e0) X(qrEntry, entry) X(float, e2) X(float, e3) X(std::uint32_t, e4) \
  X(std::uint32_t, e5) X(std::int32_t, e6) X(std::uint16_t, e7) X(std::uint16_t, e8) X(std::uint16_t, e9)
TOVEL_STORE_RECORD(qrGimmickTable, TOVEL_PLACED_ENTRY_MEMBERS);
TOVEL_STORE_RECORD(qrNpcTable, TOVEL_PLACED_ENTRY_MEMBERS);

// The `enemyTbl` rows an area spawns for one server and type; absent for a NULL list.
#define TOVEL_ENEMY_LIST_MEMBERS(X) X(std::optional<std::vector<std::int32_t>>, list)
TOVEL_STORE_RECORD(qrEnemyList, TOVEL_ENEMY_LIST_MEMBERS);

// A list's address and the words from its end up to the next list.
#define TOVEL_ENEMY_LIST_END_MEMBERS(X) X(std::uint32_t, va) X(std::vector<std::int32_t>, fill)
TOVEL_STORE_RECORD(EnemyListEnd, TOVEL_ENEMY_LIST_END_MEMBERS);

#define TOVEL_ENEMY_RACE_MEMBERS(X) X(std::int32_t, e0) X(std::int32_t, e1)
TOVEL_STORE_RECORD(qrEnemyRace, TOVEL_ENEMY_RACE_MEMBERS);

#define TOVEL_AI_PARAM_MEMBERS(X)                                                                         \
  X(float, e0) X(float, e1) X(float, e2) X(float, e3) X(float, e4) X(float, e5) X(std::int32_t, e6)       \
  X(std::int32_t, e7) X(std::int32_t, e8)
TOVEL_STORE_RECORD(qrAIParam, TOVEL_AI_PARAM_MEMBERS);

namespace store {

// An entry function's text turned into its kind; any other text is the reader's stop
// "no EntryFunc named {text}".
template <>
struct MemberRule<EntryFunc> {
  static EntryFunc read(TableReader& r);
  static std::string shape() { return "text"; }
};

}  // namespace store
}  // namespace tovel
