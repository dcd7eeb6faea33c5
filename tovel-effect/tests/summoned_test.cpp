// The summoned body of a level 3 or 4 summon: what frame 30 builds, the wait on its
// entrance circle, its energy shards, and the cast that ends when the body does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "particle_fixture.h"
#include "summoned_rig.h"
#include "tovel/effect/context.h"
#include "tovel/effect/spell.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::summoned {
namespace {

using test::bits;
using test::point;

// A mask with exactly one bit from 0x04 to 0x80 picks a program of its own. The last two rows fix
// the fallback: 0x0C, with two bits set, and 0, with none, both give kDescent.
TEST(Summoned, EachElementGetsItsProgram) {
  struct Case {
    std::uint32_t mask;
    Program program;
  } kCases[] = {{0x04, Program::kChargers}, {0x08, Program::kEruption}, {0x10, Program::kStaggered},
                {0x20, Program::kColossus}, {0x40, Program::kMeteors},  {0x80, Program::kHoppers},
                {0x0C, Program::kDescent},  {0, Program::kDescent}};
  for (const Case& c : kCases) EXPECT_EQ(program_of(c.mask), c.program) << c.mask;
}

// The four rows pair both levels with different masks. The body's phase starts at its level, so 3
// or 4, and the shard pool holds 80 for each level: 240 at level 3 and 320 at level 4.
TEST(Summoned, FrameThirtyBuildsTheBodyItsCircleAndItsEnergy) {
  struct Case {
    std::int32_t row;
    std::uint32_t level, mask;
    std::size_t shards;
  } kCases[] = {{239, 3, 0x10, 240}, {240, 4, 0x10, 320}, {207, 3, 0x04, 240}, {288, 4, 0x80, 320}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    BodyRig s;
    s.cast_at(c.row);
    s.run(0, 29);
    // Emptied after frame 29 so that the opening sound found below can only have come from frame
    // 30.
    s.w().requests.clear();
    s.run(30, 30);
    ASSERT_EQ(s.cast().task_made, 1u);
    const TaskSlot& slot = s.w().tasks.slots[s.cast().task_slot];
    ASSERT_EQ(slot.kind, task_kind::kSummonedBody);
    const Body& body = *std::get<std::unique_ptr<Body>>(slot.task);
    EXPECT_EQ(body.level, c.level);
    EXPECT_EQ(body.mask, c.mask);
    EXPECT_EQ(body.state.phase, std::int32_t(c.level));
    EXPECT_EQ(body.state.owner, s.cast().id);
    EXPECT_EQ(body.position, kTarget);
    ASSERT_TRUE(body.entrance.stored);
    const auto circles = s.tasks_of<ElementDraw>(task_kind::kElementDraw);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0]->header.serial, body.entrance.serial);
    EXPECT_EQ(circles[0]->mask, c.mask);
    const auto parts = s.tasks_of<Part>(task_kind::kSummonedPart);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->shards.size(), c.shards);
    EXPECT_EQ(parts[0]->parent, kTarget);
    // Compared as a whole request: the tag, the target's four position words, then the two sound
    // words.
    const HostRequest opening{{tag::kSoundAtWith, kTarget.x, kTarget.y, kTarget.z, kTarget.w, 56, 72}};
    EXPECT_NE(std::find(s.w().requests.begin(), s.w().requests.end(), opening), s.w().requests.end());
  }
}

