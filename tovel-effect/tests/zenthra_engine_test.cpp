// The boss code's ball, thunder and stars stepped by the engine itself, with a seeded
// source: each answers true while it lives and false at its end, and what it asked the
// host for is the same every run. Without a battle the ball tints and strikes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "task_fixture.h"
#include "tovel/battle/boss/zenthra/effect_codes.h"
#include "tovel/data/mt19937.h"
#include "tovel/effect/context.h"
#include "tovel/effect/host.h"
#include "tovel/effect/zenthra.h"

namespace tovel::effect::zenthra {
namespace {

using test::point;

struct EngineRun {
  std::uint32_t alive_frames = 0;
  std::vector<HostRequest> requests;
  std::size_t generators = 0;
};

EngineRun run_engine_ball(bool with_rows) {
  test::TaskRig rig;
  if (with_rows) {
    // The ball's first centre effect (kind 18, variant 0) has a record row of its own.
    const zb::EffectRows rows = *zb::effect_rows(18);
    rig.world.files.boss_generators.rows[zb::kRecordTables[rows.record_table] + 56u * rows.record_row] =
        rig.world.files.particle_tables.generators.at(0);
  }
  Mt19937 rand;
  zb::magic_ball::MagicBall ball = zb::magic_ball::make(rand, std::bit_cast<std::uint32_t>(40.0f), point(0, 0, 0));
  std::unordered_map<std::uint32_t, std::uint32_t> owners;
  EngineRun run;
  for (int f = 0; f < 1000; ++f) {
    EffectCx cx = rig.cx();
    if (!step_engine_ball(ball, rig.world.elements, cx, rig.world.files.boss_generators, owners)) break;
    ++run.alive_frames;
  }
  run.requests = rig.world.requests;
  run.generators = rig.world.particles.live.size();
  return run;
}

TEST(ZenthraEngine, TheBallRunsToItsEndPlayingItsSoundsAndFlashWithoutABattle) {
  const EngineRun a = run_engine_ball(false), b = run_engine_ball(false);
  EXPECT_EQ(a.alive_frames, 27u + 150u + 80u);
  EXPECT_EQ(a.requests, b.requests);
  std::size_t sounds = 0, flashes = 0;
  for (const HostRequest& r : a.requests) {
    sounds += r.tag() == tag::kSound;
    flashes += r.tag() == tag::kScreenFlash;
    EXPECT_TRUE(r.tag() == tag::kSound || r.tag() == tag::kScreenFlash) << r.tag();
  }
  // Two at the start, nineteen while circling, three at the end.
  EXPECT_EQ(sounds, 2u + 19u + 3u);
  EXPECT_EQ(flashes, 1u);
  EXPECT_EQ(a.requests.front(), (HostRequest{{tag::kSound, 61, 36}}));
  // A code whose row the tables hold starts its generator; the others start nothing.
  EXPECT_EQ(a.generators, 0u);
  EXPECT_GT(run_engine_ball(true).generators, 0u);
}

TEST(ZenthraEngine, TheBallPublishesItsMembersAsAnchorsFiveAndSix) {
  test::TaskRig rig;
  Mt19937 rand;
  zb::magic_ball::MagicBall ball = zb::magic_ball::make(rand, 0, point(0, 0, 0));
  std::unordered_map<std::uint32_t, std::uint32_t> owners;
  for (int f = 0; f < 20; ++f) {
    EffectCx cx = rig.cx();
    ASSERT_TRUE(step_engine_ball(ball, rig.world.elements, cx, rig.world.files.boss_generators, owners));
  }
  EXPECT_EQ(rig.world.elements.anchors.at(std::int32_t(0x40040006)), ball.anchors_a[6]);
  EXPECT_EQ(rig.world.elements.anchors.at(std::int32_t(0x40050003)), ball.anchors_b[3]);
  EXPECT_NE(ball.anchors_a[6], ball.anchors_b[6]);
}

TEST(ZenthraEngine, TheThunderAndTheStarsRunToTheirEndsTheSameEveryRun) {
  std::vector<std::vector<ps2f::Mat4>> last;
  for (int run = 0; run < 2; ++run) {
    test::TaskRig rig;
    Mt19937 rand;
    const zb::thunder::ThunderConfig config{0x41200000u, 0x41200000u, 0x41200000u, 0, 0, 0x3F800000u, 1, 4, 1, 1};
    zb::thunder::Thunder t = zb::thunder::make(rand, point(0, 0, 0), 30, 100, 3, config);
    const ThunderFx look;  // no bolt piece in this world
    std::uint32_t alive = 0;
    for (int f = 0; f < 100; ++f) {
      EffectCx cx = rig.cx();
      if (!step_engine_thunder(t, rand, cx, look)) break;
      ++alive;
    }
    EXPECT_EQ(alive, 30u);
    EXPECT_TRUE(rig.world.extra_draws.empty());
    last.push_back(t.segments);
    zb::stars::StarShower s = zb::stars::make(rand, point(0, 0, 0), 0x43FA0000u, 7);
    std::uint32_t falling = 0;
    while (step_engine_stars(s) && falling < 1000) ++falling;
    // The slowest star lands within 33 frames and every star counts 90 more.
    EXPECT_GT(falling, 90u);
    EXPECT_LT(falling, 33u + 90u);
    EXPECT_TRUE(std::all_of(s.landed.begin(), s.landed.end(), [](std::uint8_t l) { return l == 1; }));
  }
  EXPECT_EQ(last[0], last[1]);
  EXPECT_FALSE(last[0].empty());
}

}  // namespace
}  // namespace tovel::effect::zenthra
