// Ability effects: the status kinds' columns, the rise's burst and pulses, the fall's
// pulses, a leaving character, a full pool and the short tables.
#include "tovel/effect/ability.h"

#include <gtest/gtest.h>

#include <map>

#include "task_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/kinds.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// Steps the elements alone and reads the generators added since the last look as
// (row, texture).
struct AbilityRig : test::TaskRig {
  // The character the tests start their effects on; the rig can take it away again through
  // host.present.
  AbilityRig() { host.position[5] = point(10, 20, 0); }
  std::size_t seen = 0;
  // The cursor moves on with each call, so a second call with nothing added in between gives an
  // empty list. This relies on new generators being appended to live and none leaving it.
  std::vector<std::pair<int, int>> fresh() {
    std::vector<std::pair<int, int>> out;
    const auto& live = world.particles.live;
    for (; seen < live.size(); ++seen) out.emplace_back(int(live[seen].row.reference), live[seen].texture_override);
    return out;
  }
  // The particles are not updated, so generators stay in the list and the cursor in fresh() keeps
  // its meaning. Slots that are not live are passed over.
  void step_all() {
    EffectCx c = cx();
    for (std::size_t i = 0; i < world.elements.slots.size(); ++i)
      if (world.elements.slots[i].live) world.elements.step(c, i);
  }
};

using Made = std::vector<std::pair<int, int>>;

TEST(Ability, StatusKindsShareTheirColumns) {
  struct Case {
    std::uint32_t status;
    std::size_t column;
  } kCases[] = {{13, 0}, {29, 0}, {14, 1}, {21, 1}, {30, 1}, {15, 2}, {31, 2}, {16, 3}, {20, 3}, {32, 3}, {17, 4},
                {33, 4}, {0, 5},  {1, 5},  {4, 5},  {6, 5},  {18, 5}, {34, 5}, {2, 6},  {19, 6}, {35, 6}, {40, 6}};
  // The status is printed on failure, since a column alone would not tell which of the many rows
  // broke.
  for (const Case& c : kCases) EXPECT_EQ(ability::column(c.status), c.column) << c.status;
}

// One start makes two elements, and their generators interleave in the same list. Ages 4 and 10
// come from the one-shot rise, the rest from the pulsing one.
TEST(Ability, ARiseBurstsAtOnceAndPulsesEvery45FramesFrom30) {
  AbilityRig rig;
  {
    EffectCx cx = rig.cx();
    ability::start_up(rig.world.elements, cx, 5, 21);  // column 1
  }
  EXPECT_EQ(rig.fresh(), (Made{{212, 2}, {213, 12}}));
  // The second generator of the burst hangs 50.0 above its link, character 5.
  EXPECT_EQ(rig.world.particles.live[1].position_offset.z, bits(50));
  EXPECT_EQ(rig.world.particles.live[1].position_link.id, 5);
  EXPECT_EQ(rig.world.elements.at(0).effect_id, ability::kUpOnce);
  EXPECT_EQ(rig.world.elements.at(1).effect_id, ability::kUp);
  std::map<int, Made> by_age;
  // Runs to 141 so that the third pulse at 120 also shows its second part at 140; the next pulse
  // would fall at 165.
  for (int age = 0; age <= 141; ++age) {
    rig.step_all();
    // Just the ages that made something are recorded, so comparing the whole map also proves that
    // the other ages were silent.
    if (auto m = rig.fresh(); !m.empty()) by_age[age] = m;
  }
  // The pulses come at 30, 30 + 45 = 75 and 120, each followed 20 frames later by a single
  // generator of row 214.
  const std::map<int, Made> want{{4, {{214, 22}}},   {10, {{215, 32}}},  {30, {{212, 2}, {213, 12}}},
                                 {50, {{214, 22}}},  {75, {{212, 2}, {213, 12}}}, {95, {{214, 22}}},
                                 {120, {{212, 2}, {213, 12}}}, {140, {{214, 22}}}};
  EXPECT_EQ(by_age, want);
  EXPECT_FALSE(rig.world.elements.at(0).live);  // the one-shot rise ended after age 10
  EXPECT_TRUE(rig.world.elements.at(1).live);
}

