// The codex's item, skill and member records, each made from its table row.
#include "records.h"
#include "row_texts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace tovel::codex {

namespace {

constexpr std::array<StatKind, 16> kElementBlockKinds = {6, 7, 8, 9, 10, 11, 12, 13, 0, 1, 2, 3, 4, 5, 15, 16};
constexpr std::array<std::int16_t, 6> kArmourLimits = {2, 3, 3, 3, 2, 1};
// The skill flag bits, in the order the kinds are listed.
constexpr std::array<std::uint32_t, 7> kSkillKindBits = {0x1, 0x2, 0x2000, 0x4000, 0x10000, 0x20000, 0x40000};
constexpr std::int32_t kOnPartyTarget = 3;

// The values of a row's block of sixteen, read where the row keeps them (its first
// sixteen 16-bit members, e0 to e15): copied out as an array first, they were put on the
// stack one by one and loaded back just after.
template <class Block>
const unsigned char* block_bytes(const Block& block) {
  static_assert(std::is_trivially_copyable_v<Block> && sizeof(Block) >= 16 * sizeof(std::int16_t));
  static_assert(offsetof(Block, e0) == 0 && offsetof(Block, e15) == 15 * sizeof(std::int16_t));
  return reinterpret_cast<const unsigned char*>(&block);
}

std::int16_t half_at(const unsigned char* bytes, std::size_t i) {
  std::int16_t v;
  std::memcpy(&v, bytes + i * sizeof v, sizeof v);
  return v;
}

// The block's values that are not 0, put in the record's own list. Most of a block is
// zeros: four values read as one word are passed over at once when they all are.
void add_block(StatValues& out, const unsigned char* block) {
  out.append([block](auto put) {
    for (std::size_t q = 0; q < kElementBlockKinds.size(); q += 4) {
      std::uint64_t four = 0;
      std::memcpy(&four, block + q * sizeof(std::int16_t), sizeof four);
      if (four == 0) continue;
      for (std::size_t i = q; i < q + 4; ++i)
        if (const std::int16_t v = half_at(block, i); v != 0) put(kElementBlockKinds[i], v);
    }
  });
}

// The classes that can wear armour of a weight: those whose limit is at least the weight,
// by weight 1 (or less) to 4 (or more).
const Wearers& armour_wearers(std::int16_t weight) {
  static const std::array<Wearers, 4> kByWeight = [] {
    std::array<Wearers, 4> out;
    for (std::size_t w = 0; w < out.size(); ++w)
      for (std::uint8_t c = 0; c < kArmourLimits.size(); ++c)
        if (kArmourLimits[c] >= static_cast<std::int16_t>(w + 1)) out[w].push_back(c);
    return out;
  }();
  return kByWeight[static_cast<std::size_t>(std::clamp<std::int16_t>(weight, 1, 4) - 1)];
}

bool in_range(std::int32_t row, std::size_t size) { return row >= 0 && static_cast<std::size_t>(row) < size; }

}  // namespace

std::int16_t class_armour_limit(std::uint8_t class_) {
  return class_ < kArmourLimits.size() ? kArmourLimits[class_] : std::int16_t{0};
}

std::uint8_t use_kind(std::uint8_t table, std::uint16_t row) {
  switch (table) {
    case 0:
    case 1: return 1;
    case 2: return 2;
    case 3: return row == 0 ? 1 : 2;
    case 5: {
      const bool at_once = (row >= 42 && row <= 49) || row == 60 || row == 61 || row == 68 || row == 69 ||
                           (row >= 273 && row <= 280) || (row >= 287 && row <= 290);
      return at_once ? 2 : 0;
    }
    default: return 0;
  }
}

