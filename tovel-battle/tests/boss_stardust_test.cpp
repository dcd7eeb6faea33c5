// Ulvareth's stardust on the open field: the motes' groups, the bolts' end points, a bolt
// whose stardust has gone, the shards' landing effects and the whole show to its end.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <map>
#include <set>
#include <variant>

#include "boss_kit.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/boss/ulvareth/stardust.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using testkit::pt;
using namespace ulvareth;

// A boss fight cut down to what the stardust needs: spawn_dust puts the record in the body's pool,
// pass steps it and dust_at finds it again. ctx.rand points at the fixture's own mt, so the
// fixture has to stay where it was built for as long as ctx is used.
struct DustFight : testkit::BossFight {
  Mt19937 mt;
  DustFight() {
    ctx.rand = &mt;
    ctx.anim_lookup = [](std::string_view) { return AnimInfo{40, 0}; };
    ctx.current = testkit::kBossSlot;
  }
  // Returns the pool index, which the tests keep as their handle. The record is wrapped in a
  // SmallObject because that is what dust_at looks for in a kind-9 place.
  std::int32_t spawn_dust() {
    auto dust = std::make_unique<stardust::Stardust>(stardust::make(ctx, pt(0.0f, 0.0f), pt(0.0f, 600.0f)));
    return body.part.pool.spawn(ctx, 9, PoolBlueprint::of_type(27), SmallObject::carrying(kStardustType, std::move(dust)),
                                pt(0.0f, 0.0f), {0, 0, 0, ps2f::kOne});
  }
  void pass() {
    ctx.current = testkit::kBossSlot;
    body.part.pool.step_kind9(ctx, false, body.part, nullptr, small_object::step_pooled);
  }
  // Null once the place is dead, of another kind or holds another record, which the loops below
  // read as the stardust's end. A pass can destroy the record, so the pointer is fetched anew
  // after each one instead of being kept.
  stardust::Stardust* dust_at(std::int32_t index) {
    const PoolObject& o = std::as_const(body.part.pool).at(static_cast<std::size_t>(index));
    if (o.kind != 9 || o.alive != 1) return nullptr;
    const auto* small = dynamic_cast<const SmallObject*>(o.state.get());
    return small && small->record ? const_cast<stardust::Stardust*>(dynamic_cast<const stardust::Stardust*>(small->record.get()))
                                  : nullptr;
  }
};

std::uint32_t effect_word(const cmd::EffectStart& e) {
  std::uint32_t w = 0;
  std::memcpy(&w, e.request.data() + 8, 4);
  return w;
}

// How many motes share each delay.
std::map<std::int16_t, int> delay_groups(const stardust::Stardust& s) {
  std::map<std::int16_t, int> groups;
  for (const stardust::Mote& m : s.motes) ++groups[m.delay];
  return groups;
}

// The delay field is read twice because it is dealt out again along the way: first as make leaves
// it, five motes to a value and four at 60, then once every mote waits, four to a value.
TEST(UlvarethStardust, MotesLeaveInGroupsOfFiveAndFlyInGroupsOfFour) {
  DustFight f;
  const stardust::Stardust s = stardust::make(f.ctx, pt(0.0f, 0.0f), pt(0.0f, 600.0f));
  for (const auto& [delay, count] : delay_groups(s)) {
    EXPECT_EQ(delay % 5, 0) << delay;
    EXPECT_EQ(count, delay == 60 ? 4 : 5) << "the last group holds what is left: " << delay;
  }
  const std::int32_t at = f.spawn_dust();
  for (int i = 0; i < 400 && !f.dust_at(at)->all_waiting; ++i) f.pass();
  const stardust::Stardust& waiting = *f.dust_at(at);
  ASSERT_TRUE(waiting.all_waiting);
  for (const auto& [delay, count] : delay_groups(waiting)) {
    EXPECT_EQ(delay % 5, 0) << delay;
    EXPECT_EQ(count, 4) << delay;
  }
  for (const stardust::Mote& m : waiting.motes) EXPECT_EQ(m.state, 5);
}

