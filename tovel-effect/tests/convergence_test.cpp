// The convergence spells traced frame by frame on a scripted host: the level from the
// row, the core's schedule of shards, the shards' homing and landing, the hit and the
// end of the cast.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "convergence_rig.h"
#include "golden_file.h"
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

// A shard draws one random word, and a bit-5 shard one more that it drops once it has a
// slot; a shard of no single element from 3 up still draws its first.
TEST(Convergence, AShardDrawsItsRandomWordsAsItsElementSays) {
  struct Case {
    const char* name;
    std::uint32_t element;
    bool full;
    int draws;
    bool started;
  } kCases[] = {
      {"bit 3", 0x08, false, 1, true},       {"bit 5 drops a second", 0x20, false, 2, true},
      {"bit 7", 0x80, false, 1, true},       {"bit 2 spawns nothing", 0x04, false, 1, false},
      {"bit 5 without a slot", 0x20, true, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ConvergenceRig s;
    EffectCx cx = s.cx();
    Elements& pool = s.world.elements;
    if (c.full)
      for (Element& e : pool.slots) e.live = 1;
    ps2f::Vec4 centre = kTarget;
    Lcg31 expected{s.host.random_state()};
    for (int k = 0; k < c.draws; ++k) (void)expected.next();
    EXPECT_EQ(convergence::spawn_shard(pool, cx, 2, centre, bits(100.0f), c.element, 0, 0).started, c.started);
    EXPECT_EQ(s.host.random_state(), expected.state);
  }
}

// A level 2 ice cast (row 214: the core and its shards) and a level 3 thunder cast (row
// 235: the body) on the first volume and a later one, frame by frame, the battle raising
// the cast's in-progress flag each frame: the cast's level, in-progress and finished flags, every request of the spell's
// step and of the world's update, the live elements by slot and id, the task slots by
// kind and the random draws, each line written on the frame its value changed.
std::vector<std::string> cast_trace(bool with_files = true, std::size_t* drawn = nullptr) {
  std::vector<std::string> lines;
  for (const auto& [row, volume] : {std::pair{214, 0}, {235, 0}, {214, 2}, {235, 2}}) {
    ConvergenceRig s;
    s.world.files.volume = std::uint8_t(volume);
    if (!with_files) test::drop_effect_files(s.world);
    s.cast_at(row);
    lines.push_back(fmt::format("row {} volume index {}", row, volume));
    std::string cast, elements, tasks;
    std::uint64_t generator = s.host.random_state();
    std::size_t draws = s.host.battle_draws;
    const auto requests = [&](int f, const char* from) {
      for (const HostRequest& r : s.world.requests) {
        std::string line = fmt::format("{} {}", f, from);
        for (const std::uint32_t w : r.words) line += fmt::format(" {:x}", w);
        lines.push_back(line);
      }
    };
    const auto changed = [&](int f, std::string& last, std::string now) {
      if (now != last) lines.push_back(fmt::format("{} {}", f, now));
      last = std::move(now);
    };
    for (int f = 0; f <= 400; ++f) {
      s.cast().in_progress = 1;
      const bool ended = s.cast_frame(f);
      requests(f, "request");
      changed(f, cast,
              fmt::format("cast level {} in_progress {} finished {}", s.cast().level, s.cast().in_progress,
                          s.cast().finished));
      if (ended) break;
      s.update();
      requests(f, "update");
      if (drawn != nullptr) *drawn += s.world.element_draws.size();
      std::string live = "elements";
      for (std::size_t k = 0; k < s.world.elements.slots.size(); ++k)
        if (const Element& e = s.world.elements.slots[k]; e.live != 0) live += fmt::format(" {}:{}", k, e.effect_id);
      changed(f, elements, std::move(live));
      std::string held = "tasks";
      for (std::size_t k = 0; k < s.world.tasks.slots.size(); ++k)
        if (const TaskSlot& t = s.world.tasks.slots[k]; t.kind != task_kind::kFree)
          held += fmt::format(" {}:{}", k, t.kind);
      changed(f, tasks, std::move(held));
      if (s.host.battle_draws != draws || s.host.random_state() != generator) {
        draws = s.host.battle_draws;
        generator = s.host.random_state();
        lines.push_back(fmt::format("{} r{}:{:016x}", f, draws, generator));
      }
    }
  }
  return lines;
}

TEST(Convergence, TheLevelTwoAndThreeCastsMatchTheGoldenTrace) {
  const std::vector<std::string> lines = cast_trace();
  ASSERT_GT(lines.size(), 50u);
  // Every cast ends, and each sends its release notice once.
  std::size_t finished = 0, releases = 0;
  for (const std::string& l : lines) {
    finished += l.ends_with("finished 1") ? 1 : 0;
    releases += l.ends_with(" b 1 0 0 0 0 0 0 0 0 0") ? 1 : 0;
  }
  EXPECT_EQ(finished, 4u);
  EXPECT_EQ(releases, 4u);
  test::expect_golden(lines, "convergence_casts.txt");
}

// With no effect file at all nothing is drawn, yet every piece moves, lands and ends as
// before: the same requests, elements, tasks and random draws on every frame.
TEST(Convergence, WithoutItsFilesACastKeepsItsWholeSchedule) {
  std::size_t drawn = 0, undrawn = 0;
  EXPECT_EQ(cast_trace(false, &undrawn), cast_trace(true, &drawn));
  EXPECT_GT(drawn, 0u);
  EXPECT_EQ(undrawn, 0u);
}

}  // namespace
}  // namespace tovel::effect::convergence_trace
