/*
 * Exercises the small lookups and steps that boss fights share: random skill picks, model point
 * queries, the combat group's list of three, fade ramps, record clones and the motion step that
 * fades. The lookups answer a missing entry with a fixed value, which the tests pin together with
 * the number of draws or queries made. The fade tests build on each other, as step_motion_faded
 * runs the ramps in one act and a plain fade in another. Float fields hold bit patterns, so f32
 * values are compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/boss_kit.h"
#include "tovel/battle/boss/helpers.h"
#include "tovel/battle/boss/lookups.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::pt;

TEST(BossLookups, ASkillComesFromTheLowTwoBitsOfOneDraw) {
  // The index is the draw's low two bits: 0xFFFFFFFE gives 2 and so 159, with no trouble from the
  // sign. A draw of 3 lands past the three joint spells and gives 0.
  struct Case {
    const char* name;
    boss::SkillPick kind;
    std::uint32_t draw;
    std::int32_t want;
  } kCases[] = {
      {"the first lone skill", boss::SkillPick::duskel_skills, 0x12345670u, 157},
      {"the fourth lone skill", boss::SkillPick::duskel_skills, 0x00000007u, 160},
      {"a draw with its sign set", boss::SkillPick::duskel_skills, 0xFFFFFFFEu, 159},
      {"the second joint spell", boss::SkillPick::duskel_tornade_skills, 0x80000001u, 62},
      {"past the shorter list", boss::SkillPick::duskel_tornade_skills, 0x00000003u, 0},
  };
  Combat combat;
  combat.duskel_skills = {157, 158, 159, 160};
  combat.duskel_tornade_skills = {61, 62, -1};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testkit::BossFight f;
    f.ctx.combat = &combat;
    testkit::SteadyRand rand(c.draw);
    f.ctx.rand = &rand;
    EXPECT_EQ(boss::pick_from_table(f.ctx, c.kind), c.want);
    // The draw count matters because the generator is shared by the fight, and an extra or missing
    // draw would shift every later random choice.
    EXPECT_EQ(rand.draws, 1u);
  }
  // An empty list still takes its draw.
  testkit::BossFight f;
  const Combat empty;
  f.ctx.combat = &empty;
  EXPECT_EQ(boss::pick_from_table(f.ctx, boss::SkillPick::duskel_tornade_skills), 0);
  EXPECT_EQ(f.rand.draws, 1u);
}

TEST(BossLookups, TwoModelPointsAreAskedInOrderAndAMissingOneIsAllZero) {
  std::vector<std::string> asked;
  const boss::PointQuery query = [&](Slot slot, std::string_view name) -> std::optional<ps2f::Vec4> {
    // Each query is logged with its slot, so the test sees the order and also that a missing point
    // is asked for once and not retried.
    asked.push_back(std::string(name) + "@" + std::to_string(slot));
    if (name == "OBJ_dummy_r_eye") return pt(1, 2, 3);
    return std::nullopt;
  };
  const auto points = boss::lookup_pair(query, {"OBJ_dummy_r_eye", 3}, {"OBJ_dummy_l_eye", 3});
  EXPECT_EQ(points[0], pt(1, 2, 3));
  EXPECT_EQ(points[1], ps2f::Vec4{});
  EXPECT_EQ(asked, (std::vector<std::string>{"OBJ_dummy_r_eye@3", "OBJ_dummy_l_eye@3"}));
  // A world without the query answers nothing for either.
  const auto none = boss::lookup_pair({}, {"OBJ_dummy_r_eye", 3}, {"OBJ_dummy_l_eye", 3});
  EXPECT_EQ(none[0], ps2f::Vec4{});
  EXPECT_EQ(none[1], ps2f::Vec4{});
}

TEST(BossLookups, AnEntryPastTheThirdIsKindFour) {
  std::array<Entry16, 3> list{};
  // Every byte of an entry is 0x10 plus its index, so a copy that mixes two entries or stops early
  // cannot compare equal.
  for (std::size_t i = 0; i < 3; ++i) list[i].fill(static_cast<std::uint8_t>(0x10 + i));
  const auto kind_of = [](const Entry16& e) {
    std::int32_t k = 0;
    // The kind is the entry's first four bytes, read with memcpy because a byte array need not be
    // aligned for an integer.
    std::memcpy(&k, e.data(), sizeof k);
    return k;
  };
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(combat_triple(list, i), list[i]);
  for (std::uint32_t i : {3u, 4u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(i);
    const Entry16 none = combat_triple(list, i);
    EXPECT_EQ(kind_of(none), kNoTripleKind);
    EXPECT_TRUE(std::all_of(none.begin() + 4, none.end(), [](std::uint8_t b) { return b == 0; }));
    // An index past the third is answered even here, where the list itself cannot be read. An
    // index inside the list gives the error below instead.
    const auto from_volume = combat_triple(0, i);
    ASSERT_TRUE(from_volume.has_value());
    EXPECT_EQ(*from_volume, none);
  }
  // The volume's own list is not in its combat group yet.
  const auto missing = combat_triple(2, 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "the combat group's list of three is not ported yet");
}

TEST(BossHelpers, FadeRampsMoveOnceTheirCounterReachesItsThresholdAndStayInZeroToOne) {
  FadeRecord r;
  // The first climbs at once and is held at 1.0; the second waits three frames, then
  // falls by a quarter and is held at 0.
  r.ramps[0] = {f32(0.5f), f32(0.8f), f32(0.375f), 0, f32(1.0f), 0};
  // The counter rises before it is compared, so with a threshold of 3 the value holds at 0.75 in
  // frames one and two and first falls in frame three, to 0.5.
  r.ramps[1] = {f32(0.75f), f32(0.8f), f32(-0.25f), f32(3.0f), f32(1.0f), 0};
  struct Frame {
    float first, second, counter;
    bool gone;
  } kFrames[] = {
      {0.875f, 0.75f, 1.0f, false}, {1.0f, 0.75f, 2.0f, false}, {1.0f, 0.5f, 3.0f, false},
      {1.0f, 0.25f, 4.0f, false},   {1.0f, 0.0f, 5.0f, true},   {1.0f, 0.0f, 6.0f, true},
  };
  int n = 0;
  for (const Frame& want : kFrames) {
    SCOPED_TRACE(++n);
    // The result follows the second ramp alone: it turns true in frame five, when that ramp
    // reaches 0, although the first still stands at 1.0.
    EXPECT_EQ(fade_ramps(r), want.gone);
    EXPECT_EQ(r.ramps[0].value, f32(want.first));
    EXPECT_EQ(r.ramps[1].value, f32(want.second));
    EXPECT_EQ(r.ramps[1].counter, f32(want.counter));
    EXPECT_EQ(r.ramps[1].spare, f32(0.8f));
  }
  // A step that overshoots below zero lands on +0, not on a negative value.
  FadeRecord under;
  under.ramps[1] = {f32(0.25f), 0, f32(-0.5f), 0, f32(1.0f), 0};
  EXPECT_TRUE(fade_ramps(under));
  // This compares bits, so a negative zero would fail although it equals 0 as a float.
  EXPECT_EQ(under.ramps[1].value, 0u);
}

TEST(BossHelpers, ACloneOfFourListsOwnsEachListAtItsLength) {
  ListedRecord r;
  r.head.fill(7);
  for (std::size_t i = 0; i < 4; ++i) {
    // Reserving 64 makes each source list roomier than its content, so a clone that kept the
    // capacity would be caught. The emptied third list must come out with no room at all.
    r.lists[i].reserve(64);
    for (std::size_t k = 0; k < i + 1; ++k) r.lists[i].push_back(Entry16{static_cast<std::uint8_t>(i * 10 + k)});
  }
  r.lists[2].clear();
  ListedRecord copy = clone_four_lists(r);
  EXPECT_EQ(copy, r);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(copy.lists[i].capacity(), copy.lists[i].size());
  }
  copy.lists[0][0][0] = 99;
  EXPECT_EQ(r.lists[0][0][0], 0);
}

// Act 21 runs the ramps and ends when they are spent, act 23 lowers the record's fade by its rate,
// and other acts set the body's fade to 1.0. A hidden body takes no step, so its frame stays at
// 256.
TEST(BossBody, TheFadedMotionStepFollowsTheBodysAct) {
  struct Case {
    const char* name;
    std::int16_t act;
    std::uint8_t shown;
    std::uint32_t fade, rate;
    // After the step.
    std::uint32_t frame, body_fade;
    std::uint8_t ended;
  } kCases[] = {
      {"a burst whose ramps have run out ends", 21, 1, 0, 0, 512, f32(1.0f), 1},
      {"a thinning clip loses its rate", 23, 1, f32(0.75f), f32(0.25f), 512, f32(0.5f), 0},
      {"a thinning clip stops at nothing", 23, 1, f32(0.25f), f32(0.5f), 512, 0, 0},
      {"another act steps as every body", 19, 1, f32(0.75f), f32(0.25f), 512, f32(1.0f), 0},
      {"a hidden body stands still", 23, 0, f32(0.75f), f32(0.25f), 256, f32(1.0f), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Boss b;
    b.part.act = c.act;
    b.part.shown = c.shown;
    b.part.motion.name = "ANM_ex31exp1";
    b.part.motion.length = 10;
    b.part.motion.frame = 256;
    FadeRecord r;
    // One step takes this ramp from 0.25 to the floor of 0, so act 21 ends at once although the
    // clip of length 10 is far from its end.
    r.ramps[1] = {f32(0.25f), 0, f32(-0.5f), 0, f32(1.0f), 0};
    r.fade = c.fade;
    r.fade_rate = c.rate;
    b.step_motion_faded(r);
    EXPECT_EQ(b.part.motion.frame, c.frame);
    EXPECT_EQ(b.part.fade, c.body_fade);
    EXPECT_EQ(b.part.fade_base, c.body_fade);
    EXPECT_EQ(b.part.motion_ended, c.ended);
    if (c.act == 23 && c.shown != 0) {
      EXPECT_EQ(r.fade, c.body_fade);
    }
    // Outside act 21 the ramps must not move, or a burst entered later would start partly faded.
    if (c.act != 21) {
      EXPECT_EQ(r.ramps[1].value, f32(0.25f));
    }
  }
  // A burst whose ramps still show it has not ended, even on its clip's last frame.
  Boss b;
  b.part.act = 21;
  b.part.motion.name = "ANM_ex31exp1";
  b.part.motion.length = 2;
  b.part.motion.frame = 256;
  FadeRecord r;
  // The threshold of 5 keeps this ramp at 1.0 for now. The frame goes from 256 to 512, the end of
  // a clip of length 2, and the act still has not ended.
  r.ramps[1] = {f32(1.0f), 0, f32(-0.5f), f32(5.0f), f32(1.0f), 0};
  b.step_motion_faded(r);
  EXPECT_EQ(b.part.motion_ended, 0);
}

}  // namespace
}  // namespace tovel::battle