TEST(UlvarethStardust, BoltsEndExactlyOnTheMoteAndTheStarAndStopFollowingALostStardust) {
  DustFight f;
  const std::int32_t at = f.spawn_dust();
  // Pool places in which a bolt was ever seen. A place used by two bolts one after the other
  // counts once, so the size is a lower bound on the bolts thrown.
  std::set<std::int32_t> bolts;
  bool lost_checked = false;
  for (int i = 0; i < 600 && f.dust_at(at) != nullptr; ++i) {
    f.pass();
    for (std::size_t k = 0; k < f.body.part.pool.size(); ++k) {
      const PoolObject& o = std::as_const(f.body.part.pool).at(k);
      const auto* small = o.kind == 9 && o.state ? dynamic_cast<const SmallObject*>(o.state.get()) : nullptr;
      if (small == nullptr || small->variant != kStardustBoltType) continue;
      const auto* bolt = dynamic_cast<const stardust::StardustBolt*>(small->record.get());
      ASSERT_NE(bolt, nullptr);
      bolts.insert(static_cast<std::int32_t>(k));
      EXPECT_EQ(bolt->points.front(), bolt->start);
      EXPECT_EQ(bolt->points.back(), bolt->end);
      // follow is nonzero while the bolt is tied to its mote, so start must match the place the
      // mote has after this same pass.
      if (bolt->follow != 0) {
        EXPECT_EQ(bolt->start, f.dust_at(at)->motes[bolt->mote].position);
      }
    }
    if (!lost_checked && bolts.size() > 3) {
      // Another object takes the stardust's place: the bolts stay where they were.
      auto copy = std::make_unique<stardust::Stardust>(*f.dust_at(at));
      PoolObject& o = f.body.part.pool.at(static_cast<std::size_t>(at));
      // Replacing the state destroys the stardust, hence the copy taken before it. The place stays
      // a live kind-9 object, so a bolt can't tell the loss from the kind alone and has to look at
      // what the object carries.
      o.state = PoolBox(SmallObject::carrying(kBlastType, std::make_unique<AnimatedBlast>()));
      std::map<std::int32_t, ps2f::Vec4> starts;
      for (const std::int32_t b : bolts) {
        const auto* small = dynamic_cast<const SmallObject*>(std::as_const(f.body.part.pool).at(static_cast<std::size_t>(b)).state.get());
        // bolts also remembers places whose bolt has ended, so each one is checked again before
        // its start is noted.
        if (small != nullptr && small->variant == kStardustBoltType) {
          starts[b] = dynamic_cast<const stardust::StardustBolt*>(small->record.get())->start;
        }
      }
      f.pass();
      for (const auto& [b, start] : starts) {
        const auto* small = dynamic_cast<const SmallObject*>(std::as_const(f.body.part.pool).at(static_cast<std::size_t>(b)).state.get());
        const auto* bolt = dynamic_cast<const stardust::StardustBolt*>(small->record.get());
        EXPECT_EQ(bolt->follow, 0);
        EXPECT_EQ(bolt->start, start);
      }
      // The copy goes back so that the show can run on to its later bolts. kind is written too,
      // because the pass may have freed the place.
      o.state = PoolBox(SmallObject::carrying(kStardustType, std::move(copy)));
      o.kind = 9;
      lost_checked = true;
    }
  }
  EXPECT_TRUE(lost_checked);
  EXPECT_GE(bolts.size(), 16u);
}

