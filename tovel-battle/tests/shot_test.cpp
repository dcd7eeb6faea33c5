// A boss's shot: it flies until the hit geometry stops it, and a burst fades while it
// throws sparks.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "support/battle_kit.h"
#include "support/float_bits.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/shot.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

using namespace testkit;

// Riv everi's frame lies 1000 to the east of the battle's; the hit geometry answers a
// scripted distance and records what it was asked.
class ShotWorld final : public BattleWorld {
 public:
  ps2f::Vec4 near_point(const ps2f::Vec4& p) const override { return {ps2f::sub(p.x, f32(1000)), p.y, p.z, p.w}; }
  ps2f::Vec4 wrap_point(const ps2f::Vec4& p) const override { return {ps2f::add(p.x, f32(1000)), p.y, p.z, p.w}; }
  std::uint32_t ray_distance(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask, bool) override {
    rays.push_back({from, to, mask});
    return answer;
  }
  struct Ray {
    ps2f::Vec4 from, to;
    std::uint32_t mask;
  };
  std::vector<Ray> rays;
  std::uint32_t answer = f32(-1.0f);
};

// What one shot effect carried: its variant, point, two words and flag.
struct Shown {
  std::int32_t variant;
  ps2f::Vec4 at;
  std::uint32_t a, b, flag;
};

std::vector<Shown> shown(const Commands& commands) {
  std::vector<Shown> out;
  for (const BattleCommand& c : commands) {
    const auto& e = std::get<cmd::EffectStart>(c);
    EXPECT_EQ(e.kind(), 9u);
    std::uint32_t w[9];
    std::memcpy(w, e.request.data() + 4, sizeof w);
    out.push_back({static_cast<std::int32_t>(w[8]), {w[0], w[1], w[2], w[3]}, w[4], w[5], w[6]});
  }
  return out;
}

struct ShotFixture {
  ShotWorld world;
  BattleCtx ctx;
  explicit ShotFixture(Rand& rand) {
    ctx.world = &world;
    ctx.rand = &rand;
  }
};

TEST(ShotTask, ABurstThrowsEightSparksThenWaitsForItsCountdown) {
  // Frame 1: the countdown draw (2), then four draws a spark; the first spark flies 500
  // east with sizes 67.5 and 21, the others stay at the centre with sizes 45 and 1.
  std::vector<std::uint32_t> draws{2, 0x40000000u, 0, 0x40000000u, 0x80000000u};
  for (int i = 1; i < 8; ++i) draws.insert(draws.end(), {0, 0, 0, 0});
  // Frame 4: the next volley, and a countdown of 5 after it.
  draws.push_back(5);
  for (int i = 0; i < 8; ++i) draws.insert(draws.end(), {0, 0, 0, 0});
  ScriptedRand rand(draws);
  ShotFixture f(rand);

  ShotTask shot;
  shot.mode = ShotTask::kBurst;
  shot.position = {f32(10), f32(20), f32(30), f32(1)};
  shot.size = f32(5);
  shot.fade = f32(1);

  ASSERT_TRUE(shot.step(f.ctx));
  std::vector<Shown> s = shown(f.ctx.commands);
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[0].variant, kShotBurst);
  EXPECT_EQ(s[0].at, shot.position);
  EXPECT_EQ(s[0].a, f32(5));
  EXPECT_EQ(s[0].b, f32(1));
  EXPECT_EQ(shot.size, ps2f::add(f32(5), 0x40555555u));
  EXPECT_EQ(shot.fade, ps2f::sub(f32(1), 0x3D088889u));
  EXPECT_EQ(shot.countdown, 2);
  for (std::size_t i = 1; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].variant, kShotSpark);
    EXPECT_EQ(s[i].flag, (i - 1) & 1);
  }
  EXPECT_EQ(s[1].at, (ps2f::Vec4{f32(510), f32(20), f32(30), f32(1)}));
  EXPECT_EQ(s[1].a, f32(67.5f));
  EXPECT_EQ(s[1].b, f32(21));
  EXPECT_EQ(s[2].at, shot.position);
  EXPECT_EQ(s[2].a, f32(45));
  EXPECT_EQ(s[2].b, f32(1));

  const std::size_t per_frame[] = {1, 1, 9, 1};
  for (const std::size_t n : per_frame) {
    f.ctx.commands.clear();
    ASSERT_TRUE(shot.step(f.ctx));
    EXPECT_EQ(f.ctx.commands.size(), n);
  }
  EXPECT_EQ(rand.left(), 0u);
}