// Frames 0 to 29 leave the cast without a body, so new_body can be called directly and its circle
// looked at before a step has moved it.
TEST(Summoned, TheCircleRisesAtTheTargetFromNothing) {
  BodyRig s;
  s.cast_at(240);
  s.run(0, 29);
  EffectCx cx = s.cx();
  const Body body = new_body(cx, s.w().tasks.spells.size() - 1, 0x10, 4);
  const TaskSlot& slot = s.w().tasks.slots[body.entrance.slot];
  const ElementDraw& d = *std::get<std::unique_ptr<ElementDraw>>(slot.task);
  EXPECT_EQ(d.position, (ps2f::Vec4{kTarget.x, kTarget.y, bits(10), kTarget.w}));
  EXPECT_EQ(d.scale, (ps2f::Vec4{0, 0, 0, ps2f::kOne}));
  EXPECT_EQ(d.alpha, 0u);
  const auto& ramp = std::get<shape::Ramp>(d.shape);
  // These are single-precision bit patterns. The scale gains 1/3 a step up to 5 and the alpha 1/15
  // a step up to 1, so both would arrive after 15 steps.
  EXPECT_EQ(ramp.scale_step, 0x3EAAAAABu);
  EXPECT_EQ(ramp.scale_target, 0x40A00000u);
  EXPECT_EQ(ramp.alpha_step, 0x3D888889u);
  EXPECT_EQ(ramp.alpha_target, 0x3F800000u);
}

