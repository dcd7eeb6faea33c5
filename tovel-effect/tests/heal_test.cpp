// Heals: the flash's two textures, the cure's generators by tick and its early end, the
// column's slots, stretch and fade, and the bursts the variant counts.
#include "tovel/effect/heal.h"

#include <gtest/gtest.h>

#include "mark_host.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// The heals here stand on character 5. Its x of 100 returns in the sound request, its position in
// the cures' anchor and its height of 40 as an offset of 20, so a change here moves those
// expectations.
struct HealRig : test::MarkRig {
  HealRig() {
    host.position[5] = point(100, 200, 0);
    host.height[5] = bits(40);
  }
};

TEST(Heal, TheFlashTakesItsTexturesOrItsOwnPair) {
  struct Case {
    const char* name;
    // -1 selects the built-in textures 101 and 118, while other numbers pass through unchanged.
    std::int32_t t1, t2;
    std::int16_t first, second;
  } kCases[] = {{"the flash's own pair", -1, -1, 101, 118}, {"the game's other pair", 103, 121, 103, 121}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HealRig rig;
    EffectCx cx = rig.cx();
    ASSERT_EQ(heal::start(rig.world.elements, cx, point(1, 2, 3), c.t1, c.t2), (StartResult{true, 0}));
    ASSERT_EQ(rig.world.particles.live.size(), 1u);
    EXPECT_EQ(rig.world.particles.live[0].texture_override, c.first);
    EXPECT_EQ(rig.world.particles.live[0].position, point(1, 2, 3));
    // The second generator waits for the sixth frame, when the flash's ticks reach its life.
    std::vector<std::size_t> counts;
    for (int f = 0; f < 8; ++f) {
      rig.frame();
      counts.push_back(rig.world.particles.live.size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(rig.world.particles.live[1].texture_override, c.second);
    EXPECT_EQ(rig.world.particles.live[1].position, point(1, 2, 3));
    EXPECT_EQ(rig.world.elements.at(0).live, 0);
  }
}

// The column takes the first free slot and its bursts the next. With one slot free the column is
// already in the pool when the bursts fail, so its element stays there although the start reports
// failure, with no generator and no sound.
TEST(Heal, TheColumnNeedsTwoSlotsForItsBursts) {
  struct Case {
    const char* name;
    std::size_t free;
    // Success returns the bursts' slot, 3, not the column's, 2. Failure returns the pool's size,
    // 4.
    StartResult result;
    bool column;
    std::size_t generators, requests;
  } kCases[] = {{"a full pool", 0, {false, 4}, false, 0, 0},
                {"one free slot", 1, {false, 4}, true, 0, 0},
                {"two free slots", 2, {true, 3}, true, 1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HealRig rig;
    EffectCx cx = rig.cx();
    Elements pool = Elements::world_pool(4);
    for (std::size_t k = 0; k < 4 - c.free; ++k) pool.slots[k].live = 1;
    EXPECT_EQ(heal::start_3(pool, cx, 5, 3), c.result);
    const std::size_t first = 4 - c.free;
    // The free test has to come first: with a full pool, first is 4, one past the last slot.
    EXPECT_EQ(c.column, c.free > 0 && pool.slots[first].effect_id == heal::kColumn);
    EXPECT_EQ(rig.world.particles.live.size(), c.generators);
    EXPECT_EQ(rig.world.requests.size(), c.requests);
    if (c.requests == 1) {
      const HostRequest& r = rig.world.requests[0];
      EXPECT_EQ(r.words[0], tag::kSoundAt);
      EXPECT_EQ(r.words[1], bits(100));
      EXPECT_EQ(r.words[5], heal::kSound);
      EXPECT_EQ(pool.slots[first].position_link, (EffectLink{link::kChara, 0xFFFF, 5, 0}));
      EXPECT_EQ(pool.slots[first + 1].position_link, (EffectLink{link::kChara, 0xFFFF, 5, 0}));
    }
  }
}

TEST(Heal, TheVariantsLowFourBitsCountTheBursts) {
  // The count is b less 149, cut to its low four bits and read as signed. 156 gives 7, 149 + 0x17
  // also keeps 7, and 161 gives 12, which reads as -4. Zero and the negative values, 8 to 15,
  // start no burst.
  struct Case {
    const char* name;
    std::uint32_t b;  // Effects::start_heal's byte
    std::size_t bursts;
  } kCases[] = {{"low bits 0", 149, 0},  {"low bits 8", 157, 0},  {"low bits 15", 164, 0},
                {"b = 150", 150, 1},     {"b = 156", 156, 7},     {"low bits 7 past the byte", 149 + 0x17, 7},
                {"low bits 12 read as -4", 161, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HealRig rig;
    const StartResult r = rig.world.start_heal(rig.host, 5, c.b);
    ASSERT_TRUE(r.started);
    ASSERT_EQ(rig.world.particles.live.size(), 1u);  // the column's own generator
    std::vector<std::size_t> at;
    // Forty frames outlast both elements: a seventh burst is due by frame 25 and the column ends
    // after 30.
    for (int f = 0; f < 40; ++f) {
      rig.frame();
      // live[0] is the column's generator and stays in the list, so taking one off leaves the
      // bursts.
      at.push_back(rig.world.particles.live.size() - 1);
    }
    EXPECT_EQ(at.back(), c.bursts);
    // One every fourth frame from the first, each following the character.
    for (std::size_t k = 0; k < c.bursts; ++k) EXPECT_EQ(at[4 * k], k + 1);
    for (std::size_t k = 1; k <= c.bursts; ++k)
      EXPECT_EQ(rig.world.particles.live[k].position_link, (EffectLink{link::kChara, 0xFFFF, 5, 0}));
    // The burst element is gone once its count is spent, the column after its 30 frames.
    EXPECT_EQ(rig.world.elements.at(r.slot).live, 0);
    // The pool was empty at the start, so the column sits in the slot just below its bursts.
    EXPECT_EQ(rig.world.elements.at(r.slot - 1).live, 0);
  }
}

TEST(Heal, TheColumnStretchesWidensAndFades) {
  // Height grows from 1 to 2.3 over 20 ticks, so tick 5 gives 1 + 5 * 0.065 = 1.325, then falls to
  // 0 by tick 30. Width starts at 0.2, gains 0.1 a tick up to 1.2, and from tick 20 widens to 4,
  // so tick 25 gives 2.6. Alpha rises over the first 5 ticks and falls over the last 5, so tick 26
  // gives 0.8.
  struct Case {
    std::uint16_t t;
    float height, width, alpha;
  } kCases[] = {{0, 1.0f, 0.2f, 0.0f},        {5, 1.325f, 0.7f, 1.0f},    {6, 1.39f, 0.8f, 1.0f},
                {19, 2.235f, 1.2f, 1.0f},    {20, 2.3f, 1.2f, 1.0f},     {25, 1.15f, 2.6f, 1.0f},
                {26, 0.92f, 2.88f, 0.8f},    {30, 0.0f, 4.0f, 0.0f}};
  HealRig rig;
  EffectCx cx = rig.cx();
  Elements pool = Elements::world_pool(4);
  heal::start_3(pool, cx, 5, 1);
  Element& e = pool.at(0);
  ASSERT_EQ(e.effect_id, heal::kColumn);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    // The age is set by hand, so a row doesn't depend on the steps before it and the check after
    // the loop can go back to tick 1.
    e.age = c.t;
    EXPECT_FALSE(heal::step_column(pool, cx, 0));
    EXPECT_NEAR(test::real(e.scale.z), c.height, 1e-5f);
    EXPECT_NEAR(test::real(e.scale.x), c.width, 1e-5f);
    EXPECT_EQ(e.scale.x, e.scale.y);
    EXPECT_NEAR(test::real(e.alpha), c.alpha, 1e-6f);
  }
  // The first frame's bits, each operation the console's.
  e.age = 1;
  heal::step_column(pool, cx, 0);
  // Compared as whole words: (2.3 - 1) / 20 is worked out first and then added to 1. Another order
  // of operations could change the last bit and still pass the tolerances above.
  EXPECT_EQ(e.scale.z, ps2f::add(ps2f::kOne, ps2f::div(ps2f::sub(bits(2.3f), ps2f::kOne), bits(20))));
  EXPECT_EQ(e.alpha, ps2f::div(ps2f::kOne, bits(5)));
}

TEST(Heal, CuresLetTheirRowsGoAtFixedTicksAtHalfHeight) {
  struct Case {
    const char* name;
    int id;
    std::size_t column;
  } kCases[] = {{"cure -1", 1, 0}, {"cure -2", 2, 1}, {"cure -3", 3, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HealRig rig;
    rig.world.tasks.systems.cure = {{10, 11, 12}, {20, 21, 22}, {30, 31, 32}, {40, 41, 42}};
    StartResult r;
    // The facades' numbers don't match the ids: 6, 3 and 5 start cures -1, -2 and -3.
    if (c.id == 1) r = rig.world.start_heal_6(rig.host, 5);
    if (c.id == 2) r = rig.world.start_heal_3(rig.host, 5);
    if (c.id == 3) r = rig.world.start_heal_5(rig.host, 5);
    ASSERT_TRUE(r.started);
    const Element& e = rig.world.elements.at(r.slot);
    EXPECT_EQ(e.effect_id, negative_id(c.id));
    EXPECT_EQ(e.life, 120);
    EXPECT_EQ(e.anchor, point(100, 200, 0));
    ASSERT_EQ(rig.world.particles.live.size(), 1u);
    EXPECT_EQ(rig.world.particles.live[0].position_offset.z, bits(140));
    std::vector<std::size_t> counts;
    for (int f = 0; f < 60; ++f) {
      rig.frame();
      counts.push_back(rig.world.particles.live.size());
    }
    // counts[f] is taken after frame f + 1. The start's own generator is joined by two on frame
    // 13, one on frame 31 and one on frame 56, which makes five. The 60 frames stay well inside
    // the life of 120.
    EXPECT_EQ(counts[11], 1u);
    EXPECT_EQ(counts[12], 3u);
    EXPECT_EQ(counts[29], 3u);
    EXPECT_EQ(counts[30], 4u);
    EXPECT_EQ(counts[54], 4u);
    EXPECT_EQ(counts[55], 5u);
    // live[0] is left out because the start gave it an offset of 140. The later four sit at 20,
    // half the character's height.
    for (std::size_t k = 1; k < 5; ++k) {
      EXPECT_EQ(rig.world.particles.live[k].position_link.id, 5);
      EXPECT_EQ(rig.world.particles.live[k].position_offset.z, bits(20));
    }
  }
}

TEST(Heal, ACureWhoseCharacterLeavesStartsNoCureRow) {
  HealRig rig;
  const StartResult r = rig.world.start_heal_6(rig.host, 5);
  for (int f = 0; f < 5; ++f) rig.frame();
  rig.host.present[5] = false;
  rig.frame();
  rig.frame();
  EXPECT_EQ(rig.world.elements.at(r.slot).live, 0);
  // This makes 27 frames in all, well past the thirteenth, on which a cure with its character
  // present adds two generators. Only the start's own is left.
  for (int f = 0; f < 20; ++f) rig.frame();
  EXPECT_EQ(rig.world.particles.live.size(), 1u);
}

TEST(Heal, OnlyTheThreeCureIdsReachTheCuresStep) {
  for (int n = 1; n <= 26; ++n) {
    SCOPED_TRACE(n);
    const StepRow* row = step_row(step_table(), negative_id(n));
    ASSERT_NE(row, nullptr);
    // Comparing the two truths checks both ways: ids -1 to -3 must have cure_late and -4 to -26
    // must not.
    EXPECT_EQ(row->after == heal::cure_late, n <= 3);
  }
  EXPECT_EQ(step_row(step_table(), heal::kFlash)->after, heal::flash_late);
  EXPECT_EQ(step_row(step_table(), heal::kBursts)->after, heal::burst_late);
  // The column's function is in the row's kind field, unlike the flash's and the bursts', which
  // are in after.
  EXPECT_EQ(step_row(step_table(), heal::kColumn)->kind, heal::step_column);
}

}  // namespace
}  // namespace tovel::effect