// Unlike the rise, the fall is a single element that reports its start result.
TEST(Ability, AFallPulsesEvery30FramesFrom30) {
  AbilityRig rig;
  StartResult r;
  {
    EffectCx cx = rig.cx();
    r = ability::start_down(rig.world.elements, cx, 5, 40);  // column 6
  }
  EXPECT_EQ(r, (StartResult{true, 0}));
  // The start makes three generators at once, before any step, from other rows than the pulses
  // use, apart from row 219.
  EXPECT_EQ(rig.fresh(), (Made{{217, 47}, {218, 57}, {219, 57}}));
  std::map<int, Made> by_age;
  // Stopping at 95 takes in the pulses at 30, 60 and 90 and ends before the one due at 120.
  for (int age = 0; age <= 95; ++age) {
    rig.step_all();
    if (auto m = rig.fresh(); !m.empty()) by_age[age] = m;
  }
  const Made pulse{{220, 47}, {221, 57}, {219, 67}};
  EXPECT_EQ(by_age, (std::map<int, Made>{{30, pulse}, {60, pulse}, {90, pulse}}));
}

// Three elements are live here, two from the rise and one from the fall, and all of them must
// notice that the character has gone.
TEST(Ability, ALeavingCharacterEndsEachElementOnItsNextStep) {
  AbilityRig rig;
  {
    EffectCx cx = rig.cx();
    ability::start_up(rig.world.elements, cx, 5, 14);
    ability::start_down(rig.world.elements, cx, 5, 14);
  }
  // One step with the character present first, so that the end is caused by the leaving and not by
  // the start.
  rig.step_all();
  rig.host.present[5] = false;
  (void)rig.fresh();
  // The list was emptied just before, so whatever fresh() finds afterwards would have been made by
  // this step.
  rig.step_all();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rig.world.elements.at(i).dead, 1) << i;
  EXPECT_TRUE(rig.fresh().empty());
}

TEST(Ability, AFullPoolMakesNoRiseButTheFallsGenerators) {
  AbilityRig rig;
  Elements pool = Elements::world_pool(1);
  // The only slot is marked as taken, which leaves the starts nowhere to put an element.
  pool.slots[0].live = 1;
  EffectCx cx = rig.cx();
  ability::start_up(pool, cx, 5, 14);
  EXPECT_TRUE(rig.fresh().empty());
  // A refused start reports slot 1, the size of this pool and so no valid index, but its three
  // generators are still made.
  EXPECT_EQ(ability::start_down(pool, cx, 5, 14), (StartResult{false, 1}));
  EXPECT_EQ(rig.fresh().size(), 3u);
}

TEST(Ability, TablesNeedFourRiseRowsAndThreeFallRows) {
  Effect group;
  group.ability_up = {{1, 2}, {3}, {4}, {5}};
  group.ability_down = {{6}, {7}, {8}};
  const auto t = ability::tables(group);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->up[0][1], 2);
  EXPECT_EQ(t->up[0][2], 0);  // values a row lacks are 0
  // With two fall rows left the whole result is empty, although the rise rows are still complete.
  group.ability_down.pop_back();
  EXPECT_FALSE(ability::tables(group).has_value());
}

// Calls the starts by name through the kind table, with character 5 and status 14 as plain
// numbers.
TEST(Ability, TheOwnersReachTheStarts) {
  AbilityRig rig;
  EffectCx cx = rig.cx();
  const KindStarts& kinds = kind_starts();
  kinds.at("ability::start")(&rig.world.elements, cx, {"ability::start", {5, 14}, {}, true});
  EXPECT_EQ(rig.world.elements.at(0).effect_id, ability::kUpOnce);
  const StartResult r = kinds.at("ability::start_2")(&rig.world.elements, cx, {"ability::start_2", {5, 14}, {}, true});
  // Looked up by the returned slot, because the rise started above already holds places in the
  // pool.
  EXPECT_EQ(rig.world.elements.at(r.slot).effect_id, ability::kDown);
}

}  // namespace
}  // namespace tovel::effect
