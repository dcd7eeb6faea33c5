#pragma once
// The row-to-record steps of the codex build, one a kind of row.
#include <array>
#include <cstddef>
#include <cstdint>

#include "tovel/codex/codex.h"

namespace tovel::codex {

// How many rows each equipment table has, so a member wears only rows that exist.
struct EquipmentTables {
  std::array<std::size_t, 6> weapons{};
  std::array<std::size_t, 4> armour{};  // head, body, hand, leg
};

CodexItem equipment_item(const ItemKey& key, const qrEquipmentParam& row);
CodexItem other_item(const ItemKey& key, const qrItemParam& row);
CodexSkill skill_record(std::uint16_t index, const qrSkillParam& row);
CodexMember member_record(std::uint16_t index, const CharacterRow& row, const qrLevelUpTbl* growth,
                          const EquipmentTables& tables);

}  // namespace tovel::codex