TEST(UlvarethStardust, OnlyEveryFourthShardMarksTheGroundAndTheRainEnds) {
  DustFight f;
  stardust::Burst burst = stardust::new_burst(f.ctx, pt(0.0f, 600.0f));
  EXPECT_EQ(burst.shards[0].state, stardust::kShardFalling) << "shard 0 starts at once";
  for (std::size_t i = 1; i < stardust::kShards; ++i) EXPECT_EQ(burst.shards[i].state, stardust::kShardWaiting);
  auto dust = std::make_unique<stardust::Stardust>(stardust::make(f.ctx, pt(0.0f, 0.0f), pt(0.0f, 600.0f)));
  dust->stage = stardust::kBurstStage;
  dust->burst = burst;
  const std::int32_t at = f.body.part.pool.spawn(f.ctx, 9, PoolBlueprint::of_type(27),
                                                 SmallObject::carrying(kStardustType, std::move(dust)), pt(0.0f, 0.0f),
                                                 {0, 0, 0, ps2f::kOne});
  // Drops whatever spawning queued, so the count holds the rain's commands alone.
  f.ctx.commands.clear();
  std::size_t marks = 0, landings_of_fourths = 0, landings = 0;
  std::uint32_t frames = 0;
  for (; frames < 1000 && f.dust_at(at) != nullptr; ++frames) {
    std::array<bool, stardust::kShards> before{};
    const stardust::Burst& b = *f.dust_at(at)->burst;
    // A landing is the change of trail[0].done from false to true within one pass, so the flags
    // are noted before it; a shard already down is then not counted again.
    for (std::size_t i = 0; i < stardust::kShards; ++i) before[i] = b.shards[i].trail[0].done;
    f.pass();
    if (const stardust::Stardust* s = f.dust_at(at); s != nullptr && s->burst) {
      for (std::size_t i = 0; i < stardust::kShards; ++i) {
        const stardust::Shard& sh = s->burst->shards[i];
        if (!before[i] && sh.trail[0].done) {
          ++landings;
          landings_of_fourths += i % 4 == 0 ? 1 : 0;
        }
      }
    }
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* e = std::get_if<cmd::EffectStart>(&c); e != nullptr && effect_word(*e) == 1) ++marks;
    }
    f.ctx.commands.clear();
  }
  // Shards outside the fourths landed too, so equal counts below mean that those left no mark.
  EXPECT_GT(landings, landings_of_fourths);
  EXPECT_GT(landings_of_fourths, 0u);
  EXPECT_EQ(marks, landings_of_fourths);
  EXPECT_GE(frames, 120u) << "the rain lasts at least 120 frames";
  EXPECT_LT(frames, 1000u) << "and ends";
}

TEST(UlvarethStardust, TheWholeShowGathersFlashesFallsBurstsAndEnds) {
  DustFight f;
  f.body.part.view.camera_state = 1;
  const std::int32_t at = f.spawn_dust();
  std::set<std::uint32_t> stages;
  std::uint32_t frames = 0;
  for (; frames < 2000; ++frames) {
    const stardust::Stardust* s = f.dust_at(at);
    if (s == nullptr) break;
    stages.insert(s->stage);
    f.pass();
  }
  EXPECT_EQ(stages, (std::set<std::uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_LT(frames, 2000u);
  std::size_t left = 0;
  for (std::size_t k = 0; k < f.body.part.pool.size(); ++k) {
    const PoolObject& o = std::as_const(f.body.part.pool).at(k);
    // dust_at shows only that the stardust itself is gone; this counts whatever else of kind 9 is
    // still alive.
    left += o.kind == 9 && o.alive == 1 ? 1 : 0;
  }
  EXPECT_EQ(left, 0u) << "every bolt faded before the rain ended";
}

// The falling star turns the fight's camera, so it needs the boss's context and must be
// the only one holding it.
TEST(UlvarethStardustDeathTest, TheFallStopsWithoutTheBossContextOrWhileItIsHeld) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum class Hold { none, reading, writing };
  struct Case {
    const char* name;
    Hold hold;
    const char* message;
  } kCases[] = {
      {"no context", Hold::none, "a boss's context"},
      {"the context read elsewhere", Hold::reading, "already borrowed"},
      {"the context written elsewhere", Hold::writing, "already borrowed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The child process builds its own fight and steps it up to the fall, so the next pass is the
    // one that needs the camera. If the stardust ends early, abort dies without c.message and the
    // case fails instead of passing for the wrong death.
    EXPECT_DEATH(
        {
          DustFight f;
          const std::int32_t at = f.spawn_dust();
          for (int n = 0; n < 2000 && f.dust_at(at) != nullptr && f.dust_at(at)->stage != stardust::kFall; ++n) f.pass();
          if (f.dust_at(at) == nullptr) std::abort();
          if (c.hold == Hold::reading) {
            // The borrow is held in a named local so that it lasts through the pass; a temporary
            // would end with its own statement.
            const auto read = f.camera.borrow();
            f.pass();
          } else if (c.hold == Hold::writing) {
            const auto written = f.camera.borrow_mut();
            f.pass();
          } else {
            f.ctx.settings.context = nullptr;
            f.pass();
          }
        },
        c.message);
  }
}

}  // namespace
}  // namespace tovel::battle
