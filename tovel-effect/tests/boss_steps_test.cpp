// One frame of the boss pool's own entries: a model without its object, the lights'
// refresh, a ring that starts at once and gives its anchors back, the ice block's
// flashes and break, the death's rising smoke, the flash's growing remains and a flying
// part.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss/pool.h"
#include "tovel/effect/boss/requests.h"
#include "tovel/effect/context.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/files.h"

namespace tovel::effect::boss {
namespace {

using test::bits;
using test::point;
using test::real;

// The camera turns a little each frame, so a light that follows it moves.
struct TurningHost : test::TaskHost {
  std::uint32_t turn = 0;
  ps2f::Vec4 camera_angles(const ps2f::Vec4&) override {
    turn = ps2f::add(turn, bits(0.1f));
    return {0, 0, turn, ps2f::kOne};
  }
};

struct StepRig {
  effect::Effects world = test::particle_world();
  TurningHost host;
  BossFxPool pool;
  explicit StepRig(std::initializer_list<std::uint32_t> rows = {}) {
    for (const std::uint32_t r : rows) world.files.boss_generators.rows[r] = world.files.particle_tables.generators.at(0);
  }
  EffectCx cx() { return world.context(host); }
  void frame() {
    EffectCx c = cx();
    start(pool, world.elements, c, world.files.boss_generators);
  }
  std::size_t flashes() const {
    return std::size_t(std::count_if(host.requests.begin(), host.requests.end(),
                                     [](const HostRequest& r) { return r.tag() == tag::kScreenFlash; }));
  }
};

TEST(BossSteps, AModelWithoutItsObjectEndsOnItsFirstStep) {
  StepRig rig;
  ASSERT_EQ(rig.pool.insert(1, fx::Model{}), 0);
  ASSERT_EQ(rig.pool.insert(1, fx::Empty{}), 1);
  rig.frame();
  EXPECT_EQ(rig.pool.entries[0].alive, 0);
  EXPECT_EQ(rig.pool.entries[1].alive, 0);
  EXPECT_TRUE(rig.world.element_draws.empty());
  rig.frame();  // freed one frame later
  EXPECT_EQ(rig.pool.entries[0].kind(), fx_kind::kFree);
  EXPECT_EQ(rig.pool.first_free(), 0u);
}

TEST(BossSteps, ALightShowsAfterItsDelayAndRefreshesAsItsTypeSays) {
  struct Case {
    std::uint8_t type;
    std::int32_t life;
    std::vector<int> refreshed;  // visible frames on which the offered position moved
  } kCases[] = {
      {0, 80, {1, 2, 3, 4, 5, 6}},
      {1, 60, {3, 6}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(int(c.type));
    StepRig rig;
    ASSERT_EQ(start_light(rig.pool, point(0, 0, 0), c.type, c.life, 10), 0);
    auto& l = std::get<fx::RingLight>(*rig.pool.entries[0].payload);
    for (int k = 0; k < 10; ++k) rig.frame();
    EXPECT_EQ(l.visible, 1);
    EXPECT_EQ(l.life, c.life);
    std::vector<int> moved;
    for (int f = 1; f <= 6; ++f) {
      const ps2f::Vec4 before = l.light_position;
      rig.frame();
      if (l.light_position != before) moved.push_back(f);
    }
    EXPECT_EQ(moved, c.refreshed);
    EXPECT_EQ(l.life, c.life - 6);
    for (int k = 0; k < c.life - 6; ++k) rig.frame();
    EXPECT_EQ(rig.pool.entries[0].alive, 1);  // a life of 0 still shows
    rig.frame();
    EXPECT_EQ(rig.pool.entries[0].alive, 0);
  }
}

TEST(BossSteps, OnlyAVisibleLightLightsTheField) {
  StepRig rig;
  ASSERT_EQ(start_light(rig.pool, point(0, 0, 0), 0, 80, 2), 0);
  ASSERT_EQ(start_light(rig.pool, point(5, 0, 0), 2, 80, 10), 1);
  rig.frame();
  EXPECT_TRUE(lights(rig.pool).empty());
  rig.frame();  // the first light's delay ran out
  rig.frame();
  const auto l = lights(rig.pool);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].kind, light::Point);
  EXPECT_EQ(l[0].position, std::get<fx::RingLight>(*rig.pool.entries[0].payload).light_position);
  EXPECT_EQ(l[0].colour, std::get<fx::RingLight>(*rig.pool.entries[0].payload).colour);
  EXPECT_EQ(l[0].outer, 0u);
  EXPECT_EQ(l[0].intensity, ps2f::kOne);
  EXPECT_EQ(l[0].switch_byte, 1);
}

TEST(BossSteps, ARingOfUndelayedItemsStartsEveryGeneratorAtOnceAndGivesItsAnchorsBack) {
  StepRig rig({0x5F0580});
  EffectCx cx = rig.cx();
  const std::int32_t slot = start_energy_ring(rig.pool, cx, rig.world.files.boss_generators, point(0, 0, 100), 0,
                                              bits(5), bits(50), bits(30), 2, 2, 3);
  ASSERT_EQ(slot, 0);
  EXPECT_TRUE(rig.world.particles.live.empty());
  rig.frame();
  EXPECT_EQ(rig.world.particles.live.size(), 2u);
  ASSERT_TRUE(rig.world.elements.anchors.contains(0));
  ASSERT_TRUE(rig.world.elements.anchors.contains(1));
  EXPECT_EQ(real(rig.world.elements.anchors[0].x), 50.0f);
  EXPECT_EQ(real(rig.world.elements.anchors[0].z), 95.0f);  // the centre sank by 5
  EXPECT_EQ(real(rig.world.elements.anchors[1].x), -50.0f);
  rig.frame();  // the second frame spends the life of 2
  EXPECT_EQ(rig.pool.entries[0].alive, 1);
  for (const auto& g : rig.world.particles.live) EXPECT_EQ(g.state, particle::state::kFinishing);
  rig.frame();
  EXPECT_EQ(rig.pool.entries[0].alive, 0);
  EXPECT_EQ(rig.world.elements.anchors.size(), 2u);
  rig.frame();
  EXPECT_TRUE(rig.world.elements.anchors.empty());
}

TEST(BossSteps, AnIceBlockWithoutItsSmokeStillFlashesTwiceAndBreaks) {
  StepRig rig;
  rig.world.files.boss_generators.rows.erase(0x5F02C0);  // the group's single smoke row
  EffectCx cx = rig.cx();
  ASSERT_EQ(start_ice_block(rig.pool, cx, rig.world.files.boss_generators, point(0, 0, 0), ps2f::kOne), 0);
  const auto& block = std::get<fx::IceBlock>(*rig.pool.entries[0].payload);
  EXPECT_EQ(block.generator_started, 0u);
  rig.frame();
  EXPECT_EQ(rig.flashes(), 1u);
  const auto pieces = [&] {
    return std::count_if(rig.world.elements.slots.begin(), rig.world.elements.slots.end(),
                         [](const Element& e) { return e.effect_id >= 15 && e.effect_id <= 18; });
  };
  for (int k = 0; k < 119; ++k) rig.frame();
  EXPECT_EQ(rig.flashes(), 1u);
  EXPECT_EQ(pieces(), 0);
  rig.frame();
  EXPECT_EQ(rig.flashes(), 2u);
  EXPECT_EQ(pieces(), 4 * (10 + 5 + 1));
  EXPECT_EQ(rig.pool.entries[0].alive, 1);
  rig.frame();
  EXPECT_EQ(rig.pool.entries[0].alive, 0);
}

TEST(BossSteps, TheDeathRisesTwoHundredAndEightyAndLastsAsLongAsItsLastSmoke) {
  StepRig rig({0x5EEED0, 0x5EEF08, 0x5EEF40});
  ASSERT_EQ(rig.pool.insert(1, fx::Death{0, point(0, 0, 10), 1, std::nullopt}), 0);
  const auto& d = std::get<fx::Death>(*rig.pool.entries[0].payload);
  std::vector<float> heights;
  for (int k = 0; k < 200 && d.state != 5; ++k) {
    const std::size_t before = rig.world.particles.live.size();
    rig.frame();
    if (rig.world.particles.live.size() > before) heights.push_back(real(rig.world.particles.live.back().position.z));
  }
  EXPECT_EQ(heights, (std::vector<float>{230, 250, 270, 290}));
  EXPECT_EQ(real(d.position.z), 290.0f);
  ASSERT_TRUE(d.generator_id);
  rig.frame();
  EXPECT_EQ(rig.pool.entries[0].alive, 1);
  rig.world.particles.live.clear();  // the last smoke is gone
  rig.frame();
  EXPECT_EQ(rig.pool.entries[0].alive, 0);
}

TEST(BossSteps, AFlashThatBurstsLeavesAGrowingModel) {
  StepRig rig;
  EffectCx cx = rig.cx();
  ASSERT_EQ(request(rig.pool, cx, rig.world.files.boss_generators, {21, {bits(1), bits(2), bits(3), ps2f::kOne}}), 0);
  for (int k = 0; k < 11; ++k) rig.frame();
  ASSERT_EQ(rig.pool.entries[1].kind(), fx_kind::kGrowingModel);
  const auto& m = std::get<fx::GrowingModel>(*rig.pool.entries[1].payload);
  EXPECT_EQ(m.position, point(1, 2, 3));
  EXPECT_EQ(m.growth_value, 0x3F2AAAABu);
  EXPECT_EQ(m.mode, 1);
}

}  // namespace
}  // namespace tovel::effect::boss

