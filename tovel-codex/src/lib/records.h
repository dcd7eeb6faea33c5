#pragma once
// The row-to-record steps of the codex build, one a kind of row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>

#include "tovel/codex/codex.h"

namespace tovel::codex {

// How many rows each equipment table has, so a member wears only rows that exist.
struct EquipmentTables {
  std::array<std::size_t, 6> weapons{};
  std::array<std::size_t, 4> armour{};  // head, body, hand, leg
};

// Each record is filled where it will stay, a fresh one in its list; its long texts go to
// the codex's arena (see GameText).
void equipment_item(CodexItem& item, const ItemKey& key, const qrEquipmentParam& row,
                    std::pmr::memory_resource* arena);
void other_item(CodexItem& item, const ItemKey& key, const qrItemParam& row, std::pmr::memory_resource* arena);
void skill_record(CodexSkill& s, std::uint16_t index, const qrSkillParam& row, std::pmr::memory_resource* arena);
CodexMember member_record(std::uint16_t index, const CharacterRow& row, const qrLevelUpTbl* growth,
                          const EquipmentTables& tables, std::pmr::memory_resource* arena);

}  // namespace tovel::codex
