/*
 * Drives the boss's object pool through spawns, ageing, kind steps, sweeps and copies, and checks
 * which entries live, what state they own and which commands they announce. An object dies in two
 * stages: its alive byte goes to 0, and a later sweep frees the entry for a new spawn.
 * CountedPoolState counts its living instances, so a state that is leaked or dropped twice shows
 * up as a wrong total. The copy tests hold the pool to value behaviour although copies share their
 * entries until a write. The count and the two g_pool switches are shared by the tests, so a test
 * sets them before relying on them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/boss_kit.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/data/lcg64.h"

namespace tovel::battle {
namespace {

using testkit::BossFight;
using testkit::f32;
using testkit::pt;

// A state that counts how many of its kind are alive, so a dropped or leaked one shows.
struct CountedPoolState final : PoolState {
  // One count for the whole program. Tests that check it set it to 0 before they build a pool;
  // doing so while states are alive would drive it negative later.
  static inline int live = 0;
  std::uint32_t tag = 0;
  explicit CountedPoolState(std::uint32_t t = 0) : tag(t) { ++live; }
  // Written out because the implicit copy would not count itself while the destructor still counts
  // down, and the total would drift with each clone.
  CountedPoolState(const CountedPoolState& o) : PoolState(), tag(o.tag) { ++live; }
  ~CountedPoolState() override { --live; }
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<CountedPoolState>(*this); }
  // Compares the type and the tag, not the address, so a clone equals its source. A state of
  // another type makes the cast answer null and the result false.
  bool same(const PoolState& other) const override {
    const auto* o = dynamic_cast<const CountedPoolState*>(&other);
    return o && o->tag == tag;
  }
  void append_words(std::vector<std::uint32_t>& out) const override { out.push_back(tag); }
};

// Fills words 1 and 2 and leaves the rest as of_type made it. The meaning of the two words depends
// on the type: type 8, for one, takes its fade per step from the second.
PoolBlueprint pool_blueprint(std::uint8_t type, std::uint32_t first = 0, std::uint32_t second = 0) {
  PoolBlueprint s = PoolBlueprint::of_type(type);
  s.set_blueprint_word(1, first);
  s.set_blueprint_word(2, second);
  return s;
}

// Steps (kind 5's step, which ages stateless objects) until the object dies; 0 if it
// still lives after 400.
int pool_frames_alive(ObjectPool& pool, BattleCtx& ctx, std::int32_t index) {
  // Counts from 1, so the answer is the number of the step on which the alive byte was first seen
  // at 0.
  for (int n = 1; n <= 400; ++n) {
    pool.step_kind5(ctx, false);
    if (pool.at(static_cast<std::size_t>(index)).alive == 0) return n;
  }
  return 0;
}

TEST(BossObjectPool, StatelessObjectsLiveTheirTypesLifetime) {
  struct Case {
    const char* name;
    PoolBlueprint blueprint;
    int frames;
  } kCases[] = {
      {"type 0", pool_blueprint(0), 45},
      {"type 1", pool_blueprint(1), 45},
      {"type 2 with first word 1", pool_blueprint(2, 1), 71},
      {"type 2 otherwise", pool_blueprint(2, 2), 91},
      {"type 3 with words 4 and 10", pool_blueprint(3, 4, 10), 23},
      {"type 3 with first word 0", pool_blueprint(3, 0, 10), 13},
      {"type 4", pool_blueprint(4), 20},
      {"type 5", pool_blueprint(5), 20},
      {"type 12", pool_blueprint(12), 20},
      {"type 6", pool_blueprint(6), 123},
      {"type 7", pool_blueprint(7), 120},
      {"type 8 fading by 0.25", pool_blueprint(8, 0, f32(0.25f)), 5},
      {"type 16", pool_blueprint(16), 72},
      {"type 36", pool_blueprint(36), 72},
      {"type 11 never ages out", pool_blueprint(11), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    ObjectPool pool;
    // A new pool hands out index 0 first.
    const std::int32_t i = pool.spawn_at(f.ctx, c.blueprint, pt(1, 2), pt(0, 0));
    ASSERT_EQ(i, 0);
    EXPECT_EQ(pool_frames_alive(pool, f.ctx, i), c.frames);
  }
}

TEST(BossObjectPool, TypeSevenIsAliveAtAge119AndGoneAt120AndTheSweepFreesIt) {
  BossFight f;
  ObjectPool pool;
  pool.spawn_at(f.ctx, pool_blueprint(7), pt(0, 0), pt(0, 0));
  // Each sweep ages the stateless object by one, so 119 sweeps bring it to the last age at which
  // it is alive.
  for (int n = 0; n < 119; ++n) pool.sweep();
  EXPECT_EQ(pool.at(0).age, 119);
  EXPECT_EQ(pool.at(0).alive, 1);
  pool.sweep();
  EXPECT_EQ(pool.at(0).age, 120);
  EXPECT_EQ(pool.at(0).alive, 0);
  // The sweep that ends the object leaves its kind in place; the entry cannot be taken by a spawn
  // until the next sweep has freed it.
  EXPECT_EQ(pool.at(0).kind, kPoolStateless);
  pool.sweep();
  EXPECT_EQ(pool.at(0).kind, kPoolFree);
}

// The fade starts from 1 and loses 0.25 a step. It reaches exactly 0 on the fourth step and the
// object still lives; it dies on the fifth, when the fade falls below 0.
TEST(BossObjectPool, TypeEightFadesPastZeroOnItsFifthStep) {
  BossFight f;
  ObjectPool pool;
  pool.spawn_at(f.ctx, pool_blueprint(8, 0, f32(0.25f)), pt(0, 0), pt(0, 0));
  // Multiples of 0.25 have exact float values, so comparing the bits is sound here.
  const std::uint32_t fades[] = {f32(0.75f), f32(0.5f), f32(0.25f), 0, f32(-0.25f)};
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    pool.sweep();
    EXPECT_EQ(pool.at(0).fade, fades[n]);
    EXPECT_EQ(pool.at(0).alive, n == 4 ? 0 : 1);
  }
}

TEST(BossObjectPool, TheSpawnPastTheLastFreeEntryAnswersMinusOneDropsItsStateAndIsStillAnnounced) {
  BossFight f;
  CountedPoolState::live = 0;
  ObjectPool pool;
  EXPECT_EQ(pool.size(), 0u);
  for (int n = 0; n < 1024; ++n) {
    ASSERT_EQ(pool.spawn(f.ctx, 7, pool_blueprint(4), std::make_unique<CountedPoolState>(), pt(0, 0), pt(0, 0)), n);
  }
  EXPECT_EQ(pool.size(), 1024u);
  // The 1024 spawns before this announced themselves too; clearing them leaves the failed one
  // alone in the list.
  f.ctx.commands.clear();
  EXPECT_EQ(pool.spawn(f.ctx, 7, pool_blueprint(4, 9), std::make_unique<CountedPoolState>(), pt(5, 6), pt(0, 1)), -1);
  // The pool took ownership of the refused state and destroyed it, so the count stays at 1024 and
  // not 1025.
  EXPECT_EQ(CountedPoolState::live, 1024);
  ASSERT_EQ(f.ctx.commands.size(), 1u);
  const auto& c = std::get<cmd::ObjectSpawned>(f.ctx.commands[0]);
  EXPECT_EQ(c.pool_index, -1);
  EXPECT_EQ(c.description, pool_blueprint(4, 9).bytes);
  EXPECT_EQ(c.position, pt(5, 6));
  EXPECT_EQ(c.rotation, pt(0, 1));
  EXPECT_EQ(pool.spawn_at(f.ctx, pool_blueprint(4), pt(0, 0), pt(0, 0)), -1);
  EXPECT_EQ(pool.size(), 1024u);
  // A freed entry is found again from the front.
  pool.at(700).alive = 0;
  pool.sweep();
  EXPECT_EQ(pool.spawn_at(f.ctx, pool_blueprint(4), pt(0, 0), pt(0, 0)), 700);
  // The sweep destroyed entry 700's state, and spawn_at put a stateless object there, hence one
  // less than 1024.
  EXPECT_EQ(CountedPoolState::live, 1023);
  pool = ObjectPool{};
  EXPECT_EQ(CountedPoolState::live, 0);
}

TEST(BossObjectPool, AStepThatFreesItsOwnEntryDropsTheStateThatComesBack) {
  struct Case {
    const char* name;
    bool respawn;
    std::int64_t kind_after;
    std::uint32_t tag_after;
    int live_after;
  } kCases[] = {
      {"freed by a sweep", false, kPoolFree, 0, 0},
      {"freed and spawned into again", true, 7, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BossFight f;
    CountedPoolState::live = 0;
    {
      // The pool is destroyed at the end of this scope, before the last check, so a count above 0
      // there would mean a leaked state.
      ObjectPool pool;
      pool.spawn(f.ctx, 7, pool_blueprint(11), std::make_unique<CountedPoolState>(1), pt(0, 0), pt(0, 0));
      pool.step_each(7, false, [&](PoolState&, std::size_t i) {
        // Ends and frees the entry from inside its own step, while the pass still holds the state
        // it is stepping.
        pool.at(i).alive = 0;
        pool.sweep();
        EXPECT_EQ(pool.at(i).kind, kPoolFree);
        if (c.respawn) {
          EXPECT_EQ(pool.spawn(f.ctx, 9, pool_blueprint(11), std::make_unique<CountedPoolState>(2), pt(0, 0), pt(0, 0)), 0);
        }
        return true;
      });
      EXPECT_EQ(pool.at(0).kind, c.kind_after);
      EXPECT_EQ(CountedPoolState::live, c.live_after);
      if (c.tag_after != 0) {
        EXPECT_EQ(dynamic_cast<CountedPoolState*>(pool.at(0).state.get())->tag, c.tag_after);
      }
    }
    EXPECT_EQ(CountedPoolState::live, 0);
  }
}

// What the test's kind-7 step leaves and answers.
std::uint8_t g_pool_left_alive = 1;
// The step below is a plain function and can capture nothing, so the rows pass their choice
// through these two globals. They keep their values from test to test: set both before each use.
bool g_pool_keep = true;
bool pool_test_step(PoolState&, PoolObject& object, BattleCtx&) {
  object.alive = g_pool_left_alive;
  return g_pool_keep;
}

// Without keep_alive the alive byte is simply the step's answer, so a 0 left by a step that
// answers true becomes 1. With keep_alive the object lives only if the step left the byte at 1 and
// also answered true.
TEST(BossObjectPool, KeepAliveKeepsTheAliveByteAStepLeftOnlyWhileTheStepKeepsIt) {
  struct Case {
    bool keep_alive, keep;
    std::uint8_t left, alive_after;
  } kCases[] = {
      {true, true, 1, 1}, {true, true, 0, 0}, {true, false, 1, 0}, {false, true, 0, 1}, {false, false, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.keep_alive << c.keep << int(c.left));
    BossFight f;
    ObjectPool pool;
    pool.spawn(f.ctx, 7, pool_blueprint(11), std::make_unique<CountedPoolState>(), pt(0, 0), pt(0, 0));
    pool.spawn(f.ctx, 8, pool_blueprint(11), std::make_unique<CountedPoolState>(), pt(0, 0), pt(0, 0));
    g_pool_left_alive = c.left;
    g_pool_keep = c.keep;
    pool.step_kind7(f.ctx, c.keep_alive, pool_test_step);
    EXPECT_EQ(pool.at(0).alive, c.alive_after);
    // A dead object keeps its kind here, since no sweep has run on it yet.
    EXPECT_EQ(pool.at(0).kind, 7);
    // Another kind's object is kept as it was, and kind 7's step without its owner too.
    EXPECT_EQ(pool.at(1).alive, 1);
    pool.step_kind8(f.ctx, c.keep_alive, nullptr);
    EXPECT_EQ(pool.at(1).alive, 1);
    EXPECT_EQ(pool.at(1).kind, 8);
  }
}

TEST(BossObjectPool, ACueTimerFiresItsCueOnceWhenItsRampPeaksAndEndsWhenItFalls) {
  BossFight f;
  ObjectPool pool;
  auto timer = std::make_unique<CueTimer>();
  testkit::SteadyRand rand;
  timer->ramp = Ramp::make(rand, pt(0, 0), f32(42.0f), 0, 0, 0, 2, 1);
  timer->position = pt(7, 8, 9);
  pool.spawn(f.ctx, 5, pool_blueprint(11), std::move(timer), pt(0, 0), pt(0, 0));
  // The spawn announces itself with a command, which would otherwise be counted among the timer's.
  f.ctx.commands.clear();
  std::vector<int> fired;
  for (int n = 1; n <= 6; ++n) {
    const std::size_t before = f.ctx.commands.size();
    pool.step_kind5(f.ctx, false);
    if (f.ctx.commands.size() != before) fired.push_back(n);
  }
  // Both commands come from step 2, the camera snapshot ahead of the cue. The cue carries the
  // timer's own position, not the one given to the spawn.
  EXPECT_EQ(fired, std::vector<int>{2});
  ASSERT_EQ(f.ctx.commands.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<cmd::CameraSnapshot>(f.ctx.commands[0]));
  EXPECT_EQ(std::get<cmd::CueAt>(f.ctx.commands[1]), (cmd::CueAt{pt(7, 8, 9), 42}));
  // Rising two frames, holding one, falling on the fourth: gone on the fifth step.
  EXPECT_EQ(pool.at(0).kind, kPoolFree);
}

TEST(BossObjectPool, ABodySpawnsAtItsSlotWithItsRotation) {
  BossFight f;
  f.boss().pos = pt(3, 4, 5);
  f.body.part.rotation = pt(0.5f, 0, 1);
  EXPECT_EQ(f.body.part.spawn_object(f.ctx, pool_blueprint(4)), 0);
  const auto& c = std::get<cmd::ObjectSpawned>(f.ctx.commands.back());
  EXPECT_EQ(c.pool_index, 0);
  EXPECT_EQ(c.position, pt(3, 4, 5));
  EXPECT_EQ(c.rotation, pt(0.5f, 0, 1));
  EXPECT_EQ(f.body.part.pool.at(0).blueprint, pool_blueprint(4));
}

// Free, stateless, stated (kind 7, tag 5) and dead entries.
ObjectPool mixed_pool(BattleCtx& ctx) {
  ObjectPool pool;
  pool.spawn_at(ctx, pool_blueprint(11), pt(1, 2), pt(0, 0));
  pool.spawn_at(ctx, pool_blueprint(0), pt(3, 4), pt(0, 0));
  pool.spawn(ctx, 7, pool_blueprint(11), std::make_unique<CountedPoolState>(5), pt(0, 0), pt(0, 0));
  pool.spawn_at(ctx, pool_blueprint(11), pt(0, 0), pt(0, 0));
  // Marked dead but not yet swept, so a sweep has an entry to free and its write can be seen.
  pool.at(3).alive = 0;
  return pool;
}

// Copies share their entries until one side writes; whichever side writes, by whatever
// path, the other keeps what it had.
TEST(BossObjectPool, ACopyAndItsSourceNeverSeeEachOthersWrites) {
  struct Case {
    const char* name;
    std::function<void(ObjectPool&, BattleCtx&)> write;
  } kCases[] = {
      {"an entry through at", [](ObjectPool& p, BattleCtx&) { p.at(0).age = 99; }},
      {"a state through at",
       [](ObjectPool& p, BattleCtx&) { dynamic_cast<CountedPoolState&>(*p.at(2).state.get()).tag = 9; }},
      {"a spawn", [](ObjectPool& p, BattleCtx& ctx) { p.spawn_at(ctx, pool_blueprint(4), pt(0, 0), pt(0, 0)); }},
      {"a spawn with a state",
       [](ObjectPool& p, BattleCtx& ctx) {
         p.spawn(ctx, 7, pool_blueprint(11), std::make_unique<CountedPoolState>(6), pt(0, 0), pt(0, 0));
       }},
      {"a sweep", [](ObjectPool& p, BattleCtx&) { p.sweep(); }},
      {"a kind step ending its object",
       [](ObjectPool& p, BattleCtx& ctx) {
         g_pool_left_alive = 1;
         g_pool_keep = false;
         p.step_kind7(ctx, false, pool_test_step);
       }},
      {"a kind step over none of its kind", [](ObjectPool& p, BattleCtx& ctx) { p.step_kind5(ctx, false); }},
      {"an assignment", [](ObjectPool& p, BattleCtx&) { p = ObjectPool{}; }},
  };
  CountedPoolState::live = 0;
  for (const Case& c : kCases) {
    // Runs each write from both sides, since sharing could break in one direction alone.
    for (const bool copy_writes : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (copy_writes ? " on the copy" : " on the source"));
      BossFight f;
      // Built afresh and not copied from the source, so it shares no entries with it. A write that
      // leaked through a shared entry could not change this pool as well and hide itself.
      const ObjectPool pristine = mixed_pool(f.ctx);
      ObjectPool source = mixed_pool(f.ctx);
      ObjectPool copy = source;
      EXPECT_EQ(copy, source);
      // A copy of the copy shares the same entries too.
      const ObjectPool third = copy;
      ObjectPool& writer = copy_writes ? copy : source;
      c.write(writer, f.ctx);
      // Guards against an empty proof: a write that changed nothing would satisfy the two checks
      // after it.
      ASSERT_NE(writer, pristine) << "the write reaches nothing";
      EXPECT_EQ(copy_writes ? source : copy, pristine);
      EXPECT_EQ(third, pristine);
    }
  }
  EXPECT_EQ(CountedPoolState::live, 0);
}

// A pass holds an entry while its step runs; a copy taken by the step keeps the pool as it
// was then, and the pass's writes, spawns and ageing land in the pool alone.
TEST(BossObjectPool, ACopyTakenInsideAPassKeepsThePoolAsItWasThen) {
  BossFight f;
  ObjectPool pool;
  pool.spawn(f.ctx, 7, pool_blueprint(11), std::make_unique<CountedPoolState>(1), pt(0, 0), pt(0, 0));
  pool.spawn_at(f.ctx, pool_blueprint(11), pt(0, 0), pt(0, 0));
  std::optional<ObjectPool> taken;
  pool.step_each(7, false, [&](PoolState& state, std::size_t i) {
    // The reference is taken before the copy, and written through after it. The age of 77 must
    // land in the pool and not in the copy, although both share entries at that moment.
    PoolObject& object = pool.at(i);
    taken = pool;
    object.age = 77;
    dynamic_cast<CountedPoolState&>(state).tag = 2;
    // Indices 0 and 1 are in use, so the spawn lands at 2, behind the entry being stepped, and the
    // running pass still reaches it and ages it to 1.
    EXPECT_EQ(pool.spawn_at(f.ctx, pool_blueprint(11), pt(0, 0), pt(0, 0)), 2);
    return true;
  });
  ASSERT_TRUE(taken);
  struct Case {
    const char* name;
    const ObjectPool* pool;
    std::int64_t kinds[3];
    std::int32_t ages[3];
    std::uint32_t tag;
  } kCases[] = {
      // Entry 1 and the entry spawned behind the pass's place age once.
      {"the pool", &pool, {7, kPoolStateless, kPoolStateless}, {77, 1, 1}, 2},
      // Its stepping object's state was out for the step when the copy was taken.
      {"the copy", &*taken, {kPoolStateless, kPoolStateless, kPoolFree}, {0, 0, 0}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(c.pool->at(i).kind, c.kinds[i]) << i;
      EXPECT_EQ(c.pool->at(i).age, c.ages[i]) << i;
    }
    const auto* state = dynamic_cast<const CountedPoolState*>(c.pool->at(0).state.get());
    // No state reads as tag 0, which is what the copy's entry 0 is expected to show.
    EXPECT_EQ(state ? state->tag : 0, c.tag);
  }
}

TEST(BossObjectPool, ARandomSoakOfSpawnsKillsAndStepsKeepsEveryIndexInRangeAndLeaksNoState) {
  BossFight f;
  CountedPoolState::live = 0;
  // The fixed seed makes each run draw the same sequence, so a failure can be repeated.
  Lcg64 lcg(7);
  {
    ObjectPool pool;
    for (int frame = 0; frame < 100000; ++frame) {
      // One draw decides the whole frame: the low three bits give 0 to 7 spawns, bit 3 picks the
      // kind of spawn, bits 8 to 10 the type, the bits from 12 up the entry to kill and bits 24
      // and 25 the pass.
      const std::uint32_t r = lcg.next();
      for (std::uint32_t n = 0; n < (r & 7u); ++n) {
        const std::int32_t i = (r & 8u) != 0
                                   ? pool.spawn_at(f.ctx, pool_blueprint(static_cast<std::uint8_t>(r >> 8 & 7u)), {}, {})
                                   : pool.spawn(f.ctx, 7, pool_blueprint(11), std::make_unique<CountedPoolState>(), {}, {});
        ASSERT_GE(i, -1);
        ASSERT_LT(i, 1024);
      }
      // The index can be anything below 1024, so a pool that has no entries yet is skipped.
      if (pool.size() != 0) pool.at((r >> 12) % 1024).alive = 0;
      switch (r >> 24 & 3u) {
        case 0:
          pool.sweep();
          break;
        case 1:
          g_pool_left_alive = 1;
          g_pool_keep = (r & 32u) == 0;
          pool.step_kind7(f.ctx, (r & 16u) != 0, pool_test_step);
          break;
        // Takes the draws 2 and 3, so this pass is picked about half the time.
        default:
          pool.step_kind5(f.ctx, false);
          break;
      }
      f.ctx.commands.clear();
      int states = 0;
      // Walks the pool once in 1024 frames to keep the soak short. The states found must match the
      // living count, and the entries that are not free must match live_count, which includes dead
      // ones not yet swept.
      if ((frame & 1023) == 0) {
        std::size_t used = 0;
        for (std::size_t i = 0; i < pool.size(); ++i) {
          states += pool.at(i).state ? 1 : 0;
          used += pool.at(i).kind != kPoolFree ? 1 : 0;
        }
        ASSERT_EQ(states, CountedPoolState::live);
        ASSERT_EQ(used, pool.live_count());
      }
    }
    EXPECT_LE(pool.size(), 1024u);
  }
  EXPECT_EQ(CountedPoolState::live, 0);
}

}  // namespace
}  // namespace tovel::battle
