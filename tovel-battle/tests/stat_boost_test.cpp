// The stat-boost items on a member's record: which value each row moves, by how much, the
// limits on both sides, the first volume's uncapped maxima and the message each names.
#include <gtest/gtest.h>

#include <functional>

#include "tovel/battle/stat_boost.h"

namespace tovel::battle {
namespace {

// A base value reports its index plus 2 and its step in tens, so 20 added to value 1 gives {3, 2}.
// The maxima report 16 or 17 and the full amount.
TEST(StatBoost, EachRowMovesItsValueWithinItsLimitsAndNamesItsLine) {
  struct Case {
    const char* name;
    std::uint32_t id;
    bool cap;
    std::function<void(Param&)> before;
    std::function<std::int32_t(const Param&)> value;
    std::int32_t want;
    StatChange change;
  } kCases[] = {
      {"row 0 adds 10 to base value 0", 0, true, [](Param& p) { p.base[0] = 40; }, [](const Param& p) { return p.base[0]; },
       50, {2, 1}},
      {"row 13 adds 20 to base value 1", 13, true, [](Param&) {}, [](const Param& p) { return p.base[1]; }, 20, {3, 2}},
      {"a base value stops at 999", 25, true, [](Param& p) { p.base[9] = 980; }, [](const Param& p) { return p.base[9]; },
       999, {11, 3}},
      {"a base value past 999 comes back to it", 2, false, [](Param& p) { p.base[4] = 1200; },
       [](const Param& p) { return p.base[4]; }, 999, {6, 1}},
      {"row 24 takes 10 from base value 4", 24, true, [](Param& p) { p.base[4] = 25; },
       [](const Param& p) { return p.base[4]; }, 15, {6, -1}},
      {"row 24 stops at 0", 24, true, [](Param& p) { p.base[4] = 4; }, [](const Param& p) { return p.base[4]; }, 0, {6, -1}},
      {"row 30 adds 30 to the maximum HP", 30, true, [](Param& p) { p.max_hp = 500; },
       [](const Param& p) { return p.max_hp; }, 530, {16, 30}},
      {"the capped maximum HP stops at 9999", 30, true, [](Param& p) { p.max_hp = 9990; },
       [](const Param& p) { return p.max_hp; }, 9999, {16, 30}},
      {"the first volume's maximum HP grows past 9999", 30, false, [](Param& p) { p.max_hp = 9990; },
       [](const Param& p) { return p.max_hp; }, 10020, {16, 30}},
      {"the capped maximum SP stops at 999", 31, true, [](Param& p) { p.max_sp = 990; },
       [](const Param& p) { return p.max_sp; }, 999, {17, 15}},
      {"row 33 adds 5 to the maximum SP", 33, true, [](Param& p) { p.max_sp = 10; },
       [](const Param& p) { return p.max_sp; }, 15, {17, 5}},
      {"an id past the rows changes nothing", 34, true, [](Param& p) { p.base[0] = 7; },
       [](const Param& p) { return p.base[0]; }, 7, {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Param p;
    c.before(p);
    // Copied after the case's setup, so that only what the boost itself changes can differ.
    Param untouched = p;
    // The change names what the row asks for, not what was applied: 4 less 10 stops at 0 and still
    // reports -1. With the cap off, a base value of 1200 still comes back to 999, while a maximum
    // HP of 9990 grows to 10020.
    EXPECT_EQ(stat_boost_item(p, c.id, c.cap), c.change);
    EXPECT_EQ(c.value(p), c.want);
    // Nothing else of the record moves.
    Param rest = p;
    // The fields a boost may move are put back from the earlier copy, so the comparison covers the
    // remaining fields of the record.
    rest.base = untouched.base, rest.max_hp = untouched.max_hp, rest.max_sp = untouched.max_sp;
    EXPECT_EQ(rest, untouched);
  }
}

}  // namespace
}  // namespace tovel::battle
