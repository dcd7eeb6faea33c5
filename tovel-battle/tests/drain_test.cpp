#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "support/battle_kit.h"
#include "support/damage_kit.h"
#include "tovel/battle/drain.h"

namespace tovel::battle {
namespace {
namespace drain_cases {

using testkit::at_xy;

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

constexpr std::uint32_t N = 0xFFFFFFFFu;

struct Case {
  const char* name;
  std::int32_t kind;
  std::uint16_t taint_before;
  std::vector<std::uint32_t> draws;
  std::uint16_t taint;
  std::uint64_t count;
  std::vector<std::uint32_t> first;
  std::function<void(Scene&)> setup;
  std::uint8_t not_boss = 1;
};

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
    EXPECT_EQ(save.u16_at(kTaintCounter), k.taint);
    EXPECT_EQ(out.count, k.count);
    EXPECT_EQ(out.not_boss, k.not_boss);
    for (std::size_t i = 0; i < k.first.size(); ++i) EXPECT_EQ(out.results[i], k.first[i]) << i;
  }
}

TEST(BattleDrain, TheCounterHandsOutItsStages) {
  struct Case {
    const char* name;
    std::uint16_t count;
    std::int16_t stage;
    std::uint8_t volume;
    std::uint8_t rewards_off;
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
    EXPECT_EQ(save.u16_at(kDrainCount), k.count + 1);
  }
}

}  // namespace drain_cases
}  // namespace
}  // namespace tovel::battle