// Five steps with the circle in phase 1 make the wait 5; in phase 0 or 2 it stays 0. None of the
// three ends the body, since its circle is still in the pool.
TEST(Summoned, TheWaitCountsOnlyWhileTheCircleIsInItsFirstState) {
  struct Case {
    const char* name;
    std::uint32_t phase;
    std::int32_t wait;
  } kCases[] = {{"growing in", 0, 0}, {"standing", 1, 5}, {"leaving", 2, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BodyRig s;
    EffectCx cx = s.cx();
    auto circle = std::make_unique<ElementDraw>();
    circle->phase = c.phase;
    circle->shape = shape::Ramp{};
    const StartResult r = s.w().tasks.insert(task_kind::kElementDraw, std::move(circle));
    Body body;
    // The body knows its circle by slot and serial together, so a hand-made link needs the serial
    // read back after the insert.
    body.entrance = {true, r.slot, serial_of(s.w().tasks.slots[r.slot])};
    for (int f = 0; f < 5; ++f) {
      auto& d = *std::get<std::unique_ptr<ElementDraw>>(s.w().tasks.slots[r.slot].task);
      if (c.phase == 2) d.phase = 2;  // held there, as a circle that has not left yet
      step_body(body, s.w().elements, cx);
    }
    EXPECT_EQ(body.wait, c.wait);
    EXPECT_EQ(body.header.finished, 0u);
  }
}

// A default Body has no entrance stored. It must finish at once, for there is no circle whose
// phase could ever start its wait.
TEST(Summoned, ABodyWithoutItsCircleEndsOnItsFirstStep) {
  BodyRig s;
  EffectCx cx = s.cx();
  Body body;
  step_body(body, s.w().elements, cx);
  EXPECT_EQ(body.header.finished, 1u);
}

// The slot does hold an ElementDraw, so its kind alone would match; the serial, one off, is what
// tells the body that this is another task. The body drops its link, counts no wait and leaves
// that task in place.
TEST(Summoned, ACircleSlotTakenByAnotherTaskIsNotTheBodysCircle) {
  BodyRig s;
  EffectCx cx = s.cx();
  const StartResult r = s.w().tasks.insert(task_kind::kElementDraw, std::make_unique<ElementDraw>());
  Body body;
  body.entrance = {true, r.slot, serial_of(s.w().tasks.slots[r.slot]) + 1};
  step_body(body, s.w().elements, cx);
  EXPECT_FALSE(body.entrance.stored);
  EXPECT_EQ(body.wait, 0);
  EXPECT_EQ(s.w().tasks.slots[r.slot].kind, task_kind::kElementDraw);
}

// Both levels are cast on volumes 0 and 2, with the set counts at one piece each to keep the runs
// short.
TEST(Summoned, TheCastEndsWhenItsBodyHasFinished) {
  struct Case {
    std::int32_t row;
    std::uint8_t volume;
  } kCases[] = {{207, 0}, {208, 2}, {224, 0}, {240, 2}, {272, 0}, {288, 2}, {256, 0}, {293, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.row << " on volume " << int(c.volume));
    BodyRig s(c.volume);
    auto& counts = s.w().tasks.systems.summoned;
    counts.fire = counts.soil = counts.water = counts.goblin_rings = {1, 1, 1, 1};
    s.cast_at(c.row);
    // 400 is only an upper bound: run stops as soon as the cast is finished.
    s.run(0, 400);
    EXPECT_EQ(s.cast().finished, 1u);
    EXPECT_EQ(s.cast().in_progress, 0u);
    EXPECT_GT(s.cast().frame, 90u);
    // The body's program gives the spell's hit once; the body is gone by the cast's end.
    const auto hits = std::ranges::count_if(s.w().requests, [](const HostRequest& q) { return q.tag() == tag::kHitB; });
    EXPECT_EQ(hits, 1);
    // If the body's slot has been freed already the loop has nothing to check; a body still in its
    // slot must be marked finished.
    for (const Body* b : s.tasks_of<Body>(task_kind::kSummonedBody)) EXPECT_EQ(b->header.finished, 1u);
  }
}

// Two shards are emitted from a pool of four in a single frame and then followed until both are
// free again.
TEST(Summoned, TheShardsGrowHoldAndShrink) {
  BodyRig s;
  EffectCx cx = s.cx();
  const StartResult r = start_energy(cx, kTarget, {bits(2), 0, bits(4), 0}, {bits(10), bits(0.5f), bits(100), ps2f::kOne},
                                     {bits(100), bits(20), bits(500), bits(0.5f)}, {bits(2), bits(1), bits(2), ps2f::kOne}, 1, 134);
  ASSERT_TRUE(r.started);
  Part& part = *std::get<std::unique_ptr<Part>>(s.w().tasks.slots[r.slot].task);
  EXPECT_FALSE(step_part(part, cx));  // the one frame of emission
  struct Want {
    std::int16_t state;
    float scale;
  } kFrames[] = {{1, 0.5f}, {1, 1.0f}, {2, 1.0f}, {2, 1.0f}, {3, 1.0f}, {3, 0.5f}, {3, 0.0f}, {0, -0.5f}};
  // The scale climbs by 0.5 to 1 in state 1 and holds through two steps of state 2. State 3 begins
  // with the scale still at 1, then falls by 0.5 a step. At 0.0 the shard is still live; it is
  // freed on the step that takes it below zero, to -0.5.
  for (const Want& w : kFrames) {
    // Checked before each step, so the part may finish only in the very step that frees its last
    // shards.
    EXPECT_EQ(part.header.finished, 0u);
    EXPECT_FALSE(step_part(part, cx));
    EXPECT_EQ(part.shards[0].state, w.state);
    EXPECT_EQ(part.shards[0].scale, bits(w.scale));
    EXPECT_EQ(part.shards[1].state, w.state);
    // The third shard was never emitted, so it must stay free while its neighbours live.
    EXPECT_EQ(part.shards[2].state, 0);
  }
  // No frames of emission left and no shard live: the part is done.
  EXPECT_EQ(part.header.finished, 1u);
}

// Emission starts at 3 and grows by 1 a frame, so the live totals run 3, 3+4=7, 12, 18 and 25. The
// spread starts at 100 and widens by 20 a frame, reading 120 after the first step.
TEST(Summoned, TheEnergyEmitsMoreEachFrameAndSpreadsWiderUpToItsLimit) {
  BodyRig s;
  EffectCx cx = s.cx();
  const StartResult r = start_energy(cx, kTarget, {bits(3), ps2f::kOne, bits(320), 0},
                                     {bits(10), bits(0.5f), bits(100), ps2f::kOne},
                                     {bits(100), bits(20), bits(500), bits(0.5f)},
                                     {bits(15), bits(30), bits(15), ps2f::kOne}, 60, 134);
  ASSERT_TRUE(r.started);
  Part& part = *std::get<std::unique_ptr<Part>>(s.w().tasks.slots[r.slot].task);
  struct Want {
    std::size_t live;
    float spread;
  } kFrames[] = {{3, 120}, {7, 140}, {12, 160}, {18, 180}, {25, 200}};
  for (const Want& w : kFrames) {
    EXPECT_TRUE(step_part(part, cx));
    const auto live = std::ranges::count_if(part.shards, [](const Shard& sh) { return sh.state != 0; });
    EXPECT_EQ(std::size_t(live), w.live);
    EXPECT_EQ(part.spread.x, bits(w.spread));
  }
  // The spread stops at its limit; the pool of 320 fills and emits no more.
  for (int f = 0; f < 40; ++f) step_part(part, cx);
  EXPECT_EQ(part.spread.x, bits(500));
  EXPECT_EQ(std::ranges::count_if(part.shards, [](const Shard& sh) { return sh.state != 0; }), 320);
  // Each shard rises faster by 0.5 a frame from 10: the first, stepped 44 times since.
  EXPECT_EQ(part.shards[0].velocity.z, bits(32));
  for (const Shard& sh : part.shards) EXPECT_FALSE(ps2f::lt(bits(100), sh.velocity.z));
}

TEST(Summoned, TheFireBodysFlamesShowOneByOneAfterTheirDelays) {
  struct Case {
    std::int32_t row;
    std::int32_t count;
  } kCases[] = {{239, 3}, {240, 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    BodyRig s;
    // The level picks the entry: row 239, level 3, takes the third, 3 flames, and row 240, level
    // 4, takes the fourth, 5.
    s.w().tasks.systems.summoned.fire = {1, 2, 3, 5};
    s.cast_at(c.row);
    s.run(0, 29);
    EffectCx cx = s.cx();
    // The level comes from the row: 239 - 236 = 3 and 240 - 236 = 4.
    const Body body = new_body(cx, s.w().tasks.spells.size() - 1, 0x10, std::uint32_t(c.row - 236));
    ASSERT_EQ(body.state.pieces.size(), std::size_t(c.count));
    // Three flames use the first three delays and five use them all, so a flame's delay depends on
    // its index and not on the level.
    const std::int32_t delays[] = {1, 3, 6, 8, 11};
    for (std::size_t i = 0; i < body.state.pieces.size(); ++i) {
      EXPECT_EQ(body.state.pieces[i].delay, delays[i]);
      EXPECT_EQ(body.state.pieces[i].draw.scale, (ps2f::Vec4{bits(2), bits(2), bits(2), ps2f::kOne}));
      EXPECT_EQ(body.state.pieces[i].draw.position, body.state.pieces[i].draw.bolt_start);
    }
    EXPECT_EQ(body.state.centre, (ps2f::Vec4{kTarget.x, kTarget.y, bits(280), ps2f::kOne}));
  }
}

TEST(Summoned, EachFlameGivesItsSoundAndOnlyTheFirstTheHit) {
  BodyRig s;
  // Row 240 is level 4, so only the fourth count matters here.
  s.w().tasks.systems.summoned.fire = {0, 0, 0, 5};
  s.cast_at(240);
  s.run(0, 400);
  ASSERT_EQ(s.cast().finished, 1u);
  std::size_t flames = 0, hits = 0;
  for (const HostRequest& q : s.w().requests) {
    // The cast's own frame-52 sound is at the caster, the flames' away from it.
    if (q.tag() == tag::kSoundAt && q.words[5] == 35 && q.words[2] != bits(300)) ++flames;
    if (q.tag() == tag::kHitB) ++hits;
  }
  EXPECT_EQ(flames, 5u);
  EXPECT_EQ(hits, 1u);
}

}  // namespace
}  // namespace tovel::effect::summoned