namespace {

// A fresh record in its list, its name and help parsed into it. Inlined in the tables'
// loops: a call apiece saved and restored the registers of both loops for every item.
[[gnu::always_inline]] inline CodexItem& named_item(std::vector<CodexItem>& items, const PackedTexts& texts,
                                                    LineRoom& room) {
  CodexItem& item = add_blank(items);
  row_texts::into_fresh(texts, room, item.name, item.help);
  return item;
}

void equipment_item(CodexItem& item, const ItemKey& key, const qrEquipmentParam& row, std::size_t skill_count) {
  item.key = key;
  item.price = row.price;
  item.weight = row.level;
  if (key.group == 0) {
    Wearers& wearers = item.wearers.emplace();
    if (class_armour_limit(key.table) >= row.level) wearers.push_back(key.table);
  } else {
    item.wearers = armour_wearers(row.level);
  }
  add_block(item.stat_changes, block_bytes(row.elm));
  // Read in the row, as the block is.
  static_assert(std::is_trivially_copyable_v<qrBattleEffect> && offsetof(qrBattleEffect, e4) == 4 * 2);
  const auto* effects = reinterpret_cast<const unsigned char*>(&row.beff);
  item.added_effects.append([effects](auto put) {
    for (std::size_t k = 0; k < 5; ++k)
      if (const std::int16_t v = half_at(effects, k); v != 0) put(static_cast<std::uint8_t>(k), v);
  });
  item.taught_skills.append([&row, skill_count](auto put) {
    for (const std::int16_t skill : row.skill_id)
      if (skill >= 0 && static_cast<std::size_t>(skill) < skill_count) put(static_cast<std::uint16_t>(skill));
  });
}

void other_item(CodexItem& item, const ItemKey& key, const qrItemParam& row, std::size_t skill_count) {
  item.key = key;
  item.price = static_cast<std::int32_t>(row.price);
  if (row.skill >= 0 && row.skill <= 0xFFFF && static_cast<std::size_t>(row.skill) < skill_count)
    item.cast_skill = static_cast<std::uint16_t>(row.skill);
  item.use_kind = use_kind(key.table, key.index);
}

void add_elements(SkillElements& out, const qrSkillParam& row) {
  out.append([&row](auto put) {
    for (std::size_t e = 0; e < row.element.size(); ++e)
      if (row.element[e] != 0) put(static_cast<std::uint8_t>(e), row.element[e]);
  });
}

void add_kinds(SkillKinds& out, const qrSkillParam& row) {
  out.append([&row](auto put) {
    for (std::size_t k = 0; k < kSkillKindBits.size(); ++k)
      if (row.flags & kSkillKindBits[k]) put(static_cast<std::uint8_t>(k));
  });
}

void skill_record(std::vector<CodexSkill>& skills, std::uint16_t index, const qrSkillParam& row, LineRoom& room) {
  CodexSkill& s = add_blank(skills);
  add_elements(s.elements, row);
  add_kinds(s.kinds, row);
  row_texts::into_fresh(row.str, room, s.name, s.help);
  s.sp_cost = row.sp_cost;
  // The block holds the target code, then the reach and the area as console floats.
  s.range = std::bit_cast<float>(row.block[1]);
  s.area = std::bit_cast<float>(row.block[2]);
  s.index = index;
  s.attack = row.tail[0];
  s.accuracy = row.tail[1];
  s.on_party = static_cast<std::int32_t>(row.block[0]) == kOnPartyTarget;
}

}  // namespace

void add_equipment(std::vector<CodexItem>& items, std::uint8_t group, std::uint8_t table,
                   std::span<const qrEquipmentParam> rows, std::size_t skill_count, LineRoom& room) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    equipment_item(named_item(items, rows[i].str, room), {group, table, static_cast<std::uint16_t>(i)}, rows[i],
                   skill_count);
}

void add_others(std::vector<CodexItem>& items, std::uint8_t table, std::span<const qrItemParam> rows,
                std::size_t skill_count, LineRoom& room) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    other_item(named_item(items, rows[i].str, room), {2, table, static_cast<std::uint16_t>(i)}, rows[i], skill_count);
}

void add_skills(std::vector<CodexSkill>& skills, std::span<const qrSkillParam> rows, LineRoom& room) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    skill_record(skills, static_cast<std::uint16_t>(i), rows[i], room);
}

CodexMember member_record(std::uint16_t index, const CharacterRow& row, const qrLevelUpTbl* growth,
                          const EquipmentTables& tables, std::pmr::memory_resource* arena) {
  CodexMember m;
  m.name = row.field1 ? GameText::parse(*row.field1, arena) : GameText{};
  add_block(m.start_stats, block_bytes(row.field13));
  // Head, body, hand and leg, then the weapon of the member's class.
  const std::array<std::int16_t, 4> armour = {row.field14, row.field15, row.field16, row.field17};
  for (std::uint8_t slot = 0; slot < 4; ++slot)
    if (in_range(armour[slot], tables.armour[slot]))
      m.wears.push_back({1, slot, static_cast<std::uint16_t>(armour[slot])});
  const auto class_code = static_cast<std::uint16_t>(row.field21);
  m.class_ = class_code <= 5 ? static_cast<std::uint8_t>(class_code) : std::uint8_t{255};
  if (m.class_ != 255 && in_range(row.field18, tables.weapons[m.class_]))
    m.wears.push_back({0, m.class_, static_cast<std::uint16_t>(row.field18)});
  if (growth) {
    const qrLevelUpTbl& g = *growth;
    add_block(m.growth, block_bytes(g));
    m.hp_growth = g.e16;
    m.sp_growth = g.e17;
  }
  m.start_level = row.field5;
  m.start_hp = row.field11;
  m.start_sp = row.field12;
  m.index = index;
  return m;
}

}  // namespace tovel::codex
