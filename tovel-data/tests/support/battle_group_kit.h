#pragma once
// The smallest battle group the battle tables build from: every fixed-size table at its
// length and nothing else. Tests add the rows they are about.
#include "tovel/data/battle_tables.h"

namespace tovel::test {

inline Battle smallest_battle_group() {
  Battle b;
  b.exp_calc.resize(21);
  b.drain_erosion.resize(5);
  b.erosion.resize(16);
  b.debuff_priority.resize(3);
  b.buff_priority.resize(3);
  for (auto* list : {&b.debuff_skill_ability, &b.debuff_skill_attribute, &b.buff_skill_ability,
                     &b.buff_skill_attribute})
    list->resize(6);
  return b;
}

}  // namespace tovel::test
