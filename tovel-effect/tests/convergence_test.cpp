// The convergence spells traced frame by frame on a scripted host: the level from the
// row, the core's schedule of shards, the shards' homing and landing, the hit and the
// end of the cast.
#include <gtest/gtest.h>

#include <set>

#include "convergence_rig.h"
#include "tovel/effect/context.h"
#include "tovel/effect/convergence.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::convergence_trace {
namespace {

using test::bits;
using test::point;

const ps2f::Vec4 kTarget = test::kConvergenceTarget;
using test::ConvergenceRig;

HostRequest sound_at(const ps2f::Vec4& p, std::uint32_t code) { return {{tag::kSoundAt, p.x, p.y, p.z, p.w, code}}; }

TEST(Convergence, ALevelTwoIceCastHitsOnceItsFirstShardLandsAndEndsAfterFive) {
  ConvergenceRig s;
  s.cast_at(214);
  std::map<int, std::vector<HostRequest>> requests;
  std::set<std::uint32_t> shards;  // serials
  int finished_at = -1, hits = 0;
  std::uint32_t count_at_end = 0;
  for (int f = 0; f <= 220 && finished_at < 0; ++f) {
    s.cast().frame = std::uint32_t(f);
    s.world.requests.clear();
    ASSERT_TRUE(s.world.start_spell(s.host, 7));
    if (f == 0) {
      EXPECT_EQ(s.cast().level, 2u);
    }
    for (const HostRequest& r : s.world.requests) {
      if (r.tag() == tag::kHitC) ++hits;
    }
    if (!s.world.requests.empty()) requests[f] = s.world.requests;
    if (s.cast().finished != 0) {
      finished_at = f;
      count_at_end = s.world.elements.at(s.cast().reserved[convergence::kCoreSlot]).words[2];
      break;
    }
    s.world.update(s.host);
    for (const Element& e : s.world.elements.slots) {
      if (e.live != 0 && e.effect_id >= convergence::kFirstShard && e.effect_id <= convergence::kLastShard)
        shards.insert(e.serial);
    }
  }
  EXPECT_EQ(requests[20], std::vector<HostRequest>{sound_at(kTarget, 63)});
  const HostRequest release{{tag::kRelease, 1}};
  EXPECT_EQ(requests[40], std::vector<HostRequest>{release});
  EXPECT_EQ(requests[45], std::vector<HostRequest>{sound_at(kTarget, 64)});
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(shards.size(), 30u);
  ASSERT_GT(finished_at, 45);
  // The release and five landings; shards landing together may pass it by one or two.
  EXPECT_GE(count_at_end, 6u);
  EXPECT_EQ(s.cast().in_progress, 0u);
}

TEST(Convergence, AMissingTargetEndsTheCastAtItsStartWithOneRelease) {
  ConvergenceRig s;
  s.cast_at(214);
  s.host.present[2] = false;
  int releases = 0;
  for (int f = 0; f <= 100; ++f) {
    s.cast().frame = std::uint32_t(f);
    s.world.requests.clear();
    s.world.start_spell(s.host, 7);
    for (const HostRequest& r : s.world.requests) releases += r.tag() == tag::kRelease ? 1 : 0;
    s.world.update(s.host);
  }
  EXPECT_EQ(s.cast().finished, 1u);
  EXPECT_EQ(releases, 1);
}

TEST(Convergence, ThirtyPiecesSpawnOneThenTwoShardsAFrameForTwentyFrames) {
  ConvergenceRig s;
  EffectCx cx = s.cx();
  Elements& pool = s.world.elements;
  const StartResult core = convergence::start_core(pool, cx, 2, 0x08, 2);
  ASSERT_TRUE(core.started);
  std::size_t before = 0;
  std::vector<std::size_t> spawned;
  for (int k = 0; k < 21; ++k) {
    convergence::step_core(pool, cx, core.slot);
    std::size_t live = 0;
    for (const Element& e : pool.slots) live += e.live != 0 && e.effect_id != convergence::kCore ? 1 : 0;
    spawned.push_back(live - before);
    before = live;
  }
  const std::vector<std::size_t> expected{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 0};
  EXPECT_EQ(spawned, expected);
  EXPECT_EQ(pool.at(core.slot).words[3], 30u);
  EXPECT_EQ(pool.at(core.slot).words[5], 1u);
}

TEST(Convergence, AShardLandsWhenItsTargetIsGoneOrOnItsLastFrame) {
  struct Case {
    const char* name;
    bool present;
    std::int16_t elapsed;  // of a life of 60
    bool lands;
  } kCases[] = {
      {"the target left", false, 5, true},
      {"far off, not yet its last frame", true, 58, false},
      {"far off, on its last frame", true, 59, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConvergenceRig s;
    EffectCx cx = s.cx();
    Elements& pool = s.world.elements;
    const StartResult core = convergence::start_core(pool, cx, 2, 0x08, 2);
    ps2f::Vec4 centre = kTarget;
    const StartResult shard = convergence::spawn_shard(pool, cx, 2, centre, bits(100.0f), 0x08, core.slot, 0);
    ASSERT_TRUE(shard.started);
    Element& e = pool.at(shard.slot);
    e.work[1] = 1;  // homing
    e.position = point(0, 0, 0);
    e.elapsed = std::uint16_t(c.elapsed);
    s.host.present[2] = c.present;
    convergence::land_shard(pool, cx, shard.slot);
    EXPECT_EQ(pool.at(core.slot).words[2], c.lands ? 1u : 0u);
    EXPECT_EQ(pool.at(shard.slot).dead, c.lands ? 1 : 0);
  }
}

}  // namespace
}  // namespace tovel::effect::convergence_trace
