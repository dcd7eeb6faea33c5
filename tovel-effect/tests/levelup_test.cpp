// The level-up sign and the pg mark: the sign's start, its generators by tick and its
// sound, its early end when its character leaves or changes state, its hidden first 50
// frames and its damped bob, and the pg mark's generators at frames 12 and 30.
#include "tovel/effect/levelup.h"

#include <gtest/gtest.h>

#include "mark_files.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/pg.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// Character 3 stands at y 500 with a height of 70, and the expected numbers below follow from
// that: the sign's offset of 90, the sound's y of 500 and the pg generators' offset of 35.
struct SignRig : test::MarkWorldRig {
  SignRig() {
    host.position[3] = point(0, 500, 0);
    host.height[3] = bits(70);
    host.set_view(test::forward_view());
  }
  StartResult start() {
    const std::vector<std::uint32_t> args{3};
    return world.start_levelup(host, args);
  }
  // Matches both the tag and the sound number in word 5, so other requests in the host's list,
  // other sounds included, leave the count alone.
  std::size_t sounds() const {
    std::size_t n = 0;
    for (const HostRequest& r : host.requests) n += r.tag() == tag::kSoundAt && r.words[5] == levelup::kSound;
    return n;
  }
  // The reference leads into the element's own slot. If the drawable there holds something other
  // than a sprite, std::get throws and the test fails.
  const EffectSprite& sprite(std::size_t slot) { return std::get<SpriteDrawable>(world.elements.at(slot).drawable).sprite; }
};

TEST(LevelUp, TheSignStartsHiddenWithItsHeightAndLayer) {
  SignRig rig;
  const StartResult r = rig.start();
  ASSERT_EQ(r, (StartResult{true, 0}));
  const Element& e = rig.world.elements.at(0);
  EXPECT_EQ(e.effect_id, levelup::kSign);
  EXPECT_EQ(e.life, 80);
  EXPECT_EQ(e.anchor, point(0, 500, 0));
  EXPECT_EQ(e.offset.z, bits(90));
  EXPECT_EQ(e.work[2], bits(10));
  EXPECT_EQ(e.own_priority_flag, 1);
  EXPECT_EQ(e.own_priority, 60);
  EXPECT_EQ(rig.sprite(0).test_word & 0x10000u, 0u);
  // With both of its two slots live the pool has no room, and the refused start gives 2 as its
  // slot, one past the last index.
  Elements full = Elements::world_pool(2);
  full.slots[0].live = full.slots[1].live = 1;
  EffectCx cx = rig.cx();
  EXPECT_EQ(levelup::start(full, cx, 3), (StartResult{false, 2}));
}

TEST(LevelUp, GeneratorsRiseByTickAndTheSoundComesWithTheSign) {
  SignRig rig;
  rig.start();
  std::vector<std::size_t> generators;
  std::vector<std::uint32_t> scale;
  for (int f = 0; f < 80; ++f) {
    rig.frame();
    generators.push_back(rig.world.particles.live.size());
    scale.push_back(rig.sprite(0).scale_x);
  }
  // Entry f is read after frame f, counted from zero, and the pairs bracket each rise: one
  // generator at 14 and two at 15. At 40 two start together, taking the count from 3 to 5.
  const std::pair<int, std::size_t> kAt[] = {{0, 1}, {14, 1}, {15, 2}, {24, 2}, {25, 3}, {39, 3}, {40, 5}, {79, 5}};
  for (const auto& [f, n] : kAt) EXPECT_EQ(generators[std::size_t(f)], n) << "frame " << f;
  const auto& live = rig.world.particles.live;
  // The three generators started by frame 25 hang at the sign's offset of 90, while the pair from
  // frame 40 has no height offset.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(live[k].position_offset.z, bits(90));
  for (std::size_t k = 3; k < 5; ++k) EXPECT_EQ(live[k].position_offset.z, 0u);
  for (const auto& g : live) EXPECT_EQ(g.position_link, (EffectLink{link::kChara, 0xFFFF, 3, 0}));
  EXPECT_EQ(rig.sounds(), 1u);
  EXPECT_EQ(rig.host.requests[0].words[1], 0u);
  EXPECT_EQ(rig.host.requests[0].words[2], bits(500));
  // Hidden for 50 frames, then three across.
  EXPECT_EQ(scale[49], 0u);
  EXPECT_EQ(scale[50], bits(3));
}

