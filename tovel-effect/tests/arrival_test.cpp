// Arrival: the starts' fields and kept sound, the rings at frames 0, 3 and 6 and the
// generator at 10, the ring's height and turn, the cut-scene ring's growth and fade,
// and the facades that reach them.
#include "tovel/effect/arrival.h"

#include <gtest/gtest.h>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/world.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// Lists slot numbers in pool order. The effect id is checked together with live, as a freed slot
// could still carry the id of what it last held.
std::vector<std::size_t> live_with(const Elements& pool, EffectId id) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < pool.slots.size(); ++i)
    if (pool.slots[i].live && pool.slots[i].effect_id == id) out.push_back(i);
  return out;
}

// With the character 40.0 tall, the effects are expected at 40 + 20 = 60.0 above it, the offset
// the tests look for.
struct ArrivalRig : test::TaskRig {
  ArrivalRig() {
    host.position[5] = point(100, 200, 0);
    host.height[5] = bits(40);
  }
};

TEST(Arrival, StartsKeepTheirSoundAndTheHeightAboveTheHead) {
  struct Case {
    const char* name;
    bool full;
    EffectId id;
    std::int16_t life;
  } kCases[] = {{"the arrival", true, arrival::kArrival, 12}, {"the short arrival", false, arrival::kShort, 2}};
  // Each case gets a rig of its own, so the element lands in slot 0 and the request list holds
  // that start's sound alone.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ArrivalRig rig;
    EffectCx cx = rig.cx();
    auto& pool = rig.world.elements;
    const StartResult r = c.full ? arrival::start(pool, cx, 5) : arrival::start_2(pool, cx, 5);
    // Asserted, because the checks below read slot 0 and mean nothing if the start was refused.
    ASSERT_EQ(r, (StartResult{true, 0}));
    const Element& e = pool.at(0);
    EXPECT_EQ(e.effect_id, c.id);
    EXPECT_EQ(e.life, c.life);
    EXPECT_EQ(e.position, point(100, 200, 0));
    EXPECT_EQ(e.offset.z, bits(60));
    // The kind and the number of the target are kept as two words, so the effect can look
    // character 5 up again later.
    EXPECT_EQ(e.words[arrival::kTargetKind], 1u);
    EXPECT_EQ(e.words[arrival::kTarget], 5u);
    ASSERT_EQ(rig.world.requests.size(), 1u);
    EXPECT_EQ(rig.world.requests[0].words[0], tag::kSoundAt);
    EXPECT_EQ(rig.world.requests[0].words[5], arrival::kSound);
    EXPECT_TRUE(rig.host.requests.empty());  // kept, not handed over
  }
}

TEST(Arrival, AFullPoolStartsNothing) {
  ArrivalRig rig;
  EffectCx cx = rig.cx();
  Elements pool = Elements::world_pool(1);
  // Takes up the pool's one slot; the refused start then reports index 1, which is the pool's
  // size.
  pool.slots[0].live = 1;
  EXPECT_EQ(arrival::start(pool, cx, 5), (StartResult{false, 1}));
  arrival::start_ring(pool, cx, 5, bits(60));  // skipped quietly
  // No sound may be kept either, so a refused arrival is silent as well as unseen.
  EXPECT_TRUE(rig.world.requests.empty());
}