TEST(ShotTask, ABurstLivesWhileItsFadeIsNotBelowZero) {
  struct Case {
    std::uint32_t fade;
    bool lives;
  } kCases[] = {
      {0x3D088889u, true},             // down to zero exactly
      {0x3D08888Au, true},
      {0x3D088888u, false},            // just past zero
      {0x80000000u, false},
      {0x00000001u, false},            // a zero exponent reads as zero: less the step is below
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fade);
    ScriptedRand rand({});
    ShotFixture f(rand);
    ShotTask shot;
    shot.mode = ShotTask::kBurst;
    shot.fade = c.fade;
    shot.countdown = 3;
    EXPECT_EQ(shot.step(f.ctx), c.lives);
    EXPECT_EQ(shot.countdown, 2);
  }
}

TEST(ShotTask, ATravellingShotFliesOnUntilItHits) {
  ScriptedRand rand({0x40000000u});
  ShotFixture f(rand);
  ShotTask shot;
  shot.start = {f32(1000), f32(0), f32(100), f32(1)};
  shot.aim = {f32(1030), f32(40), f32(100), f32(1)};
  shot.position = {f32(1100), f32(0), f32(100), f32(1)};
  shot.velocity = {f32(10), f32(0), f32(-1), 0};

  EXPECT_TRUE(shot.step(f.ctx));
  std::vector<Shown> s = shown(f.ctx.commands);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].variant, kShotBody);
  EXPECT_EQ(s[0].at, (ps2f::Vec4{f32(1100), 0, f32(100), f32(1)}));
  EXPECT_EQ(s[0].a, 0u);  // level
  ASSERT_EQ(f.world.rays.size(), 1u);
  EXPECT_EQ(f.world.rays[0].from, (ps2f::Vec4{0, 0, f32(100), f32(1)}));
  EXPECT_EQ(f.world.rays[0].to, (ps2f::Vec4{f32(100), 0, f32(100), f32(1)}));
  EXPECT_EQ(f.world.rays[0].mask, kShotHitMask);
  EXPECT_EQ(shot.position, (ps2f::Vec4{f32(1110), 0, f32(99), f32(1)}));

  // The next frame the ray meets the geometry 50 along: body and hit drawn once each,
  // moved all the same, and the task ends.
  f.ctx.commands.clear();
  f.world.answer = f32(50);
  EXPECT_FALSE(shot.step(f.ctx));
  s = shown(f.ctx.commands);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].variant, kShotBody);
  EXPECT_EQ(s[1].variant, kShotHit);
  // The console normalise is a little short of unit length.
  EXPECT_NEAR(std::bit_cast<float>(s[1].at.x), 1050.0f, 0.01f);
  EXPECT_EQ(s[1].at.y, 0u);
  EXPECT_EQ(s[1].a, 0x3FC90FDBu);  // pi / 2
  EXPECT_EQ(shot.position.x, f32(1120));
  EXPECT_EQ(rand.left(), 0u);
}

TEST(ShotTask, AShotThatHitsOnItsFirstFrameDrawsOnceAndEnds) {
  ScriptedRand rand({0});
  ShotFixture f(rand);
  f.world.answer = 0;
  ShotTask shot;
  shot.start = shot.aim = shot.position = {f32(1000), 0, 0, f32(1)};
  shot.velocity = {f32(1), 0, 0, 0};
  EXPECT_FALSE(shot.step(f.ctx));
  const std::vector<Shown> s = shown(f.ctx.commands);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].variant, kShotBody);
  EXPECT_EQ(s[1].variant, kShotHit);
  EXPECT_EQ(shot.position.x, f32(1001));
}

}  // namespace
}  // namespace tovel::battle
