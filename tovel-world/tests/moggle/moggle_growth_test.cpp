/*
 * Growth is stepped by hand here: a creature is put straight into state 6, its clip times are set
 * frame by frame, and growth_step runs on it with a save block, a camera and a random source. The
 * first step sets the sequence up, frame 60 of the clip changes the stage and writes the save, and
 * later steps bring the creature to sub_step 3. Effects come out as tagged entries in m.requests,
 * which the fixture leaves to pile up, so counts are totals since the start of a test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "hit_fakes.h"
#include "moggle/moggle_fixture.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/moggle/feed.h"

namespace tovel::moggle {
namespace {

using testing::clip_prop;
using testing::f;

struct Growing {
  world::testing::RecordingHitSet hits;
  SaveData save = SaveData::zeroed();
  battle::Camera camera;
  Mt19937 rand;
  Moggle m;
  explicit Growing(std::int32_t activity, std::uint16_t stage = 0) {
    // The stage goes into slot 1's record before make, because make takes the creature's stage
    // from the save.
    save.set_u16(saved_offset(1), stage);
    MoggleInputs in;
    in.table = testing::sample_table();
    in.save = &save;
    in.hits = &hits;
    in.slot = 1;
    in.row.id = 200;
    in.body = clip_prop({"ANM_cdganut0", "ANM_cdgaevo0", "ANM_cdgbnut0"});
    in.adult = clip_prop({"ANM_cdgbnut0", "ANM_cdgbevo0"});
    m = *Moggle::make(in);
    m.state = 6;
    m.sub_step = 2;
    m.activity = activity;
  }
  // Steps the growth with the clip at each frame of [from, to).
  void run(std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t fr = from; fr < to; ++fr) {
      // Clip time counts 256ths of a frame, so frame 60 is 15360. Setting it directly puts
      // growth_step on an exact frame.
      m.main.time = fr << 8;
      if (m.adult_pose) m.adult_pose->time = fr << 8;
      growth_step(m, camera, save, rand);
    }
  }
  std::size_t count(std::int32_t tag) const {
    return static_cast<std::size_t>(std::ranges::count(m.requests, tag, &MoggleRequest::tag));
  }
};

TEST(MoggleGrowth, StageZeroGrowsToOneAtFrame60AndSettles) {
  Growing g(1);
  g.run(0, 1);
  EXPECT_EQ(g.m.activity_step, 1);
  EXPECT_EQ(g.m.chara_id, 155);
  EXPECT_EQ(g.m.row.id, 10);
  EXPECT_EQ(g.m.main.clip, *g.m.small->file->find("ANM_cdgaevo0"));
  ASSERT_EQ(g.count(5), 1u);
  EXPECT_EQ(g.m.requests[0].words[0], -2);
  EXPECT_EQ(g.m.requests[0].words[1], 37);
  // Frame 0 runs a second time, now with activity_step 1. Stopping at frame 59 shows that the save
  // still holds the old stage.
  g.run(0, 60);
  EXPECT_EQ(g.count(3), 1u);  // frame 30
  EXPECT_EQ(read_saved(g.save, 1).stage, 0);
  g.run(60, 61);
  EXPECT_EQ(g.m.stage, 1);
  EXPECT_EQ(g.m.body_scale, f(1.5f));
  EXPECT_EQ(read_saved(g.save, 1).stage, 1);
  EXPECT_EQ(g.m.activity_step, 2);
  // Settling takes 92 steps: 91 leave sub_step at 2 and the next one moves it on.
  for (int i = 0; i < 91; ++i) growth_step(g.m, g.camera, g.save, g.rand);
  EXPECT_EQ(g.m.sub_step, 2);
  growth_step(g.m, g.camera, g.save, g.rand);
  EXPECT_EQ(g.m.sub_step, 3);
}

TEST(MoggleGrowth, TheAdultGrowthShowsHeadEffectsAndReturnsTheCamera) {
  Growing g(2, 1);
  // A value other than 1 shows that alphas[0] is taken from the view factor and is not a constant.
  g.m.view_factor = f(0.75f);
  g.run(0, 1);
  EXPECT_EQ(g.m.growing, 1);
  EXPECT_EQ(g.m.alphas[0], f(0.75f));
  EXPECT_EQ(g.m.alphas[1], 0u);
  ASSERT_TRUE(g.m.adult_pose);
  EXPECT_EQ(g.m.adult_pose->clip, *g.m.adult->file->find("ANM_cdgbevo0"));
  g.run(0, 60);
  // Frames 36, 39 ... 57.
  EXPECT_EQ(g.count(2), 8u);
  g.run(60, 61);
  EXPECT_EQ(g.m.stage, 2);
  EXPECT_EQ(g.m.alphas[1], f(1.0f));
  EXPECT_EQ(g.m.activity_step, 3);
  for (int i = 0; i < 92; ++i) growth_step(g.m, g.camera, g.save, g.rand);
  EXPECT_EQ(g.m.activity_step, 4);
  const std::size_t before = g.count(9);
  growth_step(g.m, g.camera, g.save, g.rand);
  EXPECT_EQ(g.count(9), before + 2);
  EXPECT_EQ(g.m.sub_step, 3);
  EXPECT_EQ(g.m.growing, 0);
  EXPECT_EQ(g.m.show_mood, 1);
  EXPECT_EQ(g.camera.presets[0].eye, g.m.eye);
}

TEST(MoggleGrowth, TheSequenceStepsBothPosesAndListsTheAdultEveryFifthFrame) {
  Growing g(2, 1);
  g.run(0, 1);
  ASSERT_EQ(g.m.activity_frames, 11);
  std::size_t adults = 0;
  // The counter starts at 11 and growth_step raises it after the poses are listed, so the ten
  // passes see 11 to 20.
  for (int i = 0; i < 10; ++i) {
    g.m.draws.clear();
    const std::uint32_t before = g.m.main.time;
    step_growth_poses(g.m);
    EXPECT_GT(g.m.main.time, before);
    ASSERT_FALSE(g.m.draws.empty());
    EXPECT_EQ(g.m.draws[0].part, 0);
    adults += g.m.draws.size() - 1;
    // Frame 5 of the ten-frame clips: still stretching.
    g.m.main.time = 5 << 8;
    g.m.adult_pose->time = 5 << 8;
    growth_step(g.m, g.camera, g.save, g.rand);
  }
  EXPECT_EQ(adults, 2u);  // counters 15 and 20
  g.m.growing = 0;
  g.m.draws.clear();
  step_growth_poses(g.m);
  EXPECT_TRUE(g.m.draws.empty());
}

TEST(MoggleGrowth, StageThreeFromASmallStageRunsTheLongSequence) {
  Growing g(3, 1);
  g.run(0, 1);
  EXPECT_EQ(g.m.activity_step, 10);
  EXPECT_EQ(g.m.chara_id, 157);
  g.run(0, 60);
  // Odd frames 31 ... 59.
  EXPECT_EQ(g.count(2), 15u);
  g.run(60, 61);
  EXPECT_EQ(g.m.stage, 3);
  EXPECT_EQ(g.m.body_scale, f(1.2f));
  EXPECT_EQ(g.m.activity_step, 20);
  EXPECT_EQ(g.m.growing, 0);
  growth_step(g.m, g.camera, g.save, g.rand);
  EXPECT_EQ(g.m.sub_step, 3);
  EXPECT_EQ(read_saved(g.save, 1).stage, 3);
}

TEST(MoggleGrowth, AnAdultWithoutItsPoseWaits) {
  Growing g(3, 2);
  // With neither adult model nor pose the sequence holds at step 1, so even running past frame 60
  // must leave stage 2 alone.
  g.m.adult = nullptr;
  g.m.adult_pose.reset();
  g.run(0, 70);
  EXPECT_EQ(g.m.activity_step, 1);
  EXPECT_EQ(g.m.stage, 2);
}

}  // namespace
}  // namespace tovel::moggle