namespace tovel::effect::boss {
namespace {

TEST(BossSteps, TheWorldsStartsReachItsPool) {
  StepRig rig;
  const std::vector<std::uint32_t> death{5, bits(1), bits(2), bits(3), ps2f::kOne};
  EXPECT_EQ(rig.world.start_zenthra(rig.host, death), (StartResult{true, 0}));
  ASSERT_EQ(rig.world.boss_fx.entries.at(0).kind(), fx_kind::kDeath);
  EXPECT_EQ(rig.world.start_zenthra(rig.host, death), (StartResult{true, 1}));
  rig.world.extra_draws.push_back(SpriteDraw{});
  rig.world.start_boss(rig.host);
  EXPECT_TRUE(rig.world.extra_draws.empty());  // the second list starts each frame empty
  EXPECT_EQ(std::get<fx::Death>(*rig.world.boss_fx.entries[0].payload).state, 2);
  EXPECT_EQ(std::get<fx::Death>(*rig.world.boss_fx.entries[1].payload).state, 2);
}

}  // namespace
}  // namespace tovel::effect::boss

namespace tovel::effect::boss {
namespace {

std::vector<std::uint32_t> flight_request(std::uint8_t kind) {
  std::vector<std::uint32_t> words{kind, 1};
  for (const float x : {0.0f, 10.0f, 20.0f, 30.0f})
    for (const std::uint32_t w : {bits(x), 0u, 0u, ps2f::kOne}) words.push_back(w);
  return words;
}

// Request 11 makes a part that flies its own path (id -1): the pool steps it until the
// flight ends, sounding its launch and arrival, and frees it the frame after.
TEST(BossSteps, AFlyingPartRequestFliesItsPathAndGoesTheFrameAfterItsEnd) {
  StepRig rig;
  EffectCx cx = rig.cx();
  ASSERT_EQ(request(rig.pool, cx, rig.world.files.boss_generators, {11, flight_request(2)}), 0);
  const BossFx& e = rig.pool.entries[0];
  ASSERT_EQ(e.kind(), fx_kind::kPart);
  EXPECT_EQ(e.object_id(), std::uint32_t(-1));
  EXPECT_EQ(std::get<fx::Part>(*e.payload).body.node, std::int32_t(0x80000000u));
  int ended = 0;
  for (int f = 1; f <= 120 && ended == 0; ++f) {
    rig.frame();
    if (e.alive == 0) ended = f;
  }
  EXPECT_EQ(ended, 77 + 20);  // as long as the part's own flight
  std::set<std::uint32_t> sounds;
  for (const HostRequest& r : rig.host.requests)
    if (r.tag() == tag::kSoundAtWith) sounds.insert(r.words[5]);
  EXPECT_EQ(sounds, (std::set<std::uint32_t>{57, 35}));
  rig.frame();
  EXPECT_EQ(e.kind(), fx_kind::kFree);
  // The fixture's burst clip ended as it showed, so nothing was handed on.
  EXPECT_EQ(std::ranges::count_if(rig.pool.entries, [](const BossFx& x) { return x.payload.has_value(); }), 0);
}

// A part whose flight ends while its clip still plays hands the clip to a model entry at
// the flight's end, drawn at the size the part drew it.
TEST(BossSteps, APartEndingMidClipHandsTheClipOn) {
  StepRig rig;
  EffectCx cx = rig.cx();
  ASSERT_EQ(request(rig.pool, cx, rig.world.files.boss_generators, {11, flight_request(2)}), 0);
  for (int f = 1; f < 77 + 20; ++f) rig.frame();
  ASSERT_EQ(rig.pool.entries[0].alive, 1);
  auto& part = std::get<fx::Part>(*rig.pool.entries[0].payload).body;
  part.shape = part_shape::Anim{posed_object(rig.world.files, "particle", "ANM_x603")};  // a looping clip
  rig.frame();
  EXPECT_EQ(rig.pool.entries[0].alive, 0);
  ASSERT_EQ(rig.pool.entries[1].kind(), fx_kind::kModel);
  const auto& m = std::get<fx::Model>(*rig.pool.entries[1].payload);
  EXPECT_TRUE(m.pose.has_value());
  EXPECT_EQ(m.position, part.motion->position);
  EXPECT_EQ(ps2f::mul(bits(5.0f), m.scale), bits(4.0f));
}

}  // namespace
}  // namespace tovel::effect::boss
