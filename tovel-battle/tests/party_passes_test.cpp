#include <gtest/gtest.h>

#include <vector>

#include "tovel/battle/party_ai/passes.h"
#include "tovel/battle/tables.h"

namespace tovel::battle::pass_cases {
namespace {

using party_ai::kBuffPass;
using party_ai::kCurePass;

TEST(PartyPasses, SkillOneIsClassZeroWhateverItsRow) {
  Tables t;
  t.skills.resize(6);
  const std::uint32_t rows[] = {0, 0x02, 0x0401, 0x01, 0x0002 | 0x40000, 0x0002 | 0x10000};
  for (std::size_t i = 0; i < std::size(rows); ++i) t.skills[i].flags = rows[i];
  struct Case {
    std::uint32_t skill;
    std::int32_t want;
  };
  const Case kCases[] = {{1, 0}, {2, 0}, {3, -1}, {4, 3}, {5, 2}, {6, -1}, {0xFFFFFFFFu, -1}, {0x80000000u, -1}};
  for (const Case& k : kCases) EXPECT_EQ(party_ai::skill_class(t, k.skill), k.want) << k.skill;
}

TEST(PartyPasses, PeriodsByVolumeAndPass) {
  struct Case {
    const char* name;
    std::uint8_t volume, pass, control;
    bool urgent;
    std::int32_t count;
    bool want;
  };
  const Case kCases[] = {
      {"neither bit runs no pass", 0, kCurePass, 0x07, true, 0, false},
      {"neither bit, buff pass", 2, kBuffPass, 0xE7, true, 0, false},
      {"the cure bit does not open the buff pass", 1, kBuffPass, 0x08, true, 0, false},
      {"first volume cure on 0", 0, kCurePass, 0x08, false, 0, true},
      {"first volume cure on 55", 0, kCurePass, 0x08, false, 55, true},
      {"first volume cure on 110", 0, kCurePass, 0x08, false, 110, true},
      {"first volume cure not on 35", 0, kCurePass, 0x08, false, 35, false},
      {"first volume buff on 90", 0, kBuffPass, 0x10, false, 90, true},
      {"first volume buff on 180", 0, kBuffPass, 0x10, false, 180, true},
      {"first volume buff not on 55", 0, kBuffPass, 0x10, false, 55, false},
      {"later volume cure on 35", 1, kCurePass, 0x08, false, 35, true},
      {"later volume buff on 70", 3, kBuffPass, 0x10, false, 70, true},
      {"later volume not on 55", 2, kCurePass, 0x08, false, 55, false},
      {"a cure wanted now runs off the period", 2, kCurePass, 0x08, true, 3, true},
  };
  for (const Case& k : kCases) {
    EXPECT_EQ(party_ai::pass_due(k.volume, k.pass, k.control, k.urgent, k.count), k.want) << k.name;
  }
}

TEST(PartyPasses, PriorityRowsOpenIntoStatusKinds) {
  const std::array<std::int16_t, 6> all{11, 12, 13, 14, 15, 16};
  const std::array<std::int16_t, 6> ordered{21, 22, 23, 24, 25, 26};
  struct Case {
    const char* name;
    std::vector<std::uint16_t> row;
    std::int32_t preference;
    std::vector<std::uint16_t> want;
  };
  const Case kCases[] = {
      {"plain kinds as they are", {3, 7, 0x7FFF}, 0, {3, 7, 0x7FFF}},
      {"the preferred kind first", {0xFFFE}, 2, {23, 21, 22, 24, 25, 26}},
      {"the last one preferred", {1, 0xFFFE}, 5, {1, 26, 21, 22, 23, 24, 25}},
      {"a preference of 6 gives kind 0 and all six", {0xFFFE}, 6, {0, 21, 22, 23, 24, 25, 26}},
      {"a negative preference as one past the list", {0xFFFE}, -1, {0, 21, 22, 23, 24, 25, 26}},
      {"all six in order", {0xFFFF, 9}, 0, {11, 12, 13, 14, 15, 16, 9}},
      {"other marked entries are skipped", {0x8000, 4, 0xFFFD}, 0, {4}},
  };
  for (const Case& k : kCases) {
    EXPECT_EQ(party_ai::expand_priority(k.row, all, ordered, k.preference), k.want) << k.name;
  }
}

}  // namespace
}  // namespace tovel::battle::pass_cases
