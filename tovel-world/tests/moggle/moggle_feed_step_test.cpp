/*
 * Steps a creature through a meal with feed_step and checks what each stage of it leaves in the
 * requests, camera, clip and save block. Feeding starts the meal through command, and the tests
 * then write sub_step and clip time themselves to land on the frame of interest. head_effect is
 * tested apart, with a generator that returns a chosen number.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "hit_fakes.h"
#include "moggle/moggle_fixture.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/savedata.h"
#include "tovel/world/moggle/feed.h"

namespace tovel::moggle {
namespace {

using testing::clip_prop;
using testing::f;
using testing::point;

struct Feeding {
  world::testing::RecordingHitSet hits;
  SaveData save = SaveData::zeroed();
  battle::Camera camera;
  Lcg64 random{3};
  Mt19937 rand;
  Moggle m;
  Feeding() {
    MoggleInputs in;
    in.table = testing::sample_table();
    in.save = &save;
    in.hits = &hits;
    in.slot = 1;
    in.row.id = 200;
    in.body = clip_prop({"ANM_cdganut0", "ANM_cdgaeat0"});
    m = *Moggle::make(in);
    m.command(19, 0, 3, camera);
    // Drops whatever has been raised up to here, so count and back see requests from the calls
    // under test.
    m.requests.clear();
    // Facing along the axes, the offsets come out unturned.
    m.heading = 0;
  }
  std::size_t count(std::int32_t tag) const {
    return static_cast<std::size_t>(std::ranges::count(m.requests, tag, &MoggleRequest::tag));
  }
};

TEST(MoggleFeedStep, EatsDropsCrumbsAndCountsTheMealAtFrame130) {
  Feeding t;
  feed_step(t.m, t.camera, t.save, t.random, t.rand);
  EXPECT_EQ(t.m.sub_step, 1);
  EXPECT_EQ(t.m.previous_state, 6);
  EXPECT_EQ(t.m.main.clip, *t.m.small->file->find("ANM_cdgaeat0"));

  // Clip time has 256 units to a frame, so this is frame 110, late enough for the crumbs but 20
  // frames before the meal counts.
  t.m.main.time = 110 << 8;
  feed_step(t.m, t.camera, t.save, t.random, t.rand);
  ASSERT_EQ(t.count(2), 1u);
  const MoggleRequest& crumbs = t.m.requests.back();
  EXPECT_EQ(crumbs.words, (std::array<std::int32_t, 3>{static_cast<std::int32_t>(f(1.0f)), 5, 114}));
  EXPECT_EQ(crumbs.point, ps2f::Vec4::add(t.m.position, {0, f(-50.0f), f(45.0f), 0}));
  EXPECT_EQ(t.count(9), 1u);
  EXPECT_EQ(t.camera.presets[0].target, t.m.look);
  // Between the crumbs and frame 130 the meal waits; nothing reaches the save block.
  t.m.main.time = (130 << 8) - 1;
  feed_step(t.m, t.camera, t.save, t.random, t.rand);
  EXPECT_EQ(t.m.sub_step, 1);
  EXPECT_EQ(read_saved(t.save, 1).growth, 0);
  t.m.main.time = 130 << 8;
  feed_step(t.m, t.camera, t.save, t.random, t.rand);
  // Food 0 gives 2 growth for each unit of amount, so an amount of 3 gives 6.
  EXPECT_EQ(t.m.growth, 6);
  EXPECT_EQ(read_saved(t.save, 1).growth, 6);
  EXPECT_EQ(t.m.sub_step, 2);  // 6 starts the growth to stage 1
  EXPECT_EQ(t.m.main.clip, *t.m.small->file->find("ANM_cdganut0"));
}

TEST(MoggleFeedStep, TheCameraReturnsAfterAMealWithoutGrowth) {
  Feeding t;
  t.m.sub_step = 3;
  t.m.eating = 1;
  t.m.look = point(0, 0);
  // With selector 2 the new target is expected in presets[1]; the first test, which sets no
  // selector, finds it in presets[0].
  t.camera.selector = 2;
  feed_step(t.m, t.camera, t.save, t.random, t.rand);
  EXPECT_EQ(t.m.eating, 0);
  EXPECT_EQ(t.m.show_mood, 1);
  // A tenth of the way to look row 0, (0, 2).
  EXPECT_EQ(t.m.look.y, ps2f::mul(f(2.0f), f(0.1f)));
  EXPECT_EQ(t.camera.presets[1].target, t.m.look);
  EXPECT_EQ(t.count(9), 1u);
}

TEST(MoggleFeedStep, AnAdultWithoutItsPoseSkipsTheEating) {
  Feeding t;
  t.m.stage = 2;
  t.m.sub_step = 1;
  t.m.adult_pose.reset();
  // Frame 200 is past both the crumbs and the meal's frame 130, so the missing adult pose is what
  // holds the step back.
  t.m.main.time = 200 << 8;
  feed_step(t.m, t.camera, t.save, t.random, t.rand);
  EXPECT_EQ(t.m.sub_step, 1);
  EXPECT_EQ(t.count(2), 0u);
}

TEST(MoggleFeedStep, TheHeadEffectSitsAtARandomSideOffset) {
  struct Fixed final : Rand {
    std::uint32_t v = 0;
    std::uint32_t next_u32() override { return v; }
  };
  Feeding t;
  Fixed rand;
  // The side is -32 for a draw of 0 and swings by up to 31 either way, giving -1 and -63. The two
  // large draws differ by one, yet land at opposite ends because the sign bit flips between them.
  const std::pair<std::uint32_t, float> cases[] = {{0, -32.0f}, {0x7FFFFFFFu, -1.0f}, {0x80000000u, -63.0f}};
  for (const auto& [draw, side] : cases) {
    rand.v = draw;
    t.m.requests.clear();
    head_effect(t.m, rand);
    ASSERT_EQ(t.m.requests.size(), 1u);
    EXPECT_EQ(t.m.requests[0].point, ps2f::Vec4::add(t.m.position, {f(side), f(-100.0f), f(25.0f), 0})) << draw;
    EXPECT_EQ(t.m.requests[0].words[2], 109);
  }
}

}  // namespace
}  // namespace tovel::moggle
