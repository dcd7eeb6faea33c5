// The cut-scene effects: the flash's three elements and its answer, a one-slot world,
// the priority rule, the spawner's children and sparkle, and the facade.
#include "tovel/effect/strfx.h"

#include <gtest/gtest.h>

#include <map>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/arrival.h"
#include "tovel/effect/context.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// Starts the cut-scene flash and the ring spawner in a fixture world and reads back the elements
// and generators they leave in its pools. The rig keeps the world and its host together: cx()
// binds the two for direct calls into strfx, while the world's own start and update calls take the
// host. A start answers with a flag and a slot, and the spawner's slot is what step and the
// position link refer to.
struct StreamRig {
  StreamEffects world = test::fixture_stream_world();
  test::TaskHost host;
  EffectCx cx() { return world.context(host); }
};

// Not the default rotation, so an element that was given the turn can be told from one left at
// zero, as the first element is.
const ps2f::Vec4 kTurn{0, 0, bits(1), ps2f::kOne};

TEST(CutSceneEffects, TheFlashPlacesThreeElementsAndAnswersWithTheSecond) {
  StreamRig rig;
  EffectCx cx = rig.cx();
  const StartResult r = strfx::start(rig.world.elements, cx, point(1, 2, 3), kTurn, 1, 33);
  // The answer names slot 1, the second element, although three were placed.
  ASSERT_EQ(r, (StartResult{true, 1}));
  const auto& s = rig.world.elements.slots;
  EXPECT_EQ(s[0].effect_id, 0);
  EXPECT_EQ(s[1].effect_id, 1);
  EXPECT_EQ(s[2].effect_id, strfx::kHit);
  EXPECT_EQ(s[1].life, 15);
  EXPECT_EQ(s[1].rotation, kTurn);
  EXPECT_EQ(s[1].rotation_order, 0);
  EXPECT_EQ(s[2].rotation, kTurn);
  EXPECT_EQ(s[0].rotation, ps2f::Vec4{});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(s[i].position, point(1, 2, 3)) << i;
  // The fixture has no "particle" file, so neither palette pair is found.
  EXPECT_EQ(s[1].clut_swap.present, 0u);
}

TEST(CutSceneEffects, AOneSlotWorldHoldsOnlyTheFirstElement) {
  StreamRig rig;
  rig.world.elements = Elements::stream_pool(1);
  EffectCx cx = rig.cx();
  // The failed start leaves its first element in place. The slot in the answer, 1, is one past the
  // end of this pool.
  EXPECT_EQ(strfx::start(rig.world.elements, cx, point(1, 2, 3), kTurn, 0, 0), (StartResult{false, 1}));
  EXPECT_EQ(rig.world.elements.at(0).effect_id, 0);
}

TEST(CutSceneEffects, ThePriorityIsTakenOnlyWithBitZero) {
  struct Case {
    std::uint16_t flag;
    // The flag itself is stored in each case. Flag 2 has bit zero clear, so the 7 stays; 1 and 3
    // have it set, so 33 replaces it.
    std::uint16_t want_flag, want_priority;
  } kCases[] = {{1, 1, 33}, {2, 2, 7}, {3, 3, 33}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flag);
    StreamRig rig;
    // A value set beforehand shows whether start left the priority alone or wrote it.
    for (Element& e : rig.world.elements.slots) e.own_priority = 7;
    EffectCx cx = rig.cx();
    strfx::start(rig.world.elements, cx, point(0, 0, 0), kTurn, c.flag, 33);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rig.world.elements.at(i).own_priority_flag, c.want_flag) << i;
      EXPECT_EQ(rig.world.elements.at(i).own_priority, c.want_priority) << i;
    }
  }
}

TEST(CutSceneEffects, TheSpawnerSendsThreeRingsThenItsSparkle) {
  StreamRig rig;
  const StartResult s = rig.world.start_strfx_2(rig.host, point(0, 0, 5), bits(40), 1, 12);
  ASSERT_TRUE(s.started);
  std::map<int, std::size_t> rings_at, generators_at;
  std::vector<std::uint32_t> child_heights;
  for (int f = 0; f < 60; ++f) {
    rig.world.update(rig.host);
    std::size_t rings = 0;
    // Slots are reused, so a ring counts only while it is live and still carries the child's id.
    for (const Element& e : rig.world.elements.slots) rings += e.live && e.effect_id == strfx::kChild;
    rings_at[f] = rings;
    generators_at[f] = rig.world.particles.live.size();
  }
  // Rings are sent on frames 0, 3 and 6, so the count rises by one at each of these and stays
  // level between them.
  EXPECT_EQ(rings_at[0], 1u);
  EXPECT_EQ(rings_at[2], 1u);
  EXPECT_EQ(rings_at[3], 2u);
  EXPECT_EQ(rings_at[6], 3u);
  EXPECT_EQ(generators_at[9], 0u);
  EXPECT_EQ(generators_at[10], 1u);
  EXPECT_EQ(generators_at[59], 1u);
  // Each ring lives its 40 frames: the first (made at 0) is gone by 42, the last by 48.
  EXPECT_EQ(rings_at[40], 3u);
  EXPECT_EQ(rings_at[48], 0u);
  const particle::Generator& g = rig.world.particles.live.at(0);
  // The spawner stands at 5 and its height is 40, which puts the sparkle at 45.
  EXPECT_EQ(g.position.z, bits(45));  // raised by the spawner's height
  EXPECT_EQ(g.priority, 12);
}

TEST(CutSceneEffects, ARingFollowsTheSpawnerAtItsHeightAndTakesItsPriority) {
  StreamRig rig;
  EffectCx cx = rig.cx();
  const StartResult s = rig.world.start_strfx_2(rig.host, point(0, 0, 5), bits(40), 1, 12);
  // A single step, without the world's update, is enough to place the first ring, and it takes the
  // slot after the spawner's.
  strfx::step(rig.world.elements, cx, s.slot);
  const Element& child = rig.world.elements.at(1);
  EXPECT_EQ(child.effect_id, strfx::kChild);
  EXPECT_EQ(child.life, 40);
  EXPECT_EQ(child.offset.z, bits(60));
  EXPECT_EQ(child.position_link.kind, link::kPosition);
  EXPECT_EQ(child.position_link.index, s.slot);
  EXPECT_EQ(child.own_priority_flag, 1);
  EXPECT_EQ(child.own_priority, 12);
  // A ring begins with no size at all, so anything seen of it comes from later growth.
  EXPECT_EQ(child.scale, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
}

TEST(CutSceneEffects, TheFacadeReachesTheFlash) {
  StreamRig rig;
  const ps2f::Vec4 p = point(1, 2, 3);
  // The facade takes ten words in this order: four of position, four of rotation, the flag and the
  // priority. The flag is 1, so bit zero is set and the 9 is taken.
  const std::vector<std::uint32_t> words{p.x, p.y, p.z, p.w, kTurn.x, kTurn.y, kTurn.z, kTurn.w, 1, 9};
  EXPECT_EQ(rig.world.start_strfx(rig.host, words), (StartResult{true, 1}));
  EXPECT_EQ(rig.world.elements.at(1).own_priority, 9);
}

}  // namespace
}  // namespace tovel::effect
