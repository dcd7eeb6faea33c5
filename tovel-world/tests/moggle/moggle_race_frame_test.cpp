/*
 * One creature goes through single race frames by way of update, with the race's step counter, the
 * number of the addressed creature and two point lists handed in through the context. The step
 * value decides what a frame does: 5 runs, 6 stops before the collision probe, 2 moves on to 3,
 * and 4 leads to 5. The creature answers to number 1, so passing 2 makes it one that the race does
 * not address.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hit_fakes.h"
#include "moggle/moggle_fixture.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/moggle/behaviour.h"

namespace tovel::moggle {
namespace {

using testing::f;
using testing::point;

// Creature 1 of the race (character id 146) at the origin, in a race volume.
struct Racing {
  world::testing::RecordingHitSet hits;
  SaveData save = SaveData::zeroed();
  battle::Camera camera;
  Lcg64 random{3};
  Mt19937 rand;
  Moggle m;
  std::uint16_t step = 5;
  // The start point differs from both form points, so a target taken from the wrong list would
  // fail the step 4 test.
  std::vector<ps2f::Vec4> form_points{point(0, 0), point(0, -5000)}, start_points{point(7, 7)};
  Racing() {
    hits.selector_byte = 1;
    MoggleInputs in;
    in.table = testing::sample_table();
    in.save = &save;
    in.hits = &hits;
    in.row.id = 200;
    in.body = testing::clip_prop({"ANM_cdganut0"});
    m = *Moggle::make(in);
    // make built the creature from row 200, so the race state and character id are put in
    // afterwards.
    m.state = 9;
    m.chara_id = 146;
    m.position = m.start_position = point(0, 0);
    m.target = point(0, -5000);
    m.heading = 0;
  }
  void frame(std::int32_t creature, bool with_step = true) {
    MoggleContext ctx{.camera = &camera, .hits = &hits, .world_random = &random, .effect_random = &rand,
                      .save = &save, .player = point(0, 0)};
    ctx.race = {with_step ? &step : nullptr, creature, 0, form_points, start_points};
    m.update(ctx);
  }
};

TEST(MoggleRaceFrame, TheAddressedCreatureRunsTwelveAFrameWithTheCameraOnIt) {
  Racing r;
  r.frame(1);
  EXPECT_EQ(r.m.position.y, f(-12.0f));
  EXPECT_EQ(r.camera.presets[0].target, point(0, -12, 100));
  ASSERT_EQ(r.m.requests.size(), 1u);
  EXPECT_EQ(r.m.requests[0].tag, 9);
  EXPECT_EQ(r.hits.probes.size(), 1u);
  EXPECT_EQ(r.m.position.x, f(0.0f));  // the race volume only tests, never pushes
}

TEST(MoggleRaceFrame, ACreatureTheRaceDoesNotAddressNeitherMovesNorTurns) {
  Racing r;
  // A target to the side and a pending heading give it something to move and turn toward, so
  // staying still means the race held it back.
  r.m.target = point(5000, 0);
  r.m.sub_step = 1;
  r.m.target_heading = f(1.0f);
  r.hits.ground_answer = 2;
  for (int i = 0; i < 10; ++i) r.frame(2);
  EXPECT_EQ(r.m.position, point(0, 0));
  EXPECT_EQ(r.m.heading, 0u);
  EXPECT_TRUE(r.m.requests.empty());
  // It still collides.
  EXPECT_EQ(r.hits.probes.size(), 10u);
  EXPECT_EQ(r.m.blocked, 1);
  EXPECT_EQ(r.m.blocked_frames, 10);
}

TEST(MoggleRaceFrame, WithoutAStepCounterItTurnsTowardItsHeading) {
  Racing r;
  r.m.sub_step = 1;
  r.m.target_heading = f(1.0f);
  r.frame(1, false);
  EXPECT_NE(r.m.heading, 0u);
  EXPECT_EQ(r.m.position, point(0, 0));
}

TEST(MoggleRaceFrame, StepSixEndsTheFrameAndStepFourPicksTheFormsPoint) {
  Racing r;
  r.step = 6;
  r.frame(1);
  EXPECT_TRUE(r.hits.probes.empty());
  r.step = 2;
  r.frame(1);
  EXPECT_EQ(r.step, 3);
  // Id 146 gives form 1. Step 2 must run before step 4, whose target is then form_points[1].
  EXPECT_EQ(r.m.form, 1);
  r.step = 4;
  r.m.target = point(1, 1);
  for (int i = 0; i < 92; ++i) r.frame(1);
  EXPECT_EQ(r.step, 5);
  EXPECT_EQ(r.m.target, point(0, -5000));
}

}  // namespace
}  // namespace tovel::moggle
