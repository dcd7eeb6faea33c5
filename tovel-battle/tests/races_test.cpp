/*
 * Checks the table that splits the 303 foe rows into races, the counter that feeds foe tuning, and
 * the builders that turn a kind into a foe. race_of maps a row to its race, build_foe builds by
 * race and records events in order, and default_foe builds from the row while asking the world for
 * bodies, a volume and ground. Foes built one after another draw from the same counter, so the
 * order of builds decides their tuning. A fresh EntryArea per test or case keeps events and
 * counter values apart.
 */
#include "tovel/battle/races.h"

#include <set>

#include <gtest/gtest.h>

#include "support/entry_kit.h"
#include "tovel/battle/spawn.h"

namespace tovel::battle {
namespace races_test {

using namespace races;

using testkit::EntryArea;

TEST(RaceTable, CoversTheFoeRowsWithoutGapOrOverlap) {
  // next carries the row after the previous race's last one, so a gap or an overlap fails at the
  // race where it begins.
  std::int32_t next = 0;
  for (std::size_t r = 0; r < kRaces; ++r) {
    SCOPED_TRACE(r);
    const Race& race = table()[r];
    EXPECT_EQ(race.first_row, next);
    // The runs cover the race's rows in order, each once.
    std::int32_t row = race.first_row;
    for (const RaceRun& run : race.runs) {
      EXPECT_EQ(run.first, row);
      EXPECT_LE(run.first, run.last);
      row = run.last + 1;
      // A null name is replaced by a four-letter word, so one length check covers runs with and
      // without a table.
      EXPECT_EQ(std::string(run.weapon ? run.weapon : "none").size(), 4u);
      EXPECT_EQ(std::string(run.dust ? run.dust : "none").size(), 4u);
    }
    EXPECT_EQ(row, race.first_row + race.rows);
    next += race.rows;
  }
  EXPECT_EQ(next, 303);
  EXPECT_EQ(table()[10].rows, static_cast<std::int32_t>(kRace10Rows));
  EXPECT_EQ(weapon_table("e1x1"), "e1x1WpInfo");
  EXPECT_EQ(dust_table("e1k1"), "e1k1DustInfo");
  // Only rows 203 to 206 have no weapon table.
  std::set<std::int32_t> bare;
  for (const Race& race : table()) {
    for (const RaceRun& run : race.runs) {
      // The null test sits in the loop condition, so a run that has a weapon table adds no rows.
      // run.last is inclusive.
      for (std::int32_t k = run.first; k <= run.last && run.weapon == nullptr; ++k) bare.insert(k);
    }
  }
  EXPECT_EQ(bare, (std::set<std::int32_t>{203, 204, 205, 206}));
}

TEST(RaceTable, TheClassesOfTheTunedKinds) {
  // An empty value means the kind has no class. The groups are not evenly spaced: class 1 starts
  // at 131, 140, 147 and 154, so a class can't be worked out from the kind with one fixed stride.
  struct Case {
    std::int32_t kind;
    std::optional<std::int32_t> cls;
  } kCases[] = {{130, {}}, {131, 1}, {134, 2}, {138, 4}, {139, {}}, {140, 1}, {143, 4}, {145, {}},
                {147, 1}, {150, 4}, {152, {}}, {154, 1}, {157, 4}, {158, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(race_class_of(c.kind), c.cls);
  }
}

TEST(RaceCounter, StepsByTheRotatedDifference) {
  // Both values fit a step that XORs 0x1100, subtracts 25939 and rotates the 16 bits left by two:
  // 0 becomes 0x1100, then 0xABAD, then 0xAEB6. The second input makes the difference zero, so 0
  // is a value the counter can reach.
  EXPECT_EQ(counter_step(0), 0xAEB6);
  EXPECT_EQ(counter_step(25939 ^ 0x1100), 0);
}

TEST(RaceOf, FollowsTheTablesRunningSums) {
  EntryArea a;
  // Race 0 holds 13 rows, so 12 is its last row and 13 opens race 1. The first row past the end
  // answers -1 instead of the last race.
  EXPECT_EQ(race_of(a.tables, 0), 0);
  EXPECT_EQ(race_of(a.tables, 12), 0);
  EXPECT_EQ(race_of(a.tables, 13), 1);
  EXPECT_EQ(race_of(a.tables, 302), 21);
  EXPECT_EQ(race_of(a.tables, 303), -1);
}

TEST(RaceFoes, BuildTheRaceTablesEvents) {
  // Lists are compared whole, so the order of events counts: race 11 puts its breath events before
  // weapon and dust, race 14 puts its one after them. Kind 205 is among the rows without a weapon
  // table and must leave no event behind.
  struct Case {
    const char* name;
    std::uint32_t race;
    std::int32_t kind;
    bool built;
    std::vector<EntryEvent> events;
    std::int32_t form;
    std::uint8_t breath;
  } kCases[] = {
      {"race 14 without tables", 14, 205, false, {}, 0, 0},
      {"race 14 form 4", 14, 207, true,
       {{.slot = 3, .kind = 8, .value = 3, .table = "eldfWpInfo"},
        {.slot = 3, .kind = 9, .value = 7, .table = "eld1DustInfo"},
        {.slot = 3, .kind = 10, .value = 6, .table = "elBrInfo"}}, 4, 1},
      {"race 14 form 2", 14, 200, true,
       {{.slot = 3, .kind = 8, .value = 5, .table = "elw1WpInfo"},
        {.slot = 3, .kind = 9, .value = 3, .table = "elw1DustInfo"},
        {.slot = 3, .kind = 10, .value = 3, .table = "elBrInfo"}}, 2, 1},
      {"race 11 form 4", 11, 176, true,
       {{.slot = 3, .kind = 10, .value = 0, .table = "ehkBreathInfo"},
        {.slot = 3, .kind = 10, .value = 1, .table = "ehkBreathInfo"},
        {.slot = 3, .kind = 8, .value = 3, .table = "ehk1WpInfo"},
        {.slot = 3, .kind = 9, .value = 1, .table = "ehk1DustInfo"}}, 4, 1},
      {"race 11 form 2", 11, 171, true,
       {{.slot = 3, .kind = 8, .value = 3, .table = "ehh1WpInfo"},
        {.slot = 3, .kind = 9, .value = 1, .table = "ehh1DustInfo"}}, 2, 0},
      {"race 10 kind 154", 10, 154, true,
       {{.slot = 3, .kind = 11},
        {.slot = 3, .kind = 8, .value = 1, .table = "egm1WpInfo"},
        {.slot = 3, .kind = 9, .value = 1, .table = "egn1DustInfo"}}, 4, 0},
      {"race 0 without dust", 0, 1, true, {{.slot = 3, .kind = 8, .value = 1, .table = "e1f1WpInfo"}}, 1, 0},
      {"race 22", 22, 1, false, {}, 0, 0},
      {"no race", 0xFFFFFFFFu, 1, false, {}, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryArea a;
    const auto built = build_foe(a.cx, c.race, a.at(10, 20, 0, c.kind), 3);
    ASSERT_EQ(built.has_value(), c.built);
    EXPECT_EQ(a.cx.events, c.events);
    // An unbuilt foe has no state to read, and races such as 0xFFFFFFFF would index far outside
    // the table below.
    if (!built) continue;
    EXPECT_EQ(built->state.form, c.form);
    EXPECT_EQ(built->state.breath, c.breath);
    EXPECT_EQ(built->state.address, table()[c.race].address);
    EXPECT_EQ(built->state.reset_pair, (std::array<std::int16_t, 2>{6, -1}));
  }
}

TEST(RaceFoes, Race10Kind154IsTunedByItsClass) {
  EntryArea a;
  const auto built = build_foe(a.cx, 10, a.at(0, 0, 0, 154), 0);
  ASSERT_TRUE(built);
  EXPECT_EQ(built->state.race_class, 1);
  EXPECT_EQ(built->state.form_class, 5);
  EXPECT_EQ(built->state.race10.tuned, 1);
  EXPECT_EQ(built->state.race10.words, (std::array<std::uint32_t, 4>{0, 0, 0, ps2f::kOne}));
  // Class 1 gets the fixed pair 80 and 80, unlike class 3 in the next test, whose pair comes from
  // the counter.
  EXPECT_EQ(built->state.tuning, (std::array<std::int16_t, 4>{0, 0, 80, 80}));
  EXPECT_EQ(built->state.race_flag, 1);
  EXPECT_EQ(a.cx.counter, 0) << "class 1 draws nothing";
}

TEST(RaceFoes, TwoFoesInARowDrawSuccessiveCounterValues) {
  EntryArea a;
  // Kind 135: race 10, form 1, class 3, form class 1: two draws each.
  const auto first = build_foe(a.cx, 10, a.at(0, 0, 0, 135), 0);
  const auto second = build_foe(a.cx, 10, a.at(0, 0, 0, 135), 1);
  ASSERT_TRUE(first && second);
  std::uint16_t x = 0;
  std::array<std::int16_t, 4> s{};
  // One expression advances the unsigned counter and keeps its signed view, which the remainders
  // below depend on.
  for (std::int16_t& v : s) v = static_cast<std::int16_t>(x = counter_step(x));
  // The remainder is signed, so results can fall below 180. The first step, 0xAEB6, is -20810 as a
  // signed word; -20810 % 30 is -20 and the tuning is 160. An unsigned remainder would give 206.
  auto tuned = [](std::int16_t s1, std::int16_t s2) {
    return std::array<std::int16_t, 4>{0, 0, static_cast<std::int16_t>(s1 % 30 + 180),
                                       static_cast<std::int16_t>(s2 % 20 + 180)};
  };
  EXPECT_EQ(first->state.tuning, tuned(s[0], s[1]));
  EXPECT_EQ(second->state.tuning, tuned(s[2], s[3]));
  EXPECT_NE(first->state.tuning, second->state.tuning);
  EXPECT_EQ(a.cx.counter, x);
  // The strong class is announced with its kind.
  EXPECT_EQ(a.cx.events[0], (EntryEvent{.kind = 12, .value = 135}));
}

TEST(RaceFoes, Race14KeepsFourCounterValues) {
  EntryArea a;
  // Starting from a value other than 0 shows that the builder continues the running counter and
  // does not restart it. The four values are stored whole, with no remainder taken.
  a.cx.counter = 77;
  const auto built = build_foe(a.cx, 14, a.at(0, 0, 0, 193), 0);
  ASSERT_TRUE(built);
  std::uint16_t x = 77;
  for (std::size_t i = 0; i < 4; ++i) {
    x = counter_step(x);
    EXPECT_EQ(built->state.random_slots[i], static_cast<std::int16_t>(x));
  }
  EXPECT_EQ(a.cx.counter, x);
}

TEST(DefaultFoe, AsksTheWorldForItsBodiesVolumeAndGround) {
  // The second body needs both flags 64 and a link of 0 or more; the third case has the flag alone
  // and gets one body. The log also fixes the order of requests: record, objects, volume, ground.
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int32_t linked;
    std::uint32_t colour;
    std::vector<std::string> log;
    char dust;
  } kCases[] = {
      {"one body on stone", 0x20, -1, 0x414243,
       {"record 5 9", "object 5 main e1x1body", "volume 5 on", "ground 0x20000000"}, 't'},
      {"a linked foe's second body", 64, 2, 0x123456,
       {"record 5 9", "object 5 main e1x1body", "object 5 second e1x1bodx", "volume 5 on", "ground 0x20000000"},
       'u'},
      {"flags 64 without a link", 64, -1, 0xE5E6E7,
       {"record 5 9", "object 5 main e1x1body", "volume 5 on", "ground 0x20000000"}, 't'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryArea a;
    EnemyEntry& e = a.tables.enemies[9];
    e.row.head.flags = c.flags;
    e.row.head.kind_source = c.linked;
    e.names->at(6) = Bytes{'e', '1', 'x', '1', 'b', 'o', 'd', 'y'};
    // Clearing name 3 leaves its bit out of name_bits: name n sets bit n - 1, so names 1, 2, 4 and
    // 5 give 1 + 2 + 8 + 16 = 0x1B.
    e.names->at(3).clear();
    a.world.ground_colour = c.colour;
    const FoeBuild built = default_foe(a.cx, a.at(10, 20, 0, 9), 5);
    EXPECT_EQ(a.world.log, c.log);
    EXPECT_EQ(built.state.dust_letter, c.dust);
    EXPECT_EQ(built.state.name_bits, 0x1B) << "names 1, 2, 4 and 5";
    EXPECT_EQ(built.state.first_name, 1);
    EXPECT_EQ(built.state.names_marker, 10);
    EXPECT_EQ(built.body.drain_heal_enable, 1);
    EXPECT_EQ(built.state.second_body[0], c.flags == 64 && c.linked >= 0 ? ps2f::kOne : 0u);
    // The third word repeats the row's flags, and 0x42C80000 is 100.0 as float bits.
    EXPECT_EQ(built.state.volume.words,
              (std::array<std::uint32_t, 5>{0xFFFFFFFFu, 0x40000002u, c.flags, 0x42C80000u, 0x42C80000u}));
    EXPECT_EQ(built.state.volume.registered, 1);
    EXPECT_EQ(built.body.pos, testkit::point(10, 20));
  }
}

TEST(VariantName, MakesTheEighthByteAnX) {
  const Bytes eight = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
  // Bytes after the eighth are kept, and a name shorter than eight stays as it is.
  EXPECT_EQ(variant_name(eight), "abcdefgxi");
  EXPECT_EQ(variant_name(Bytes{'s', 'h', 'o', 'r', 't'}), "short");
  // The lone 0xFF is not valid UTF-8 and becomes the three bytes of U+FFFD. The literal is split
  // because a b right after \xBD would be read as one more hex digit.
  EXPECT_EQ(variant_name(Bytes{'a', 0xFF, 'b'}), "a\xEF\xBF\xBD" "b");
}

TEST(RaceFoesDeathTest, AKindPastTheRowsStops) {
  EntryArea a;
  // Valid kinds are 0 to 302, so 303 is the first that must stop. Both entry points are tried,
  // since each one has to check the index.
  EXPECT_DEATH(default_foe(a.cx, a.at(0, 0, 0, 400), 0), "index 400 out of range for a list of 303");
  EXPECT_DEATH(entry::spawn_foe(a.chains, a.cx, a.hooks, a.at(0, 0, 0, 303)), "index 303 out of range for a list of 303");
}

}  // namespace races_test
}  // namespace tovel::battle
