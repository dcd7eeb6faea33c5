#pragma once
// The battle records' rows that come from console structs: an entry function's kind, the
// characters' element and battle-effect values, a level-up row, an item-list entry and
// what an equipment row reads as where the table has none.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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
TOVEL_STORE_RECORD(ItemEntry, TOVEL_ITEM_ENTRY_MEMBERS);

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
