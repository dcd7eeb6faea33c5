/*
 * Checks the hit helpers against recording fakes: canned answers go in, one helper runs, and the
 * test reads what was asked and what came back. The mesh sweep query must pass on its record and
 * the motion, a stage move must ground, sweep and unregister its entry, and the two wrap
 * functions, tested on plain numbers, must take the short way across the stage's edges.
 */
#include "tovel/world/support_hits.h"

#include <gtest/gtest.h>

#include <bit>

#include "support/hit_fakes.h"

namespace tovel::world {
namespace {

std::uint32_t hbits(float f) { return std::bit_cast<std::uint32_t>(f); }
ps2f::Vec4 hpoint(float x, float y, float z = 0.0f) { return {hbits(x), hbits(y), hbits(z), hbits(1.0f)}; }

class RecordingMeshSweep final : public MeshSweep {
 public:
  struct Call {
    std::uint32_t mask = 0;
    std::uint8_t flag_byte = 0;
    ps2f::Vec4 origin, from, to;
    std::uint32_t mode = 0;
  };
  // Mutable because sweep is const, yet each query has to be kept for the test to look at
  // afterwards.
  mutable std::vector<Call> calls;
  SurfaceHit answer{true, hpoint(1, 2, 3), hpoint(0, 0, 1), 0x40};
  SurfaceHit sweep(std::uint32_t mask, std::uint8_t flag_byte, const ps2f::Vec4& origin,
                   const SurfaceQueryRecord& motion) const override {
    calls.push_back({mask, flag_byte, origin, motion.from, motion.to, motion.mode});
    return answer;
  }
};

TEST(SupportHits, TheSweepQueryHandsItsRecordAndTheMotionToWorldCombatsSweep) {
  const RecordingMeshSweep sweep;
  const MeshSweepQuery query{{&sweep, 0x20000002u, 3, hpoint(100, 200)}};
  const SurfaceQueryRecord motion{hpoint(1, 1), hpoint(5, 5), 2};
  const SurfaceHit hit = query(motion);
  EXPECT_TRUE(hit.hit);
  EXPECT_EQ(hit.point, sweep.answer.point);
  EXPECT_EQ(hit.flags, 0x40u);
  ASSERT_EQ(sweep.calls.size(), 1u);
  EXPECT_EQ(sweep.calls[0].mask, 0x20000002u);
  EXPECT_EQ(sweep.calls[0].flag_byte, 3);
  EXPECT_EQ(sweep.calls[0].origin, hpoint(100, 200));
  EXPECT_EQ(sweep.calls[0].to, hpoint(5, 5));
  EXPECT_EQ(sweep.calls[0].mode, 2u);
  // Without a sweep nothing is hit.
  EXPECT_FALSE(MeshSweepQuery{}(motion).hit);
}

TEST(SupportHits, AStageMoveGroundsItsEndSweepsToItAndLeavesTheHitSet) {
  struct Case {
    const char* name;
    bool blocked;
    bool registered;
    ps2f::Vec4 point;
  } cases[] = {
      {"an open way ends on the ground under the target", false, true, hpoint(50, 60, 9)},
      {"a mesh in the way stops the point at the contact", true, true, hpoint(20, 20, 4)},
      {"an entry that is not registered stays out", false, false, hpoint(50, 60, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingHitSet hits;
    // The target's z is 2 and the ground's is 9, so an end point at z 9 shows that the ground was
    // used and not the target.
    hits.ground_z = hbits(9.0f);
    hits.ground_answer = 3;
    if (c.blocked) hits.sweep_answer = {true, hpoint(20, 20, 4), 0x2};
    // 4103 is the stage's own entry and 7 a stranger that must survive. The set marks both
    // registered, so in the third case it is the stage's flag of 0 that keeps 4103 in.
    hits.entries = {{.id = 7, .registered = 1}, {.id = 4103, .registered = 1}};
    StageRecord stage;
    stage.point = hpoint(10, 10, 1);
    stage.target = hpoint(50, 60, 2);
    stage.mode = 1;
    stage.entry.id = 4103;
    stage.entry.registered = c.registered ? 1 : 0;
    stage_move(stage, hits);
    // The body was pushed at the start, and the answer is kept.
    ASSERT_EQ(hits.probes.size(), 1u);
    EXPECT_EQ(hits.probes[0].position, hpoint(10, 10, 1));
    EXPECT_EQ(stage.ground, 3u);
    // The sweep ran from the start to the grounded end with the stage's mask and mode.
    ASSERT_EQ(hits.sweeps.size(), 1u);
    EXPECT_EQ(hits.sweeps[0].from, hpoint(10, 10, 1));
    EXPECT_EQ(hits.sweeps[0].to, hpoint(50, 60, 9));
    EXPECT_EQ(hits.sweeps[0].mask, chara::kWalkMask);
    EXPECT_EQ(hits.sweeps[0].mode, 1u);
    EXPECT_EQ(stage.point, c.point);
    EXPECT_EQ(stage.entry.registered, 0);
    EXPECT_EQ(hits.entries.size(), c.registered ? 1u : 2u);
    EXPECT_EQ(hits.entries[0].id, 7);
  }
}

TEST(SupportHits, StagePointsWrapAtTheStagesBounds) {
  StageRecord stage;
  // The width is 48000, so an offset beyond 24000 either way is shifted by one width.
  stage.bounds = {hbits(-24000.0f), hbits(-24000.0f), hbits(24000.0f), hbits(24000.0f)};
  stage.point = hpoint(20000, -100, 3);
  // An offset of more than half a width is taken the other way round.
  const ps2f::Vec4 into = stage_wrap_into(stage, hpoint(-25000, 50, 8));
  // The argument is an offset: -25000 becomes 23000, and 20000 + 23000 is 43000, which is not
  // brought back inside the bounds. y is -100 + 50, and z is the argument's own.
  EXPECT_EQ(into, hpoint(43000, -50, 8));
  const ps2f::Vec4 short_way = stage_wrap_into(stage, hpoint(1000, 0, 8));
  EXPECT_EQ(short_way, hpoint(21000, -100, 8));
  // The offset to a point across the west edge is taken the short way round.
  EXPECT_EQ(stage_wrap_offset(stage, hpoint(-23000, -100, 5)), hpoint(5000, 0, 5));
  // Here 21000 - 20000 is already the short way, so x is 1000, and y is 100 - (-100) = 200; z is
  // passed through.
  EXPECT_EQ(stage_wrap_offset(stage, hpoint(21000, 100, 5)), hpoint(1000, 200, 5));
}

}  // namespace
}  // namespace tovel::world
