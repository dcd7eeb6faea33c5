/*
 * Checks how a finished meal turns food into growth, stats, mood and, once growth is high enough,
 * a new form. Fed builds a creature for a slot and stage, and its feed calls finish_meal directly,
 * so no clip or frame count is involved. The tables behind it, food_row, slot_row, meal_growth and
 * meal_mood, are also tested on their own. The last test compares the save block byte by byte to
 * show that a meal writes nowhere but its own record and one form counter.
 */
#include "tovel/world/moggle/feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "body_fixture.h"
#include "hit_fakes.h"
#include "moggle/moggle_fixture.h"
#include "tovel/data/lcg64.h"
#include "tovel/data/savedata.h"

namespace tovel::moggle {
namespace {

using testing::clip_prop;
using testing::point;

using Stats = std::array<std::int16_t, 5>;

// A form file "{name}.qrs" whose "CMP_trall" is one drawn node, with the clip named.
std::vector<std::uint8_t> form_bytes(std::string_view name, std::string_view clip) {
  // The objects are named first because the chunks and the clip below refer to them by the index
  // that object returns.
  test::QrsBuilder q{std::string(name)};
  q.object("_");
  const std::int32_t anim = q.object(clip);
  const std::int32_t body = q.object("CMP_trall");
  const std::int32_t hip = q.object("OBJ_t0 hip");
  test::object_chunk(q, hip, 0, test::square_model(q, "MSH_hip"));
  test::clump_chunk(q, body, {hip});
  test::AnimBuilder a(anim, 10);
  a.frame(0);
  q.anim(a);
  return q.build();
}

struct Fed {
  world::testing::RecordingHitSet hits;
  SaveData save = SaveData::zeroed();
  Moggle m;
  Lcg64 random{99};
  explicit Fed(std::int32_t slot = 1, std::uint16_t stage = 0) {
    // Written before make runs, so that the creature starts from this stage in its slot's record.
    save.set_u16(saved_offset(slot), stage);
    MoggleInputs in;
    in.table = testing::sample_table();
    in.save = &save;
    in.hits = &hits;
    in.slot = slot;
    in.row.id = 200;
    in.body = clip_prop({"ANM_cdganut0", "ANM_cdgaeat0", "ANM_cdgbnut0"});
    m = *Moggle::make(in);
  }
  void feed(std::int32_t food, std::uint16_t amount) {
    m.food = static_cast<std::int16_t>(food);
    m.amount = amount;
    finish_meal(m, save, random);
  }
};

TEST(MoggleFeed, FoodZeroAddsGrowthOnly) {
  Fed f;
  f.m.stats = {1, 2, 3, 4, 5};
  f.feed(0, 3);
  EXPECT_EQ(f.m.growth, 6);
  EXPECT_EQ(f.m.stats, (Stats{1, 2, 3, 4, 5}));
  // A difference is the ideal minus the stat, so positive means below the ideal. Slot 1's ideal
  // (10, 5, 20, 15, 5) less (1, 2, 3, 4, 5) gives this row.
  EXPECT_EQ(f.m.differences, (Stats{9, 3, 17, 11, 0}));
  EXPECT_EQ(f.m.activity, 1);  // 6 lies in slot 1's band 5..9 of a stage-0 creature
  EXPECT_EQ(f.m.sub_step, 2);
  EXPECT_EQ(read_saved(f.save, 1).growth, 6);
  // Ids outside 0..15 take the nearest row.
  EXPECT_EQ(food_row(-4), food_row(0));
  EXPECT_EQ(food_row(40), food_row(15));
}

TEST(MoggleFeed, OneMealPastTwoThresholdsGrowsByTheNewBand) {
  Fed f;
  f.m.growth = 4;
  f.feed(12, 3);  // +6 growth: 10, past t0 = 5 and t1 = 10
  EXPECT_EQ(f.m.growth, 10);
  EXPECT_EQ(f.m.activity, 2);
  struct Case {
    std::int16_t growth;
    std::uint16_t stage;
    MealGrowth want;
  };
  // A threshold starts a growth only if the stage is still below it: growth 5 does so at stage 0
  // but not at stage 1. Reaching 30 gives the change from any stage listed, even 0.
  const Case cases[] = {{4, 0, MealGrowth::none},    {5, 0, MealGrowth::stage1}, {5, 1, MealGrowth::none},
                        {10, 1, MealGrowth::stage2}, {19, 2, MealGrowth::none},  {20, 2, MealGrowth::stage3},
                        {29, 3, MealGrowth::none},   {30, 3, MealGrowth::change}, {30, 0, MealGrowth::change},
                        {-5, 0, MealGrowth::none}};
  for (const Case& c : cases) EXPECT_EQ(meal_growth(c.growth, c.stage, slot_row(1)), c.want) << c.growth;
  EXPECT_EQ(slot_row(0).thresholds, slot_row(1).thresholds);
  EXPECT_EQ(slot_row(9).ideal, (Stats{10, 15, 5, 15, 20}));
}

TEST(MoggleFeed, StatsWrapAtSixteenBits) {
  Fed f;
  f.m.stats = {32767, 0, 0, 0, 0};
  f.feed(2, 1);  // A + 4
  // 32767 + 4 = 32771, which is 65536 too high for the signed range and so reads as -32765.
  EXPECT_EQ(f.m.stats[0], -32765);
  Fed g;
  g.feed(1, 20000);  // C - 4 x 20000 wraps
  // The detour through an unsigned type states the wrap explicitly: -80000 + 2 x 65536 = 51072,
  // which as a signed value is -14464.
  EXPECT_EQ(g.m.stats[2], static_cast<std::int16_t>(static_cast<std::uint16_t>(-80000)));
  EXPECT_EQ(g.m.growth, 20000);
}

TEST(MoggleFeed, MoodFollowsTheWorstStat) {
  struct Case {
    Stats differences;
    std::uint32_t draw;
    std::uint8_t mood;
  };
  const Case cases[] = {
      {{6, -6, 0, 6, -6}, 3, 33},      // balanced
      {{8, -8, 0, 0, 0}, 1, 9},        // tie: A, below its ideal, entry 4
      {{-8, 8, 0, 0, 0}, 2, 19},       // tie: A, above its ideal, entry 9
      {{0, 0, -9, 9, 0}, 0, 3},        // C above: entry 1
      {{0, 0, 0, 0, 7}, 7, 27},        // E below, draw & 3 = 3: entry 13
      {{0, 0, 0, 0, -32768}, 0, 19},   // the widest difference still finds its stat
  };
  // Entry n, counted from 1, is mood 3 + 2 x (n - 1), so entry 4 is mood 9. Among equal distances
  // the first stat wins. The last row matters because the magnitude of -32768 does not fit in
  // sixteen signed bits, and a wrapped one would lose to the zeros.
  for (const Case& c : cases) EXPECT_EQ(meal_mood(c.differences, c.draw), c.mood);
  // Counted from 0, the balanced mood 33 is entry 15, and it needs no draw to be picked.
  EXPECT_EQ((meal_mood(Stats{}, 0) - 3) / 2, 15);
}

TEST(MoggleFeed, OnlyAnUnevenMealDrawsFromTheWorldsGenerator) {
  // Slot 1's ideal is (10, 5, 20, 15, 5) and food 0 moves only the growth.
  struct Case {
    const char* name;
    Stats stats;
    bool draws;
  } kCases[] = {
      {"balanced at the ideal", {10, 5, 20, 15, 5}, false},
      {"six off either way is still balanced", {4, 11, 14, 21, -1}, false},
      {"seven off draws", {10, 5, 20, 15, 12}, true},
      {"seven under draws", {3, 5, 20, 15, 5}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fed f;
    f.m.stats = c.stats;
    // A copy advanced by one step is compared with the whole generator afterwards, which catches
    // an extra draw as well as a missing one.
    Lcg64 stepped = f.random;
    stepped.next();
    f.feed(0, 1);
    EXPECT_EQ(f.random, c.draws ? stepped : Lcg64{99});
    EXPECT_EQ(f.m.mood == 33, !c.draws);
  }
}

TEST(MoggleFeed, SlotOneAtGrowth29ChangesByTheSevenAndTenRules) {
  // Food 1 adds (0, 4, -4, -2, -1); slot 1's ideal is (10, 5, 20, 15, 5).
  const Stats ideal_before{10, 1, 24, 17, 6};
  struct Case {
    Stats offset;
    std::uint16_t outcome;
    std::int32_t form;
  };
  // The largest distance decides: up to 7 gives outcome 1, up to 10 gives outcome 2, and beyond
  // that outcome 0. The first two rows sit exactly on their limits, with both signs.
  const Case cases[] = {{{7, -7, 0, 7, -7}, 1, 1}, {{8, 0, -10, 0, 10}, 2, 2}, {{11, 0, 0, 0, 0}, 0, 0}};
  for (const Case& c : cases) {
    Fed f;
    f.m.growth = 29;
    // Works back from the wanted differences to the stats before the meal. In the first case they
    // are (3, 8, 24, 10, 13); food 1 makes them (3, 12, 20, 8, 12), which are 7, -7, 0, 7 and -7
    // from the ideal.
    for (std::size_t i = 0; i < 5; ++i) f.m.stats[i] = static_cast<std::int16_t>(ideal_before[i] - c.offset[i]);
    f.feed(1, 1);
    EXPECT_EQ(f.m.growth, 30);
    EXPECT_EQ(f.m.differences, c.offset);
    EXPECT_EQ(f.m.outcome, c.outcome);
    EXPECT_EQ(f.m.form, c.form);
    EXPECT_EQ(f.m.state, 7);
    EXPECT_EQ(f.m.row.id, c.form);  // the table's row of the form
    EXPECT_EQ(f.m.form_flags[c.outcome], 1);
    EXPECT_EQ(f.m.seen_before, 0);
    EXPECT_EQ(f.save.u16_at(kFormCounts + 2 * static_cast<std::size_t>(c.form)), 1);
    EXPECT_EQ(read_saved(f.save, 1).form_flags[c.outcome], 1);
  }
}

TEST(MoggleFeed, ASecondChangeToTheSameOutcomeIsSeenBeforeAndCountsStop) {
  Fed f;
  f.save.set_u16(saved_offset(1) + 14, 1);  // outcome 0 reached before
  f.save.set_u16(kFormCounts, kFormCountLimit);
  f.m.growth = 40;
  // A is 90 above slot 1's ideal of 10, far beyond the limit of 10, which forces outcome 0 and
  // form 0, whose counter is the first one.
  f.m.stats = {100, 0, 0, 0, 0};
  f.feed(0, 1);
  EXPECT_EQ(f.m.outcome, 0);
  EXPECT_EQ(f.m.seen_before, 1);
  EXPECT_EQ(f.save.u16_at(kFormCounts), kFormCountLimit);
  // No file source: no form model and no form pose.
  EXPECT_FALSE(f.m.form_model);
  EXPECT_FALSE(f.m.form_pose);
}

TEST(MoggleFeed, TheFormModelLoadsWithItsClip) {
  Fed f(2);
  f.m.files = test::archive_of({{"cdogbod4.qrs", form_bytes("cdogbod4", "ANM_cdg4nut0")}});
  f.m.growth = 40;
  // Slot 2's ideal within 7: form 3 ("cdogbod4", digit 4).
  f.m.stats = {20, 10, 15, 15, 5};
  f.feed(0, 1);
  EXPECT_EQ(f.m.form, 3);
  ASSERT_TRUE(f.m.form_model);
  ASSERT_TRUE(f.m.form_pose);
  // The stage is compared with itself, so this line pins the other two parts of the key and leaves
  // the stage open.
  EXPECT_EQ(f.m.key, (AnimKey{1, f.m.key.stage, 3}));
  // A form without its clip leaves no form pose.
  Fed g(2);
  // The file is found but holds a clip of another name, so the model loads while the pose stays
  // empty.
  g.m.files = test::archive_of({{"cdogbod4.qrs", form_bytes("cdogbod4", "ANM_other")}});
  g.m.growth = 40;
  g.m.stats = {20, 10, 15, 15, 5};
  g.feed(0, 1);
  EXPECT_TRUE(g.m.form_model);
  EXPECT_FALSE(g.m.form_pose);
  EXPECT_EQ(form_file(-1), "cdogbod0");
  EXPECT_EQ(form_file(99), "cdogbod9");
}

TEST(MoggleFeed, OnlyTheRecordAndTheFormCountChangeInTheSaveBlock) {
  std::mt19937 gen(5);
  for (const std::int32_t slot : {1, 3, 4}) {
    Fed f(slot);
    // Noise instead of zeros makes a stray write visible, even one that stores 0. It is filled in
    // after the creature is built, so it does not affect the creature's starting values.
    for (std::size_t i = 0; i + 1 < SaveData::kSize; i += 2) f.save.set_u16(i, static_cast<std::uint16_t>(gen()));
    // A plain meal, then a change of form.
    for (const bool change : {false, true}) {
      // Taken anew for each round, so the second comparison does not count the bytes that the
      // first meal changed.
      const std::vector<std::uint8_t> before(f.save.bytes().begin(), f.save.bytes().end());
      f.m.growth = change ? 45 : 0;
      f.m.stage = 3;
      f.feed(3, 1);
      const std::size_t record = saved_offset(slot);
      const std::size_t count = kFormCounts + 2 * static_cast<std::size_t>(std::clamp(f.m.form, 0, 8));
      for (std::size_t i = 0; i < SaveData::kSize; ++i) {
        // The counter is a sixteen-bit value, hence two bytes, and it may differ only in the round
        // that changes the form.
        const bool named = (i >= record && i < record + kSavedSize) || (change && (i == count || i == count + 1));
        if (!named) {
          EXPECT_EQ(f.save.bytes()[i], before[i]) << "byte " << i << " slot " << slot;
        }
      }
      // The loop above skips the record's own bytes, so this checks them against the creature's
      // current state.
      EXPECT_EQ(read_saved(f.save, slot), f.m.saved());
    }
  }
}

}  // namespace
}  // namespace tovel::moggle
