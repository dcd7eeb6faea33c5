/*
 * Runs a Moggle's update frame by frame and checks what each step leaves behind: position, ground
 * bits, hit-list entry, state, draws, footsteps and requests. A fixture builds one small creature,
 * and each test overwrites the fields it needs and then steps it with a context made from the
 * fixture's camera, save and random sources. One hit set records its calls, while another pushes
 * the creature and reports an overlap. Positions and angles are held as float bit patterns, so
 * expected values go through f(). State 8 serves wherever a test needs the creature to do nothing
 * of its own.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include <algorithm>
#include <string>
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

// A hit set that pushes every probe by a fixed vector.
class PushingHitSet final : public chara::HitSet {
 public:
  ps2f::Vec4 push;
  // Returned by ground_at: 2 makes the update count the frame as blocked and apply push, 0 leaves
  // the creature free.
  std::uint32_t answer = 2;
  std::uint32_t surface = 0;
  std::vector<std::string> calls;
  std::vector<ps2f::Vec4> listed;
  std::uint8_t selector() const override { return 1; }
  // Gives back the probe's own z bits, so this set adds no ground height of its own.
  std::uint32_t move_point(const ps2f::Vec4& p, std::uint32_t) override { return p.z; }
  std::uint32_t ground_at(chara::HitEntry& body) override {
    body.push = push;
    return answer;
  }
  void add_body(chara::HitEntry& body) override {
    body.registered = 1;
    calls.push_back("add");
    // Keeps the position as it was at the call, which lets a test tell whether the body was listed
    // before or after the push.
    listed.push_back(body.position);
  }
  void remove_body(chara::HitEntry& body) override {
    body.registered = 0;
    calls.push_back("remove");
  }
  chara::SweepHit sweep(const ps2f::Vec4&, const ps2f::Vec4&, std::uint32_t, bool) override { return {}; }
  std::uint32_t ground_attributes() const override { return surface; }
};

struct Updating {
  world::testing::RecordingHitSet hits;
  SaveData save = SaveData::zeroed();
  battle::Camera camera;
  Lcg64 random{3};
  Mt19937 rand;
  Moggle m;
  Updating() {
    // No overlap by default, so a plain step is never pushed.
    hits.ground_answer = 0;
    MoggleInputs in;
    in.table = testing::sample_table();
    in.save = &save;
    in.hits = &hits;
    in.slot = 1;
    in.row.id = 200;
    in.body = testing::clip_prop({"ANM_cdganut0", "ANM_cdgaeat0"});
    m = *Moggle::make(in);
    m.position = point(0, 0);
    m.target = point(0, -10000);
    m.heading = 0;
  }
  // The context borrows the fixture's members and must not outlive it. The hit set is a parameter
  // so that a test can swap in the pushing one.
  MoggleContext context(chara::HitSet& set, const ps2f::Vec4& player = point(0, 0)) {
    return {.camera = &camera, .hits = &set, .world_random = &random, .effect_random = &rand, .save = &save,
            .player = player};
  }
  void step(const ps2f::Vec4& player = point(0, 0)) {
    auto ctx = context(hits, player);
    m.update(ctx);
  }
};

// The creature is kept as the image nearest the player on the world that repeats every
// 48000 units.
TEST(MoggleUpdate, WrapsBesideThePlayer) {
  struct Case {
    float x, y, px, py, want_x, want_y;
  };
  // Half the world is 24000. 47000 lies further than that from a player at 0, so it becomes 47000
  // - 48000 = -1000, while 100 against 23000 is 22900 away and stays. The last case gives 48100:
  // the result is relative to the player and may lie outside 0 to 48000.
  for (const Case c : {Case{47000, 0, 0, 0, -1000, 0}, Case{0, -30000, 0, 0, 0, 18000},
                       Case{100, 200, 23000, 0, 100, 200}, Case{100, 0, 30000, 0, 48100, 0}}) {
    Updating u;
    u.m.state = 8;
    u.m.position = point(c.x, c.y, 5);
    // Cleared so that the check for 1.0 below proves the update writes w itself.
    u.m.position.w = 0;
    u.step(point(c.px, c.py));
    EXPECT_EQ(u.m.position.x, f(c.want_x)) << c.x << "," << c.px;
    EXPECT_EQ(u.m.position.y, f(c.want_y)) << c.y;
    EXPECT_EQ(u.m.position.z, f(5));
    EXPECT_EQ(u.m.position.w, f(1.0f));
  }
}

// With the ground-follow flag clear (volume byte 0) only roaming settles on the ground.
TEST(MoggleUpdate, FollowsTheGroundByFlagAndState) {
  struct Case {
    std::uint8_t follow;
    std::int32_t state;
    bool settles;
  };
  for (const Case c : {Case{0, 3, true}, Case{0, 0, false}, Case{0, 8, false}, Case{1, 0, true},
                       Case{1, 8, true}, Case{1, 4, true}, Case{1, 3, true}}) {
    Updating u;
    u.hits.ground_z = f(77.0f);
    u.m.ground_follow = c.follow;
    u.m.state = c.state;
    // Past the state's entry step, which runs at sub_step 0.
    u.m.sub_step = 1;
    u.step();
    EXPECT_EQ(u.m.position.z == f(77.0f), c.settles) << int{c.follow} << " " << c.state;
    // Roaming settles once, in its own step.
    using Call = world::testing::RecordingHitSet::Call;
    // With the flag set and state 3, both the general follow and roaming's own step could settle
    // the creature; a count of 1 shows that they don't both do it.
    const auto moves = std::ranges::count(u.hits.calls, std::string("move"), &Call::what);
    EXPECT_EQ(moves, c.settles ? 1 : 0) << c.state;
  }
}

// The surface bits follow the ground query wherever the creature settles on the ground.
TEST(MoggleUpdate, GroundBitsComeFromTheGroundQuery) {
  struct Case {
    std::uint8_t follow;
    std::int32_t state;
    bool taken;
  };
  // State 7 keeps its old bits even with the follow flag set.
  for (const Case c : {Case{0, 3, true}, Case{0, 0, false}, Case{1, 0, true}, Case{1, 7, false}}) {
    Updating u;
    PushingHitSet hits;
    hits.answer = 0;
    hits.surface = 0x00E01002u;
    // A value the hit set never returns, so finding 5 afterwards means nothing was written.
    u.m.ground_bits = 5;
    u.m.ground_follow = c.follow;
    u.m.state = c.state;
    u.m.sub_step = 1;
    auto ctx = u.context(hits);
    u.m.update(ctx);
    EXPECT_EQ(u.m.ground_bits, c.taken ? 0x00E01002u : 5u) << int{c.follow} << " " << c.state;
  }
}

// Each frame lists the stage's model: the small body scaled by its view factor while the
// camera shows it, the adult at its alpha.
TEST(MoggleUpdate, TheStagesModelJoinsTheDrawList) {
  Updating u;
  u.camera.presets[0].eye = point(-600, -600, 300);
  u.camera.presets[0].target = point(0, 0);
  u.m.state = 0;
  u.m.sub_step = 1;
  u.step();
  ASSERT_EQ(u.m.draws.size(), 1u);
  // The second field names the model: 0 for the small body, 1 for the adult, as the adult case
  // below shows.
  EXPECT_EQ(u.m.draws[0], (MoggleDraw{u.m.view_factor, 0, 1}));
  EXPECT_EQ(u.m.view_factor, u.m.display.distance_factor);
  // Far beyond the camera's reach it is not drawn.
  u.m.draws.clear();
  u.camera.presets[0].eye = point(-30000, 0, 300);
  u.step();
  EXPECT_TRUE(u.m.draws.empty());

  Updating adult;
  adult.m.adult = testing::clip_prop({"ANM_cdgbnut0"});
  // The fixture supplies only the small body, so the adult's model and pose are set by hand.
  adult.m.adult_pose = chara::Pose::make(*adult.m.adult->file, "ANM_cdgbnut0");
  adult.m.anim_stage = 3;
  adult.m.alphas[1] = f(0.5f);
  adult.m.state = 0;
  adult.m.sub_step = 1;
  adult.step();
  EXPECT_EQ(adult.m.draws, (std::vector<MoggleDraw>{{f(0.5f), 1, 1}}));
}

TEST(MoggleUpdate, AnOverlapPushesOutAndRewritesTheListedBody) {
  Updating u;
  PushingHitSet set;
  set.push = point(3, -4, 0);
  set.push.w = 0;
  u.m.state = 8;
  // Marks the body as already listed, so the first update has an entry to remove, as the later
  // ones do.
  u.m.body.registered = 1;
  for (int i = 1; i <= 3; ++i) {
    auto ctx = u.context(set);
    u.m.update(ctx);
    EXPECT_EQ(u.m.blocked, 1);
    EXPECT_EQ(u.m.blocked_frames, i);
  }
  // Three blocked frames add the push three times: 3 * 3 = 9 and 3 * -4 = -12.
  EXPECT_EQ(u.m.position.x, f(9.0f));
  EXPECT_EQ(u.m.position.y, f(-12.0f));
  EXPECT_EQ(u.m.body.position, u.m.position);
  EXPECT_EQ((std::vector<std::string>{"remove", "add", "remove", "add", "remove", "add"}), set.calls);
  // The body is listed again only after the push, so the hit list holds the position the creature
  // ended the frame with.
  EXPECT_EQ(set.listed.back(), u.m.position);
  // A free frame clears both.
  set.answer = 0;
  auto ctx = u.context(set);
  u.m.update(ctx);
  EXPECT_EQ(u.m.blocked, 0);
  EXPECT_EQ(u.m.blocked_frames, 0);
  // Coming free does not undo the earlier pushes.
  EXPECT_EQ(u.m.position.x, f(9.0f));
}

TEST(MoggleUpdate, StandingTurnsTowardTheTargetHeadingWithoutMoving) {
  for (const std::int32_t state : {0, 2}) {
    Updating u;
    u.m.state = state;
    u.m.sub_step = 0;
    u.m.target_heading = f(1.0f);
    std::uint32_t last = u.m.heading;
    for (int i = 0; i < 200; ++i) {
      u.step();
      EXPECT_EQ(u.m.position.x, f(0.0f));
      EXPECT_EQ(u.m.position.y, f(0.0f));
      // The heading may only grow towards 1.0; a step back would mean it overshot or turned the
      // wrong way.
      EXPECT_TRUE(ps2f::le(last, u.m.heading)) << state << " " << i;
      last = u.m.heading;
    }
    EXPECT_NEAR(std::bit_cast<float>(u.m.heading), 1.0f, 0.01f) << state;
    EXPECT_EQ(u.m.sub_step, 1);
    EXPECT_EQ(u.m.anim_slot, 0);
  }
}

// A wait starts the standing clip unless the creature was already waiting, and hands
// back to roaming once its counter has passed 150.
TEST(MoggleUpdate, WaitingRestartsTheStandingClipOnlyAfterAnotherState) {
  for (const std::int32_t previous : {3, 1}) {
    Updating u;
    // Clip slot 3 differs from the standing clip's slot 0, so a restart can be seen in anim_slot.
    u.m.play(3, 0);
    u.m.state = 1;
    u.m.sub_step = 0;
    u.m.frames = 0;
    u.m.previous_state = previous;
    u.step();
    EXPECT_EQ(u.m.anim_slot, previous == 1 ? 3 : 0) << previous;
    EXPECT_EQ(u.m.frames, 1);
    EXPECT_EQ(u.m.position, point(0, 0));
    // Already over the limit before the step, so the result doesn't depend on whether the update
    // counts or compares first.
    u.m.frames = 151;
    u.step();
    EXPECT_EQ(u.m.state, 3);
    EXPECT_EQ(u.m.frames, 0);
    // Roaming must begin at its entry step with a fresh counter, or it would inherit the wait's
    // progress.
    EXPECT_EQ(u.m.sub_step, 0);
  }
}

TEST(MoggleUpdate, RiddenLockedAndStateFiveOnlyCollide) {
  for (const std::int32_t state : {4, 5, 8}) {
    Updating u;
    u.m.state = state;
    const Moggle before = u.m;
    u.step();
    EXPECT_EQ(u.m.state, state);
    EXPECT_EQ(u.m.heading, before.heading);
    EXPECT_EQ(u.m.position, before.position);
    EXPECT_EQ(u.m.requests.size(), 0u);
    // The single probe shows that collision still runs while everything else stands still.
    EXPECT_EQ(u.hits.probes.size(), 1u) << state;
  }
}

TEST(MoggleUpdate, FeedingRunsTheMealSteps) {
  Updating u;
  u.m.command(19, 0, 3, u.camera);
  ASSERT_EQ(u.m.state, 6);
  u.m.requests.clear();
  u.step();
  EXPECT_EQ(u.m.main.clip, *u.m.small->file->find("ANM_cdgaeat0"));
  // Clip time counts 256 to a frame, so this jumps to frame 130 instead of stepping there.
  u.m.main.time = 130 << 8;
  u.step();
  // The meal was counted: growth moved and the save record took it.
  EXPECT_EQ(u.m.growth, 6);
  // Slot 1 is the one the fixture gave the creature.
  EXPECT_EQ(read_saved(u.save, 1).growth, 6);
}

TEST(MoggleUpdate, TheSmallStagesPoseEventsBecomeFootstepsWithTheGroundBits) {
  Updating u;
  test::QrsBuilder q("cdog");
  q.object("_");
  test::AnimBuilder a(q.object("ANM_cdganut0"), 10);
  a.frame(2).event(1, 20, 0).frame(3).event(1, 30, 3).frame(5).event(1, 50, 5);
  q.anim(a);
  auto prop = std::make_shared<chara::Prop>();
  prop->file = test::parse_qrs(q, "cdog");
  u.m.small = prop;
  u.m.main = *chara::Pose::make(*prop->file, "ANM_cdganut0");
  u.m.main_found = 1;
  u.m.main.time = 512;
  // 768 is three frames a step, so time goes from 512 (frame 2) to 1280 (frame 5). The event on
  // the starting frame is left out, and those on frames 3 and 5 fire.
  u.m.main.speed = 768;
  u.m.state = 8;
  u.m.anim_stage = 0;
  u.m.ground_bits = 0x00020001u;
  u.step();
  ASSERT_EQ(u.m.footsteps.size(), 2u);
  // The later event comes first. Its payload holds the last event argument in the upper word and
  // the middle one in the lower, and ground bits 0x00020001 split into the low half 1 and the high
  // half 2.
  EXPECT_EQ(u.m.footsteps[0], (MoggleFootstep{u.m.position, 5ull << 32 | 50, {1, 2}}));
  EXPECT_EQ(u.m.footsteps[1].payload, 3ull << 32 | 30);
  // Without the main clip nothing steps.
  u.m.footsteps.clear();
  u.m.main_found = 0;
  u.m.main.time = 512;
  u.step();
  EXPECT_TRUE(u.m.footsteps.empty());
  // Without the clip the time stands still too.
  EXPECT_EQ(u.m.main.time, 512u);
}

// Mood 33 shows bubble 15 once every 211 frames, and only with both flags set.
TEST(MoggleUpdate, AnAdultShowsItsMoodBubbleEvery211Frames) {
  struct Case {
    std::uint8_t bubbles, show, mood;
    std::size_t shown;
  };
  for (const Case c : {Case{1, 1, 33, 3}, Case{0, 1, 33, 0}, Case{1, 0, 33, 0}, Case{1, 1, 2, 0}, Case{1, 1, 3, 3}}) {
    Updating u;
    u.m.state = 8;
    u.m.anim_stage = 2;
    u.m.bubbles = c.bubbles;
    u.m.show_mood = c.show;
    u.m.mood = c.mood;
    std::vector<int> frames;
    // 423 frames run from 0 to 422, just enough for the third showing at 2 * 211.
    for (int i = 0; i < 423; ++i) {
      // Emptied each frame so that a request counts only for the frame that raised it.
      u.m.requests.clear();
      u.step();
      for (const MoggleRequest& r : u.m.requests)
        if (r.tag == 7) {
          frames.push_back(i);
          // Mood 33 gives (33 - 3) / 2 = 15 and mood 3 gives 0; mood 2 shows none.
          EXPECT_EQ(r.words[0], (c.mood - 3) / 2);
        }
    }
    EXPECT_EQ(frames.size(), c.shown) << int{c.mood};
    if (c.shown == 3) {
      EXPECT_EQ(frames, (std::vector<int>{0, 211, 422}));
    }
  }
}

TEST(MoggleUpdate, WhileGrowingOnlyTheGrowthPosesStep) {
  Updating u;
  u.m.state = 8;
  u.m.growing = 1;
  u.m.activity_step = 1;
  u.m.activity_frames = 5;
  u.m.anim_stage = 2;
  // These settings would raise a bubble on the first frame if the creature were not growing, so
  // the empty request list below shows that growth holds it back.
  u.m.bubbles = u.m.show_mood = 1;
  u.m.mood = 33;
  u.step();
  // Both models are listed during growth, each at its own alpha.
  EXPECT_EQ(u.m.draws, (std::vector<MoggleDraw>{{u.m.alphas[0], 0, 0}, {u.m.alphas[1], 1, 0}}));
  EXPECT_TRUE(u.m.requests.empty());
}

}  // namespace
}  // namespace tovel::moggle
