#pragma once
// The table-to-records steps of the codex build, one a kind of table, and the members' rows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <type_traits>
#include <vector>

#include "tovel/codex/codex.h"

namespace tovel::codex {

// An argument that becomes what it is made into where that is made: the value `make`
// gives is made in place, a record in its list's room (`list.emplace_back(MadeFrom{...})`)
// or a field in its record, with nothing made apart and moved in.
template <class Make>
struct MadeFrom {
  Make make;
  operator std::invoke_result_t<Make&>() { return make(); }
};

// A record made at the end of its list with only its fields' own defaults written: a
// list's emplace_back() value-initialises, which zero-fills the whole record first, and
// so does one from a few fields; a record default-initialised in the list's room is not.
template <class Record>
Record& add_blank(std::vector<Record>& list) {
  return list.emplace_back(MadeFrom{[] {
    Record made;
    return made;
  }});
}

// How many rows each equipment table has, so a member wears only rows that exist.
struct EquipmentTables {
  std::array<std::size_t, 6> weapons{};
  std::array<std::size_t, 4> armour{};  // head, body, hand, leg
};

// A table's records, a row's each, filled where they will stay at the end of their list
// (the rows are at most the 65536 a u16 index reaches); their long texts go to the
// codex's arena (see GameText), their help lines to the room's blocks of it. An item keeps
// only the skills below `skill_count`: a skill past the list names nothing a page could
// link to.
void add_equipment(std::vector<CodexItem>& items, std::uint8_t group, std::uint8_t table,
                   std::span<const qrEquipmentParam> rows, std::size_t skill_count, LineRoom& room);
void add_others(std::vector<CodexItem>& items, std::uint8_t table, std::span<const qrItemParam> rows,
                std::size_t skill_count, LineRoom& room);
// The skills, a skill's index its row.
void add_skills(std::vector<CodexSkill>& skills, std::span<const qrSkillParam> rows, LineRoom& room);
// The enemy rows' records (what CodexEnemy::from_enemy_row gives, each casting only the
// skills below `skill_count`), then the boss rows' (from_boss_row's), their indexes from
// `first_index`; the rows are at most the 65536 a u16 index reaches.
void add_enemies(std::vector<CodexEnemy>& enemies, std::span<const qrEnemyTable> rows,
                 std::span<const std::int32_t> family_sizes, std::size_t skill_count,
                 std::pmr::memory_resource* arena);
void add_bosses(std::vector<CodexEnemy>& enemies, std::uint16_t first_index, std::span<const qrBossParamData> rows,
                std::pmr::memory_resource* arena);
CodexMember member_record(std::uint16_t index, const CharacterRow& row, const qrLevelUpTbl* growth,
                          const EquipmentTables& tables, std::pmr::memory_resource* arena);

}  // namespace tovel::codex
