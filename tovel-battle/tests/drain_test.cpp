/*
 * Checks what a drain hit does to the user and what follows from it, in three stages that share
 * the counters in SaveData. drain::hit raises the taint and picks result words from the target
 * and, for some kinds, from broken foes nearby. drain::count_drain counts the drain and hands out
 * stages. drain::side_effect uses the taint and a draw to choose an erosion effect and applies it
 * to the user, the party or the item list. The tables are filled with telltale numbers, so a
 * result shows which entry it was taken from.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/drain.h"
#include "tovel/battle/refresh.h"

namespace tovel::battle {
namespace {
namespace drain_cases {

using testkit::at_xy;

// The bits of the float 500.0.
constexpr std::uint32_t kRange500 = 0x43FA0000u;
constexpr Slot kUser = 0, kTarget = 1;

// Erosion by level gap: entry i is i + 1; skills 3 and 5 reach 500.
Tables drain_tables() {
  Tables t = testkit::tables();
  for (std::size_t i = 0; i < t.erosion.size(); ++i) t.erosion[i] = static_cast<std::int32_t>(i + 1);
  t.skills[3] = testkit::skill_row({.range = kRange500});
  t.skills[5] = testkit::skill_row({.range = kRange500});
  return t;
}

// The three words carry the foe's base, so a result names both its foe and its word: 12 is the
// second word of the foe with base 10, 41 the first word of the one with base 40. protect_break 1
// makes the foe count as broken.
Chara drained_foe(std::uint32_t flags, float x, std::uint32_t base) {
  Chara c = testkit::foe_fighter(flags);
  c.foe()->row.drain_a = base + 1;
  c.foe()->row.drain_b = base + 2;
  c.foe()->row.drain_c = base + 3;
  c.foe()->shared.write().protect_break = 1;
  c.center = at_xy(x, 0);
  return c;
}

// The player at level 10; the target at level 10 (gap 0: erosion 6); a broken foe at x
// 100, an unbroken one at 120, a broken boss at 200 and a broken foe far off.
Scene field() {
  // The slots run from 0 for the player to 5 for the foe far off. No expected result lies in 31 to
  // 33 or 51 to 53, the words of the unbroken foe and of the distant one.
  testkit::SceneBuilder b;
  b.slot(testkit::member_fighter(0x01, 0));
  b.last().head().level = 10;
  b.slot(drained_foe(0x20, 0, 10));
  b.last().head().level = 10;
  b.slot(drained_foe(0x20, 100, 20));
  b.slot(drained_foe(0x40, 120, 30));
  b.last().foe()->shared.write().protect_break = 0;
  b.slot(drained_foe(0x80, 200, 40));
  b.slot(drained_foe(0x20, 5000, 50));
  return b.build();
}

// Marks a place in the results that holds no word.
constexpr std::uint32_t N = 0xFFFFFFFFu;

struct Case {
  const char* name;
  std::int32_t kind;
  std::uint16_t taint_before;
  std::vector<std::uint32_t> draws;
  std::uint16_t taint;
  std::uint64_t count;
  // The leading results to compare. Places after the last one given are not looked at, so a row
  // must end in N to claim that the list stops there.
  std::vector<std::uint32_t> first;
  // May be left empty, so the loop tests it before the call; calling an empty std::function
  // throws.
  std::function<void(Scene&)> setup;
  std::uint8_t not_boss = 1;
};

// The taint grows by the table entry for the level gap, scaled by kind: gap 0 gives 6, which
// becomes 9 for kinds 3 and 4 and 18 for kind 5. The sum stops at 100, as 95 + 6 does. A gap
// beyond the table takes its first or last entry. The stored counter is read as signed: 0xFFF0 is
// -16, and 6 more gives -10.
TEST(BattleDrain, TheHitTaintsTheUserAndRollsTheResults) {
  const Case kCases[] = {
      {"taint 95 grows past 100 and stops there; half of it lifts the roll", 2, 95, {0}, 100, 1, {12, N}},
      {"taint 100 stays 100; a roll of 99 plus half the taint gives the third word", 2, 100, {99}, 100, 1, {13}},
      {"kind 3 scales by 1.5 and drains the broken foes around", 3, 0, {60, 0}, 9, 3, {12, 23, 41, N}},
      {"the lowest gap takes entry 0", 2, 0, {0}, 1, 1, {11},
       [](Scene& s) { s.at(kTarget).head().level = 1; }},
      {"the highest gap takes entry 15", 2, 0, {0}, 16, 1, {11},
       [](Scene& s) { s.at(kTarget).head().level = 40; }},
      {"kind 4 adds 60 to the roll", 4, 0, {0}, 9, 1, {12}},
      {"kind 4 reaches the third word from 36", 4, 0, {36}, 9, 1, {13}},
      {"kind 5 skips unbroken gauges and takes a boss's first word", 5, 0, {10, 0}, 18, 3, {12, 23, 41, N}},
      {"a negative draw lowers the roll", 2, 0, {0xFFFFFF9Du}, 6, 1, {11}},
      {"a boss target gives its first word without a roll and stays listed", 2, 0, {}, 6, 1, {11},
       [](Scene& s) { s.at(kTarget).foe()->row.head.flags = 0x80; }, 0},
      {"a negative taint is read as such", 2, 0xFFF0, {0}, static_cast<std::uint16_t>(-10), 1, {11}},
  };
  const Tables tables = drain_tables();
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    Scene scene = field();
    if (k.setup) k.setup(scene);
    SaveData save = SaveData::zeroed();
    save.set_u16(kTaintCounter, k.taint_before);
    testkit::ScriptedRand rand(k.draws);
    const DrainResult out = drain::hit(tables, scene, save, kUser, kTarget, k.kind, rand);
    EXPECT_EQ(out.taint, k.taint);
    // The returned taint and the saved one must be the same number, since the next hit and the
    // erosion start from the saved one.
    EXPECT_EQ(save.u16_at(kTaintCounter), k.taint);
    EXPECT_EQ(out.count, k.count);
    EXPECT_EQ(out.not_boss, k.not_boss);
    for (std::size_t i = 0; i < k.first.size(); ++i) EXPECT_EQ(out.results[i], k.first[i]) << i;
  }
}

// The count in a row is the one before the call, so 9 becomes the tenth drain and reaches stage 1,
// while at stage 7 a count of 78 becomes 79 and falls one short of 80. From stage 8 on, the volume
// can hold a stage back as well.
TEST(BattleDrain, TheCounterHandsOutItsStages) {
  struct Case {
    const char* name;
    std::uint16_t count;
    std::int16_t stage;
    std::uint8_t volume;
    std::uint8_t rewards_off;
    // Empty outside means that no stage was reached. An empty second part inside DrainStage means
    // that a stage was reached but gives no item.
    std::optional<DrainStage> reached;
    std::int16_t stage_after;
  } kCases[] = {
      {"the ninth drain reaches nothing", 8, 0, 1, 0, std::nullopt, 0},
      {"the tenth drain reaches stage 1", 9, 0, 1, 0, DrainStage{1, 983313}, 1},
      {"the eleventh drain on stage 1 reaches nothing", 10, 1, 1, 0, std::nullopt, 1},
      {"stage 7 waits for 80", 78, 7, 1, 0, std::nullopt, 7},
      {"stage 7 at 80 gives the last item", 79, 7, 1, 0, DrainStage{8, 983320}, 8},
      {"stage 8 needs the second volume", 100, 8, 1, 0, std::nullopt, 8},
      {"stage 8 on the second volume gives no item", 100, 8, 2, 0, DrainStage{9, std::nullopt}, 9},
      {"stage 10 needs the fourth volume", 300, 10, 4, 0, DrainStage{11, std::nullopt}, 11},
      {"rewards switched off keep the stage", 9, 0, 1, 1, std::nullopt, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SaveData save = SaveData::zeroed();
    save.set_u16(kDrainCount, k.count);
    save.set_u16(kDrainStage, static_cast<std::uint16_t>(k.stage));
    save.set_u8(kDrainRewardsOff, k.rewards_off);
    EXPECT_EQ(drain::count_drain(save, k.volume), k.reached);
    EXPECT_EQ(save.i16_at(kDrainStage), k.stage_after);
    // The drain is counted in each of these rows, also when no stage is reached and when rewards
    // are switched off.
    EXPECT_EQ(save.u16_at(kDrainCount), k.count + 1);
  }
}

// The erosion's party: the player (slot 0, level 5, 300 experience, resisting 300 and
// 600), two members (resisting 500 and 500; 100 and 100) and a foe no party effect reaches.
constexpr Slot kMember = 1, kOther = 2, kFoe = 3;

// Sets the values an erosion can change to known starting points, with look at -1 and the
// modifiers and their timers cleared. The two resistances differ for the player, so a roll shows
// which one an effect uses: poison (effect 7) goes by current[15], effects 13 and 17 by
// current[14]. The slot must be a member, since the parameters are reached through member().
Chara eroded(std::uint32_t flags, std::int16_t hp, std::int16_t sp, std::int16_t resist14, std::int16_t resist15) {
  Chara c = testkit::member_fighter(flags, 0);
  c.hp = hp;
  c.sp = sp;
  c.max_hp = 100;
  c.max_sp = 40;
  c.look = -1;
  c.member()->current[14] = resist14;
  c.member()->current[15] = resist15;
  c.member()->mods = {};
  c.member()->mod_timers = {};
  return c;
}

Scene erosion_field() {
  testkit::SceneBuilder b;
  b.slot(eroded(0x01, 50, 10, 300, 600));
  b.last().head().level = 5;
  b.last().head().exp = 300;
  b.slot(eroded(0x02, 80, 21, 500, 500));
  b.slot(eroded(0x02, 7, 3, 100, 100));
  b.slot(testkit::foe_fighter(0x20));
  // An HP value that no effect would produce, to show that party effects pass the foe by.
  b.last().hp = 9;
  return b.build();
}

Party erosion_party() {
  Party p;
  p.members = {kUser, kMember, kOther};
  p.count = 3;
  return p;
}

// The erosion table with `effect` at the band and column given; every other cell 30 (an
// effect that does nothing).
Tables erosion_tables(std::size_t band, std::size_t column, std::int32_t effect) {
  Tables t = testkit::tables();
  for (auto& row : t.drain_erosion) {
    for (std::size_t i = 0; i < 16; ++i) row[4 * i] = 30;
  }
  // Made unsigned before it is cut into bytes, so a negative effect splits cleanly: -1 becomes
  // four bytes of 255.
  const auto v = static_cast<std::uint32_t>(effect);
  for (std::size_t i = 0; i < 4; ++i) t.drain_erosion[band][4 * column + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return t;
}

// What an erosion can change on a slot, to compare a scene with the one it started as.
std::vector<std::int32_t> erosion_marks(const Scene& s) {
  std::vector<std::int32_t> v;
  for (const Slot m : {kUser, kMember, kOther, kFoe}) {
    const Chara& c = s.at(m);
    v.insert(v.end(), {c.hp, c.sp, c.look, c.poison_timer, c.cond_a_timer, c.cond_b_timer, c.cond_c_timer,
                       c.cond_d_timer, c.speed_timer, c.sp_drain_timer, static_cast<std::int32_t>(c.speed),
                       c.head().exp, c.head().level});
    if (const Param* p = c.member()) {
      v.insert(v.end(), p->mods.v.begin(), p->mods.v.end());
      v.insert(v.end(), p->mod_timers.begin(), p->mod_timers.end());
    }
  }
  return v;
}

void put_item(SaveData& save, std::size_t entry, std::int16_t id, std::uint8_t category, std::uint8_t count) {
  // The item list starts at byte 48 with four bytes per entry: id in two, then category, then
  // count. Entry 39, the last one used here, starts at 204.
  const std::size_t at = 48 + 4 * entry;
  save.set_u16(at, static_cast<std::uint16_t>(id));
  save.set_u8(at + 2, category);
  save.set_u8(at + 3, count);
}

// A cleared entry looks just like a free one written by put_item with id -1, category 255 and
// count 0, for -1 is stored as 0xFFFF.
bool entry_cleared(const SaveData& save, std::size_t entry) {
  const std::size_t at = 48 + 4 * entry;
  return save.u16_at(at) == 0xFFFF && save.u8_at(at + 2) == 255 && save.u8_at(at + 3) == 0;
}

using EK = ErosionKind;

// The band is the taint divided by 25 and kept within 0 to 4: 99 gives 3, 300 is held at 4 and -30
// at 0. The column is the draw's remainder by 16, so 16 gives 0, and 0xFFFFFFF1 gives 1 instead of
// an index below the row.
TEST(BattleDrain, TheErosionPicksItsEffectByTaintBandAndColumn) {
  struct Case {
    const char* name;
    std::int16_t taint;
    std::uint32_t column_draw;
    std::size_t band, column;
  } kCases[] = {
      {"taint 0 is the first band", 0, 5, 0, 5},
      {"taint 24 is still the first band", 24, 15, 0, 15},
      {"taint 25 opens the second band", 25, 16, 1, 0},
      {"taint 99 is the fourth band", 99, 3, 3, 3},
      {"taint 100 is the last band", 100, 3, 4, 3},
      {"a taint past 124 stays in the last band", 300, 3, 4, 3},
      {"a taint of -24 is the first band", -24, 2, 0, 2},
      {"a taint below -24 is the first band too", -30, 2, 0, 2},
      {"a negative draw keeps its column inside the row", 0, 0xFFFFFFF1u, 0, 1},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // Effect 31 sits in the expected cell alone and the others hold 30, so getting 31 back proves
    // the cell. Neither does anything, which lets the scene be compared with an untouched one
    // below.
    const Tables tables = erosion_tables(k.band, k.column, 31);
    Scene scene = erosion_field();
    SaveData save = SaveData::zeroed();
    save.set_u16(kTaintCounter, static_cast<std::uint16_t>(k.taint));
    // The first draw picks the column, the second is the roll that conditions are tried with.
    testkit::ScriptedRand rand({k.column_draw, 0});
    const SideEffect out = drain::side_effect(tables, scene, erosion_party(), kUser, save, rand);
    EXPECT_EQ(out.effect, 31);
    EXPECT_TRUE(out.entries.empty());
    EXPECT_EQ(out.lost_item, -1);
    EXPECT_EQ(erosion_marks(scene), erosion_marks(erosion_field()));
  }
}

// Each row puts one effect in the first cell and checks both the report and the scene. The order
// of the entries matters, and a slot can appear twice: one that resists gets a Resisted entry and
// then the same closing Affected entry as a slot that was hit. Affected alone therefore does not
// prove that a condition took hold.
TEST(BattleDrain, TheErosionReachesTheUserOrTheParty) {
  struct Case {
    const char* name;
    std::int32_t effect;
    std::vector<std::uint32_t> draws;  // the column draw (0) comes first
    std::vector<ErosionEntry> entries;
    std::function<void(Scene&)> setup;
    std::function<void(const Scene&)> check;
    // The first number is the experience taken, the second is 1 in the row where a level goes and
    // 0 in the others.
    ExpLoss exp{};
  } kCases[] = {
      {"effect 0 restores every listed member",
       0, {0, 0},
       {{EK::Restored, 0, kUser}, {EK::Restored, 0, kMember}, {EK::Restored, 0, kOther}},
       nullptr,
       [](const Scene& s) {
         for (const Slot m : {kUser, kMember, kOther}) {
           EXPECT_EQ(s.at(m).hp, 100);
           EXPECT_EQ(s.at(m).sp, 40);
         }
         EXPECT_EQ(s.at(kFoe).hp, 9);
       }},
      {"effect 0 skips a member the scene no longer lists",
       0, {0, 0},
       {{EK::Restored, 0, kUser}, {EK::Restored, 0, kOther}},
       [](Scene& s) { s.delist(kMember); },
       [](const Scene& s) { EXPECT_EQ(s.at(kMember).hp, 80); }},
      {"effect 3 weakens the user's third parameter for 900 frames",
       3, {0, 0},
       {{EK::Affected, 0, kUser}},
       nullptr,
       [](const Scene& s) {
         EXPECT_EQ(s.at(kUser).member()->mods[2], -20);
         EXPECT_EQ(s.at(kUser).member()->mod_timers[2], 900);
         EXPECT_EQ(s.at(kUser).look, 9);
         EXPECT_EQ(s.at(kMember).member()->mods[2], 0);
       }},
      {"effect 6 weakens the seventh parameter",
       6, {0, 0},
       {{EK::Affected, 0, kUser}},
       nullptr,
       [](const Scene& s) {
         // Effect 6 lands on index 6, while effect 3 lands on index 2, so the index is not simply
         // the effect number less one.
         EXPECT_EQ(s.at(kUser).member()->mods[6], -20);
         EXPECT_EQ(s.at(kUser).look, 12);
       }},
      {"a down user is not weakened",
       1, {0, 0},
       {},
       [](Scene& s) { s.at(kUser).state = 2; },
       [](const Scene& s) {
         // State 2 keeps the weakening off entirely: no modifier, no look and no entry in the
         // report.
         EXPECT_EQ(s.at(kUser).member()->mods[0], 0);
         EXPECT_EQ(s.at(kUser).look, -1);
       }},
      {"effect 7 poisons the user when the roll reaches the resistance",
       7, {0, 600},
       {{EK::Affected, 0, kUser}},
       nullptr,
       [](const Scene& s) {
         // The player's resistance is 600 and the roll is 600, so reaching the value is enough;
         // 599 in the next row is not.
         EXPECT_EQ(s.at(kUser).poison_timer, 5400);
         EXPECT_EQ(s.at(kUser).look, 0);
         EXPECT_EQ(s.at(kMember).poison_timer, 0);
       }},
      {"a roll below the resistance is resisted, and the slot still gets its closing entry",
       7, {0, 599},
       {{EK::Resisted, 0, kUser}, {EK::Affected, 0, kUser}},
       nullptr,
       [](const Scene& s) {
         EXPECT_EQ(s.at(kUser).poison_timer, 0);
         EXPECT_EQ(s.at(kUser).look, -1);
       }},
      {"the roll is the draw's remainder by 1001",
       7, {0, 1001 + 600},
       {{EK::Affected, 0, kUser}},
       nullptr,
       [](const Scene& s) { EXPECT_EQ(s.at(kUser).poison_timer, 5400); }},
      {"effect 9 slows the user to half speed",
       9, {0, 1000},
       {{EK::Affected, 0, kUser}},
       nullptr,
       [](const Scene& s) {
         EXPECT_EQ(s.at(kUser).speed_timer, 900);
         EXPECT_EQ(s.at(kUser).speed, kSlow);
         EXPECT_EQ(s.at(kUser).look, 2);
       }},
      {"effect 13 drains the user's SP over time",
       13, {0, 300},
       {{EK::Affected, 0, kUser}},
       nullptr,
       [](const Scene& s) {
         // The roll of 300 just reaches current[14]. Measured against current[15], which is 600,
         // it would have been resisted.
         EXPECT_EQ(s.at(kUser).sp_drain_timer, 5400);
         EXPECT_EQ(s.at(kUser).look, 6);
       }},
      {"a down user escapes the condition",
       7, {0, 1000},
       {},
       [](Scene& s) { s.at(kUser).state = 2; },
       [](const Scene& s) { EXPECT_EQ(s.at(kUser).poison_timer, 0); }},
      {"effect 17 tries one roll on every member against its own resistance",
       17, {0, 400},
       {{EK::Affected, 0, kUser}, {EK::Resisted, 0, kMember}, {EK::Affected, 0, kMember}, {EK::Affected, 0, kOther}},
       nullptr,
       [](const Scene& s) {
         // One roll of 400 is used for the whole party: it reaches the player's 300 and the third
         // member's 100 but not the second member's 500. There is no new draw for each member.
         EXPECT_EQ(s.at(kUser).cond_c_timer, 300);
         EXPECT_EQ(s.at(kMember).cond_c_timer, 0);
         EXPECT_EQ(s.at(kOther).cond_c_timer, 300);
         EXPECT_EQ(s.at(kOther).look, 3);
         EXPECT_EQ(s.at(kFoe).cond_c_timer, 0);
       }},
      {"effect 19 puts the fifth condition on the party",
       19, {0, 1000},
       {{EK::Affected, 0, kUser}, {EK::Affected, 0, kMember}, {EK::Affected, 0, kOther}},
       nullptr,
       [](const Scene& s) {
         EXPECT_EQ(s.at(kMember).cond_a_timer, 450);
         EXPECT_EQ(s.at(kMember).look, 5);
       }},
      {"effect 21 halves every member's HP, rounding up",
       21, {0, 0},
       {{EK::Affected, 0, kUser}, {EK::Affected, 0, kMember}, {EK::Affected, 0, kOther}},
       nullptr,
       [](const Scene& s) {
         EXPECT_EQ(s.at(kUser).hp, 25);
         EXPECT_EQ(s.at(kMember).hp, 40);
         // The odd value shows the rounding: half of 7 is 3.5 and becomes 4. In the SP row below,
         // 21 becomes 11 and 3 becomes 2.
         EXPECT_EQ(s.at(kOther).hp, 4);
         EXPECT_EQ(s.at(kUser).sp, 10);
       }},
      {"effect 22 halves every member's SP",
       22, {0, 0},
       {{EK::Affected, 0, kUser}, {EK::Affected, 0, kMember}, {EK::Affected, 0, kOther}},
       nullptr,
       [](const Scene& s) {
         EXPECT_EQ(s.at(kUser).sp, 5);
         EXPECT_EQ(s.at(kMember).sp, 11);
         EXPECT_EQ(s.at(kOther).sp, 2);
         EXPECT_EQ(s.at(kUser).hp, 50);
       }},
      {"effect 23 takes 200 experience",
       23, {0, 0},
       {{EK::ExpChanged, -200, kUser}, {EK::ExpClosed, 0, kUser}},
       nullptr,
       [](const Scene& s) { EXPECT_EQ(s.at(kUser).head().exp, 100); },
       {200, 0}},
      {"effect 24 takes exactly all 400 of it",
       24, {0, 0},
       {{EK::ExpChanged, -400, kUser}, {EK::ExpClosed, 0, kUser}},
       [](Scene& s) { s.at(kUser).head().exp = 400; },
       [](const Scene& s) { EXPECT_EQ(s.at(kUser).head().exp, 0); },
       {400, 0}},
      {"effect 27 takes more than there is: a level goes",
       27, {0, 0},
       {{EK::ExpChanged, -1000, kUser}, {EK::ExpClosed, 0, kUser}},
       nullptr,
       [](const Scene& s) {
         // When the loss exceeds the 300 at hand, the slot keeps its experience and level, and the
         // level to be taken is just reported in out.exp. Losses that are covered, and losses at
         // level 1, change the slot directly.
         EXPECT_EQ(s.at(kUser).head().exp, 300);
         EXPECT_EQ(s.at(kUser).head().level, 5);
       },
       {1000, 1}},
      {"at level 1 the experience only empties",
       25, {0, 0},
       {{EK::ExpChanged, -600, kUser}, {EK::ExpClosed, 0, kUser}},
       [](Scene& s) { s.at(kUser).head().level = 1; },
       [](const Scene& s) { EXPECT_EQ(s.at(kUser).head().exp, 0); },
       {600, 0}},
      {"effect 28 leaves every member at 1 HP and 1 SP",
       28, {0, 0},
       {},
       nullptr,
       [](const Scene& s) {
         for (const Slot m : {kUser, kMember, kOther}) {
           EXPECT_EQ(s.at(m).hp, 1);
           EXPECT_EQ(s.at(m).sp, 1);
         }
         EXPECT_EQ(s.at(kFoe).hp, 9);
       }},
      {"an effect past 29 does nothing",
       30, {0, 0},
       {},
       nullptr,
       [](const Scene& s) { EXPECT_EQ(erosion_marks(s), erosion_marks(erosion_field())); }},
      {"a negative effect does nothing",
       -1, {0, 0},
       {},
       nullptr,
       [](const Scene& s) { EXPECT_EQ(erosion_marks(s), erosion_marks(erosion_field())); }},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // The zeroed save gives taint 0 and so band 0, and the first draw of 0 gives column 0, which
    // is the cell filled here.
    const Tables tables = erosion_tables(0, 0, k.effect);
    Scene scene = erosion_field();
    if (k.setup) k.setup(scene);
    SaveData save = SaveData::zeroed();
    testkit::ScriptedRand rand(k.draws);
    const SideEffect out = drain::side_effect(tables, scene, erosion_party(), kUser, save, rand);
    EXPECT_EQ(out.effect, k.effect);
    EXPECT_EQ(out.entries, k.entries);
    EXPECT_EQ(out.exp, k.exp);
    // -1 stands for no item. 0 would not do, because it is the code of an item with id 0 and
    // category 0.
    EXPECT_EQ(out.lost_item, -1);
    k.check(scene);
  }
}

// The search starts at the draw's remainder by 20 but covers 40 entries and wraps round: a draw of
// 25 starts at 5, runs to the end and finds entry 3 from the top. The draw 0xFFFFFFFF starts at
// 15, so it takes entry 16 and not entry 10. Entries with id -1 and those of category 15 or 200
// are passed over.
TEST(BattleDrain, EffectTwentyNineTakesOneOfThePlayersItems) {
  struct Item {
    std::size_t entry;
    std::int16_t id;
    std::uint8_t category, count;
  };
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::uint32_t start_draw;
    // The item's code is its id plus its category times 65536: id 9 in category 6 gives 393225.
    std::int32_t lost;
    std::optional<std::size_t> cleared;
  } kCases[] = {
      {"an empty list loses nothing", {}, 0, -1, std::nullopt},
      {"the search starts at the drawn entry", {{3, 7, 10, 2}, {12, 9, 6, 1}}, 12 + 20, 9 + 6 * 65536, 12},
      {"an item before the start is found from the top", {{3, 7, 10, 2}}, 25, 7 + 10 * 65536, 3},
      {"key items and free entries are never taken",
       {{5, 1, 15, 1}, {6, -1, 10, 1}, {7, 4, 200, 1}, {8, 0, 0, 3}}, 5, 0, 8},
      {"only key items: nothing is lost", {{0, 1, 15, 1}, {39, 2, 15, 1}}, 0, -1, std::nullopt},
      {"the last entry is searched", {{39, 300, 13, 9}}, 19, 300 + 13 * 65536, 39},
      {"a negative draw starts inside the list", {{10, 5, 11, 1}, {16, 6, 11, 1}}, 0xFFFFFFFFu, 6 + 11 * 65536, 16},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const Tables tables = erosion_tables(0, 0, 29);
    Scene scene = erosion_field();
    SaveData save = SaveData::zeroed();
    // A zeroed save would hold entries with id 0, which is a real id here, so the whole list is
    // first written as free.
    for (std::size_t i = 0; i < 40; ++i) put_item(save, i, -1, 255, 0);
    for (const Item& it : k.items) put_item(save, it.entry, it.id, it.category, it.count);
    const SaveData before = save;
    // The place to start is the third draw, after the column and the condition roll.
    testkit::ScriptedRand rand({0, 0, k.start_draw});
    const SideEffect out = drain::side_effect(tables, scene, erosion_party(), kUser, save, rand);
    EXPECT_EQ(out.effect, 29);
    EXPECT_EQ(out.lost_item, k.lost);
    EXPECT_TRUE(out.entries.empty());
    for (std::size_t i = 0; i < 40; ++i) {
      const std::size_t at = 48 + 4 * i;
      // An empty optional equals no index, so in rows that lose nothing the 40 entries must be
      // unchanged. In the others the entry is cleared whole, even when its count was 9.
      if (k.cleared == i) {
        EXPECT_TRUE(entry_cleared(save, i)) << i;
      } else {
        EXPECT_EQ(save.u32_at(at), before.u32_at(at)) << i;
      }
    }
  }
}

// Each call breaks one rule alone, so the message shows which check stopped it. The first uses a
// valid row on a foe whose shared values are Elsewhere and have not been lent; the second uses a
// slot with its own values but row 7, when the rows end at 6.
TEST(BattleDrainDeathTest, AConditionRowNeedsTheSlotsOwnValues) {
  Scene scene = erosion_field();
  scene.at(kFoe).foe()->shared.state = SharedState::Elsewhere;
  std::vector<ErosionEntry> entries;
  EXPECT_DEATH(drain::apply_condition_row(scene, kFoe, 0, 1000, entries), "a shared param read without Scene::lend");
  EXPECT_DEATH(drain::apply_condition_row(scene, kUser, 7, 1000, entries), "an erosion condition past row 6");
}

}  // namespace drain_cases
}  // namespace
}  // namespace tovel::battle