TEST(LevelUp, ASignWhoseCharacterLeavesDiesBeforeItShows) {
  struct Case {
    const char* name;
    bool present;
    std::uint32_t state;
    bool lives;
  } kCases[] = {{"gone", false, 0, false}, {"state 2", true, 2, false}, {"state 5", true, 5, true},
                {"state 0", true, 0, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SignRig rig;
    rig.start();
    for (int f = 0; f < 5; ++f) rig.frame();
    rig.host.present[3] = c.present;
    rig.host.state[3] = c.state;
    // 5 and 60 frames make 65, past the last generators at 40 and the sign's showing at 50 but
    // short of its life of 80. A sign found dead here was therefore ended by its character and did
    // not run out.
    for (int f = 0; f < 60; ++f) rig.frame();
    EXPECT_EQ(rig.world.elements.at(0).live != 0, c.lives);
    EXPECT_EQ(rig.sounds(), c.lives ? 1u : 0u);
    // The generator from frame 0 is still counted after the sign has died, hence 1 and not 0.
    EXPECT_EQ(rig.world.particles.live.size(), c.lives ? 5u : 1u);
  }
}

TEST(LevelUp, TheBobIsCutBySevenTenthsEachHalfSwingUntilItStops) {
  SignRig rig;
  rig.start();
  EffectCx cx = rig.cx();
  Element& e = rig.world.elements.at(0);
  std::vector<std::uint32_t> swings{e.work[2]};
  std::uint32_t last_z = 0;
  bool still = false;
  // The age is set by hand and the step called directly, starting at 50 because the sign is hidden
  // before that.
  for (int f = 50; f < 80; ++f) {
    e.age = std::uint16_t(f);
    levelup::step(rig.world.elements, cx, 0);
    if (e.work[2] != swings.back()) swings.push_back(e.work[2]);
    // Overwritten on every pass, so the value checked at the end speaks for the last frame: no
    // swing left and the same height as the frame before.
    still = f > 50 && e.work[2] == 0 && e.position.z == last_z;
    last_z = e.position.z;
  }
  // 10 times 0.7 again and again, each product the console's, until below 0.5 it is 0.
  std::vector<std::uint32_t> want{bits(10)};
  while (!ps2f::lt(want.back(), bits(0.5f))) want.push_back(ps2f::mul(want.back(), 0x3F333333u));
  // The loop stops on the first product below 0.5, about 0.40 after 0.58, and the sign is expected
  // to hold 0 in its place. From 10 down to that 0 there are ten values.
  want.back() = 0;
  EXPECT_EQ(swings, want);
  EXPECT_EQ(swings.size(), 10u);
  EXPECT_TRUE(still);
}

TEST(Pg, ItsGeneratorsStartAtFrames12And30AtHalfHeight) {
  struct Case {
    const char* name;
    bool chara;
    std::size_t at12, at30;
  } kCases[] = {{"on a character", true, 2, 3}, {"on a target that is not one", false, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SignRig rig;
    const StartResult r = rig.world.start_pg(rig.host, 3);
    // Clearing the mark after the start makes the target count as something other than a
    // character, and then neither frame starts a generator.
    if (!c.chara) rig.world.elements.at(r.slot).marked = 0;
    std::vector<std::size_t> counts;
    for (int f = 0; f < 40; ++f) {
      rig.frame();
      counts.push_back(rig.world.particles.live.size());
    }
    EXPECT_EQ(counts[11], 0u);
    EXPECT_EQ(counts[12], c.at12);
    EXPECT_EQ(counts[29], c.at12);
    EXPECT_EQ(counts[30], c.at30);
    for (const auto& g : rig.world.particles.live) {
      EXPECT_EQ(g.position_link, (EffectLink{link::kChara, 0xFFFF, 3, 0}));
      EXPECT_EQ(g.position_offset.z, bits(35));
    }
    EXPECT_EQ(step_row(step_table(), pg::kMark)->after, pg::late_step);
  }
}

}  // namespace
}  // namespace tovel::effect