// Runs whole world updates, so the arrival, its rings and the generator are stepped together as in
// play.
TEST(Arrival, DropsThreeRingsThenStartsTheGenerator) {
  ArrivalRig rig;
  {
    EffectCx cx = rig.cx();
    arrival::start(rig.world.elements, cx, 5);
  }
  std::vector<std::size_t> rings_by_frame, generators_by_frame;
  // Sixteen frames go past the arrival's life of twelve, which shows that the rings and the
  // generator outlast it.
  for (int f = 0; f < 16; ++f) {
    rig.world.update(rig.host);
    rings_by_frame.push_back(live_with(rig.world.elements, arrival::kRing).size());
    generators_by_frame.push_back(rig.world.particles.live.size());
  }
  // One ring during frames 0 to 2, two during 3 to 5 and three from 6 on. The count staying at
  // three also shows that no ring ends within the run.
  EXPECT_EQ(rings_by_frame, (std::vector<std::size_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(generators_by_frame[9], 0u);
  // Read together with the line above, this fixes the start to frame 10 exactly.
  EXPECT_EQ(generators_by_frame[10], 1u);
  const particle::Generator& g = rig.world.particles.live.at(0);
  EXPECT_EQ(g.position_link.kind, link::kChara);
  EXPECT_EQ(g.position_link.id, 5);
  EXPECT_EQ(g.position_offset.z, bits(60));
  // Compares one field with row 82 of the loaded tables to tell which row the generator came from.
  EXPECT_EQ(g.row.random_roll, rig.world.files.particle_tables.generators[82].random_roll);
  // The arrival itself is gone after its twelve frames; the rings live on.
  EXPECT_TRUE(live_with(rig.world.elements, arrival::kArrival).empty());
}

// Its life is 2, so six updates run well past its end. Exactly one generator shows that it does
// not start another on its second frame.
TEST(Arrival, TheShortArrivalOnlyStartsTheGeneratorOnItsFirstFrame) {
  ArrivalRig rig;
  {
    EffectCx cx = rig.cx();
    arrival::start_2(rig.world.elements, cx, 5);
  }
  for (int f = 0; f < 6; ++f) rig.world.update(rig.host);
  EXPECT_EQ(rig.world.particles.live.size(), 1u);
  EXPECT_EQ(rig.world.particles.live[0].position_link.kind, link::kChara);
  EXPECT_TRUE(live_with(rig.world.elements, arrival::kRing).empty());
  EXPECT_TRUE(live_with(rig.world.elements, arrival::kShort).empty());
}

// The ring's height by frame, stepped directly: still before 10, moving on 10 to 34,
// at 20.0 from 35 on; a character of height 0 keeps its rings at 20.0.
TEST(Arrival, TheRingDropsToTwentyOverFramesTenToThirtyFive) {
  // The second case starts at the final height, so the same steps must leave it where it is.
  struct Case {
    const char* name;
    float start;
  } kCases[] = {{"a tall character", 60}, {"a character of height 0", 20}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ArrivalRig rig;
    EffectCx cx = rig.cx();
    auto& pool = rig.world.elements;
    arrival::start_ring(pool, cx, 5, bits(c.start));
    Element& e = pool.at(0);
    std::vector<std::uint32_t> heights;
    for (int f = 0; f < 40; ++f) {
      // The age is set by hand and the step called directly, so each height belongs to a known
      // frame and nothing else in the pool runs.
      e.age = std::uint16_t(f);
      arrival::step_ring(pool, cx, 0);
      heights.push_back(e.offset.z);
    }
    // Compared bit for bit, since the height must not be touched at all before frame 10.
    for (int f = 0; f < 10; ++f) EXPECT_EQ(heights[f], bits(c.start)) << f;
    if (c.start != 20) {
      // Frame 10 is compared with frame 9, the last still one, so the drop has to begin right
      // there. A ring that starts at 20.0 has nowhere to fall and is left out.
      for (int f = 10; f < 35; ++f) EXPECT_LT(test::real(heights[f]), test::real(heights[f - 1])) << f;
    }
    // The drop is summed in floats and may end slightly off 20.0, so a small tolerance is allowed.
    EXPECT_NEAR(test::real(heights[34]), 20.0f, 1e-3f);
    // Exact again: whatever value the drop ended on is held without further drift.
    for (int f = 35; f < 40; ++f) EXPECT_EQ(heights[f], heights[34]) << f;
  }
}

TEST(Arrival, TheRingTurnsBy2048UnitsAFrameFromOneOf64Steps) {
  ArrivalRig rig;
  EffectCx cx = rig.cx();
  auto& pool = rig.world.elements;
  arrival::start_ring(pool, cx, 5, bits(60));
  const std::int32_t a = chara::world_radians_to_angle(pool.at(0).rotation.z);
  // A full turn is 65536 units, so one of 64 steps is 1024 units and the low byte of the starting
  // angle is zero.
  EXPECT_EQ(a & 0xFF, 0);
  // A new ring has no size until its first step.
  EXPECT_EQ(pool.at(0).scale, ps2f::Vec4{});
  // Each turn goes back through the 16-bit grid, whose truncation may lose a unit.
  std::int32_t before = a;
  for (int f = 1; f <= 3; ++f) {
    arrival::step_ring(pool, cx, 0);
    const std::int32_t now = chara::world_radians_to_angle(pool.at(0).rotation.z);
    // The cast to 16 bits lets the difference cross the end of the range: from 31744 to -31744 it
    // is -63488, which wraps to 2048.
    EXPECT_NEAR(std::int16_t(now - before), 2048, 1) << f;
    // Measured from the last reading and not from the start, so the unit lost to truncation does
    // not add up over the frames.
    before = now;
  }
}

// The cut-scene ring: alpha 0 at frame 0, up by 0.1 a frame to 1.0 at 10, held until
// T - 5, then down by 0.2 a frame to 0 at T; the scale grows from 0.1 to 1.0.
TEST(Arrival, TheCutSceneRingGrowsInAndFadesOut) {
  auto world = test::fixture_stream_world();
  test::TaskHost host;
  host.position[5] = point(0, 0, 10);
  EffectCx cx = world.context(host);
  auto& pool = world.elements;
  // The slot is set up by hand, without a start function, so the test has to fill in life, offset
  // and target itself.
  pool.reset_slot(cx, 0, arrival::kStreamRing);
  Element& e = pool.at(0);
  // This is T in the comment above: the alpha is held until 35 and reaches 0 at 40.
  e.life = 40;
  e.offset.z = bits(3);
  e.words[arrival::kTargetKind] = 1;
  e.words[arrival::kTarget] = 5;
  // At frame 5 the scale is 0.1 + 5 * 0.09 = 0.55 and the alpha 5 * 0.1 = 0.5. At 36 four frames
  // remain, so the alpha is 4 * 0.2 = 0.8. Frames 34, 35 and 36 surround the start of the fade, 9,
  // 10 and 11 the end of the growth.
  struct Case {
    int frame;
    float alpha, scale;
  } kCases[] = {{0, 0, 0.1f}, {5, 0.5f, 0.55f}, {9, 0.9f, 0.91f}, {10, 1, 1},  {11, 1, 1},
                {34, 1, 1},   {35, 1, 1},       {36, 0.8f, 1},    {39, 0.2f, 1}, {40, 0, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame);
    e.age = std::uint16_t(c.frame);
    arrival::step_stream_ring(pool, cx, 0);
    EXPECT_NEAR(test::real(e.alpha), c.alpha, 1e-6f);
    EXPECT_NEAR(test::real(e.scale.x), c.scale, 1e-6f);
    // The character stands at z 10 and the offset is 3, so the ring sits at 13 in each frame.
    EXPECT_EQ(e.position.z, bits(13));  // placed on the character, raised by its height
  }
}

// The numbering is crossed between the two layers: start_arrival_2 reaches the full arrival, which
// is arrival::start, while start_arrival reaches the short one, arrival::start_2.
TEST(Arrival, TheFacadesReachTheStarts) {
  struct Case {
    const char* name;
    bool full;
    EffectId id;
  } kCases[] = {{"start_arrival_2", true, arrival::kArrival}, {"start_arrival", false, arrival::kShort}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ArrivalRig rig;
    const std::vector<std::uint32_t> chara{5};
    const StartResult r = c.full ? rig.world.start_arrival_2(rig.host, chara) : rig.world.start_arrival(rig.host, chara);
    // Asserted before the slot is used, since a refused start gives a slot number outside the
    // pool.
    ASSERT_TRUE(r.started);
    EXPECT_EQ(rig.world.elements.at(r.slot).effect_id, c.id);
  }
}

}  // namespace
}  // namespace tovel::effect
