#pragma once
// The row-to-record steps of the codex build, one a kind of row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <span>

#include "tovel/codex/codex.h"

namespace tovel::codex {

// How many rows each equipment table has, so a member wears only rows that exist.
struct EquipmentTables {
  std::array<std::size_t, 6> weapons{};
  std::array<std::size_t, 4> armour{};  // head, body, hand, leg
};

// Each record is filled where it will stay, a fresh one in its list; its long texts go to
// the codex's arena (see GameText), their help lines to the room's blocks of it. An item
// keeps only the skills below `skill_count`: a skill past the list names nothing a page
// could link to.
void equipment_item(CodexItem& item, const ItemKey& key, const qrEquipmentParam& row, std::size_t skill_count,
                    LineRoom& room);
void other_item(CodexItem& item, const ItemKey& key, const qrItemParam& row, std::size_t skill_count,
                LineRoom& room);
// An enemy row's and a boss row's record (what CodexEnemy::from_enemy_row and
// from_boss_row give), filled in the codex's list; an enemy casts only the skills below
// `skill_count`.
void enemy_record(CodexEnemy& e, std::uint16_t index, const qrEnemyTable& row,
                  std::span<const std::int32_t> family_sizes, std::size_t skill_count,
                  std::pmr::memory_resource* arena);
void boss_record(CodexEnemy& e, std::uint16_t index, std::uint16_t boss_row, const qrBossParamData& row,
                 std::pmr::memory_resource* arena);
void skill_record(CodexSkill& s, std::uint16_t index, const qrSkillParam& row, LineRoom& room);
CodexMember member_record(std::uint16_t index, const CharacterRow& row, const qrLevelUpTbl* growth,
                          const EquipmentTables& tables, std::pmr::memory_resource* arena);

}  // namespace tovel::codex
