/*
 * Drives a creature through its change of form by calling change_step frame after frame, and
 * checks the footstep dust and part turns as well. Changing builds a slot 1 creature already in
 * state 7, so no meal has to run first. Tests set activity_step, eating or clip time by hand to
 * reach a late step quickly, then check the requests raised, the pose and the save block.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "hit_fakes.h"
#include "moggle/moggle_fixture.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/moggle/feed.h"

namespace tovel::moggle {
namespace {

using testing::clip_prop;
using testing::f;

struct Changing {
  world::testing::RecordingHitSet hits;
  SaveData save = SaveData::zeroed();
  battle::Camera camera;
  Lcg64 random{17};
  Moggle m;
  explicit Changing(bool seen_before) {
    // Stage 3 goes into slot 1's record before make runs, so the creature is built from a save
    // block that already holds it.
    save.set_u16(saved_offset(1), 3);
    MoggleInputs in;
    in.table = testing::sample_table();
    in.save = &save;
    in.hits = &hits;
    in.slot = 1;
    in.row.id = 200;
    in.body = clip_prop({"ANM_cdgbnut0"});
    in.adult = clip_prop({"ANM_cdgbnut0", "ANM_cdgbevo0"});
    m = *Moggle::make(in);
    m.form = 1;
    m.state = 7;
    m.seen_before = seen_before ? 1 : 0;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) change_step(m, camera, save, random);
  }
  std::size_t count(std::int32_t tag) const {
    return static_cast<std::size_t>(std::ranges::count(m.requests, tag, &MoggleRequest::tag));
  }
};

TEST(MoggleChange, TheFormIsReachedAtFrame60AndTheCreatureRoamsAgain) {
  for (const std::uint8_t mood_byte : {0, 1}) {
    Changing c(false);
    c.save.set_bytes(3373, std::vector<std::uint8_t>{mood_byte});
    c.frames(1);
    EXPECT_EQ(c.m.activity_step, 1);
    c.frames(31);
    EXPECT_EQ(c.count(4), 1u);
    EXPECT_EQ(c.m.eating, 2);
    // This brings the total to 1 + 31 + 90 = 122 calls. The first one enters step 1, so the
    // counter reads 0 in the second and 120 in the last, and one more call is needed to pass the
    // limit.
    c.frames(90);
    EXPECT_EQ(c.m.activity_step, 1);  // counter 120 is not above 120
    c.frames(1);
    EXPECT_EQ(c.m.activity_step, 2);
    ASSERT_EQ(c.count(5), 1u);
    EXPECT_EQ(c.m.requests.back().words[0], 146);
    EXPECT_EQ(c.m.requests.back().words[1], 20);
    EXPECT_EQ(c.m.adult_pose->clip, *c.m.adult->file->find("ANM_cdgbevo0"));
    // Clip time counts 256 units to a frame, so frame 60 is 15360. Setting it directly spares the
    // test from playing the clip up to there.
    c.m.adult_pose->time = 60 << 8;
    c.frames(1);
    EXPECT_EQ(c.m.stage, 4);
    EXPECT_EQ(c.m.mood, mood_byte ? 11 : 1);
    EXPECT_EQ(c.count(6), 1u);
    EXPECT_EQ(c.m.eating, 3);
    EXPECT_EQ(read_saved(c.save, 1).stage, 4);
    EXPECT_EQ(read_saved(c.save, 1).mood, c.m.mood);
    c.frames(17);
    EXPECT_EQ(c.m.activity_step, 4);
    c.frames(5);
    EXPECT_EQ(c.m.activity_step, 4);  // waits for the event side
    // The test plays the event side here: step 4 holds for as long as eating stays 3, and the
    // value 4 releases it.
    c.m.eating = 4;
    c.frames(1);
    EXPECT_EQ(c.m.state, 3);
    EXPECT_EQ(c.m.kind, 2);
    EXPECT_EQ(c.m.mood, 0);
  }
}

TEST(MoggleChange, AFormSeenBeforeRunsToTheWaterAndSplashes) {
  Changing c(true);
  // Starts at the wait of step 4 with its release value already set. The same pair sends a
  // creature with seen_before 0 back to state 3, while here it leads on to step 5.
  c.m.activity_step = 4;
  c.m.eating = 4;
  c.m.splash_size = f(10.0f);
  c.frames(1);
  EXPECT_EQ(c.m.activity_step, 5);
  EXPECT_EQ(c.m.target.x, f(-1036.42f));
  c.frames(151);
  EXPECT_EQ(c.m.activity_step, 6);
  EXPECT_EQ(c.m.activity_frames, 0);
  const ps2f::Vec4 start = c.m.position;
  c.frames(122);
  EXPECT_EQ(c.m.activity_step, 7);
  EXPECT_EQ(c.m.eating, 5);
  EXPECT_NE(c.m.position, start);
  EXPECT_EQ(c.m.phase, 122 * 64);
  EXPECT_EQ(c.m.model_scale.y, 0u);
  EXPECT_GT(c.count(2), 0u);  // splashes once the body has sunk
  EXPECT_EQ(c.count(5), 2u);  // the two run voices
  // Dismounting now raises request 11.
  c.m.stage = 4;
  c.m.ridden = 1;
  c.m.toggle_ride(c.camera);
  EXPECT_EQ(c.m.requests.back().tag, 11);
}

TEST(MoggleChange, FootstepDustOnlyWhileAFormRunsInView) {
  struct Case {
    std::uint16_t stage;
    std::int32_t step;
    float view;
    bool raised;
  };
  // The first row meets the conditions and each later row breaks a single one: the view factor,
  // the stage, then the step.
  const Case cases[] = {{4, 6, 1.0f, true}, {4, 6, 0.05f, false}, {3, 6, 1.0f, false}, {4, 5, 1.0f, false}};
  for (const Case& k : cases) {
    Changing c(true);
    c.m.stage = k.stage;
    c.m.activity_step = k.step;
    c.m.view_factor = f(k.view);
    c.m.heading = 0;
    const MoggleFootstep step{testing::point(10, 10), 0, {1, 1}};
    EXPECT_EQ(form_footstep_dust(c.m, step, c.random), k.raised);
    if (!k.raised) {
      EXPECT_TRUE(c.m.requests.empty());
      continue;
    }
    ASSERT_EQ(c.m.requests.size(), 2u);
    EXPECT_EQ(c.m.splash_size, f(10.0f));
    EXPECT_EQ(c.m.requests[0].tag, 2);
    EXPECT_EQ(c.m.requests[0].point, ps2f::Vec4::add(step.position, {0, f(200.0f), f(50.0f), 0}));
    EXPECT_EQ(c.m.requests[0].words[2], 1);
    EXPECT_EQ(c.m.requests[1].tag, 1);
    EXPECT_EQ(c.m.requests[1].words[0], 53);
  }
}

TEST(MoggleChange, PartTurnsTakeTheShorterWayAndAtLeastAUnit) {
  // Radians travel as float bits in an unsigned integer, where a negative value would compare as
  // larger than a positive one. Converting to signed angle units, 32768 to pi, makes the
  // comparisons below meaningful.
  const auto units = [](std::uint32_t r) { return std::int32_t{chara::world_radians_to_angle(r)}; };
  const std::uint32_t zero = chara::world_angle_to_radians(0);
  EXPECT_EQ(part_turn(f(0.5f), f(0.5f), 8), f(0.5f));
  // A hair's difference still turns by one unit, either way.
  EXPECT_EQ(part_turn(zero, chara::world_angle_to_radians(3), 8), ps2f::div(chara::kPi, f(32768.0f)));
  EXPECT_GT(units(part_turn(zero, f(0.3f), 8)), 0);
  EXPECT_LT(units(part_turn(zero, f(-0.3f), 8)), 0);
  // The shorter way round: from just below pi to just above -pi turns up.
  EXPECT_GT(units(part_turn(f(3.0f), f(-3.0f), 8)), units(f(3.0f)));
  // An eighth turns about twice as far as a sixteenth.
  const std::int32_t sixteenth = units(part_turn(zero, f(1.0f), 8)), eighth = units(part_turn(zero, f(1.0f), 7));
  EXPECT_NEAR(eighth, 2 * sixteenth, 2);
}

}  // namespace
}  // namespace tovel::moggle
