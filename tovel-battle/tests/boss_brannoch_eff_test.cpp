// Brannoch's bolt storm, spark field and trail particle against a recording host with a
// seeded generator: the bolts' and sparks' timetables, the draws each piece takes, the
// commands they push, the hosts' operations they reach and the kind-6 pool steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/battle_fnv.h"
#include "support/boss_kit.h"
#include "support/brannoch_host.h"
#include "tovel/battle/boss/brannoch/eff.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::brannoch::eff {
namespace {

using testkit::f32;
using testkit::pt;
using testkit::RecordingEffectHost;

// Floats travel through this module as 32-bit patterns, so a field must be reinterpreted before
// any arithmetic or EXPECT_NEAR; a plain conversion would read 1.0 as 1065353216.
float real(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The frame (from 1) on which each bolt turned active, stepping until the storm ends.
struct StormRun {
  // Both run parallel to storm.bolts. Frames count from 1, so a 0 here means the bolt has not got
  // there yet.
  std::vector<int> woke, finished;
  std::vector<int> strike_frame;  // the frame of each bolt's strike
  int first_done_frame = 0, end_frame = 0;
  std::vector<std::int32_t> thunder_counts;  // the rumble count of each thunder cue
};

// Steps the storm to its end and notes events by comparing state before and after each step. A
// storm still running at the limit adds a failure and returns what was gathered so far, so the
// caller's checks run on a partial record.
StormRun run_storm(BoltStorm& storm, RecordingEffectHost& host, int limit = 2000) {
  StormRun r;
  r.woke.assign(storm.bolts.size(), 0);
  r.finished.assign(storm.bolts.size(), 0);
  r.strike_frame.assign(storm.bolts.size(), 0);
  for (int frame = 1; frame <= limit; ++frame) {
    // A strike shows only as a phase changing to 2 within one step, so the phases are copied
    // before the step overwrites them.
    std::vector<std::int32_t> phase_before;
    for (const Bolt& b : storm.bolts) phase_before.push_back(b.phase);
    const std::int32_t rumble_before = storm.rumble;
    // Cleared before the step so that a thunder cue found below belongs to this frame and is
    // paired with the rumble count the frame began with.
    host.pushed.clear();
    const StormStep s = step(storm, host);
    for (std::size_t i = 0; i < storm.bolts.size(); ++i) {
      const Bolt& b = storm.bolts[i];
      if (b.state == BoltState::active && r.woke[i] == 0) r.woke[i] = frame;
      if (b.state == BoltState::finished && r.finished[i] == 0) r.finished[i] = frame;
      if (phase_before[i] != 2 && b.phase == 2) r.strike_frame[i] = frame;
    }
    for (const std::string& line : host.pushed)
      if (line.rfind("35 CueByte{68, ", 0) == 0) r.thunder_counts.push_back(rumble_before);
    // The step reports the first finished bolt in a single frame, together with the storm's
    // centre. A second report would find first_done_frame already set and fail.
    if (s.first_done == 1) {
      EXPECT_EQ(r.first_done_frame, 0) << "first_done comes once";
      EXPECT_EQ(s.centre, storm.centre);
      r.first_done_frame = frame;
    }
    if (!s.running) {
      r.end_frame = frame;
      return r;
    }
  }
  ADD_FAILURE() << "the storm did not end";
  return r;
}

// Nine bolts at eleven draws each make 99. The radii 0 and 1.0e7 show that neither a degenerate
// nor a huge ring changes the number of draws, which would shift all later random values.
TEST(BrannochEff, BoltsWaitInThreesAndEachTakesElevenDrawsWhateverTheRadius) {
  for (const float radius : {0.0f, 200.0f, 1.0e7f}) {
    SCOPED_TRACE(radius);
    RecordingEffectHost host;
    BoltStorm storm = make_rings(host, pt(10, 20, 30), f32(radius), 9);
    EXPECT_EQ(host.draws(), 99u);
    EXPECT_EQ(host.pushed, (std::vector<std::string>{"35 CueByte{41, 67}"}));
    ASSERT_EQ(storm.bolts.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
      const Bolt& b = storm.bolts[i];
      // Integer division groups the bolts: indices 0 to 2 wait 15, 3 to 5 wait 20 and 6 to 8 wait
      // 25.
      EXPECT_EQ(b.delay, 15 + 5 * static_cast<std::int32_t>(i / 3));
      EXPECT_EQ(b.top, (ps2f::Vec4{b.ground.x, b.ground.y, f32(1000.0f), b.ground.w}));
      EXPECT_EQ(b.base, b.ground);
      const float dx = real(b.ground.x) - 10.0f, dy = real(b.ground.y) - 20.0f;
      // The tolerance has a relative and an absolute part. At radius 1.0e7 it allows about 100
      // units of float rounding, while at radius 0 it still allows 0.001.
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), radius, radius * 1e-5f + 1e-3f);
      EXPECT_EQ(real(b.ground.z), 30.0f);
    }
    const StormRun r = run_storm(storm, host);
    // A bolt turns active on the frame after its wait runs out, so waits of 15, 20 and 25 give
    // frames 16, 21 and 26.
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(r.woke[i], 16 + 5 * static_cast<int>(i / 3)) << i;
  }
}

TEST(BrannochEff, ABoltStrikesOnItsNinthActiveFrameThenFadesFifteenAndStaysDarkThirtyOne) {
  RecordingEffectHost host;
  BoltStorm storm = make_rings(host, pt(0, 0), f32(200.0f), 1);
  // A reference into the vector, so it shows the bolt's new values after each step. It holds as
  // long as nothing resizes storm.bolts.
  const Bolt& b = storm.bolts[0];
  int frame = 0, active = 0, fading = 0, dark = 0;
  std::optional<int> strike;
  while (b.state != BoltState::finished && frame < 500) {
    ++frame;
    // The state before the step decides what is counted: the frame that wakes the bolt is skipped,
    // and active is 1 on the step after it.
    const bool was_active = b.state == BoltState::active;
    const std::int32_t phase = b.phase;
    const std::uint32_t brightness = b.brightness;
    const std::size_t draws = host.draws();
    host.pushed.clear();
    step(storm, host);
    if (!was_active) continue;
    // Fading frames take the brightness down to 0; dark ones start there, the last of
    // them finishing the bolt.
    if (phase >= 2) (brightness != 0 ? fading : dark) += 1;
    // The finishing frame has already been counted as dark. It leaves here because the growth,
    // flicker and draw checks below describe a bolt that is still active.
    if (b.state == BoltState::finished) break;
    ++active;
    EXPECT_LE(b.growth, 9);
    // The flicker list lags one frame behind and stops growing at nine: 0 values on the first
    // active frame, 8 on the strike frame, and 9 from the tenth on.
    EXPECT_EQ(b.flicker_count, std::min(active - 1, 9));
    // The flicker uses the brightness from before this step's dimming, hence the comparison with
    // the saved value.
    EXPECT_EQ(b.flicker_level, brightness);
    // Sixteen draws for the points, one per flicker value, sixteen more for the strike.
    const bool struck = phase != 2 && b.phase == 2;
    EXPECT_EQ(host.draws() - draws, 16u + static_cast<std::size_t>(b.flicker_count) + (struck ? 16u : 0u)) << frame;
    if (struck) {
      strike = active;
      ASSERT_EQ(host.pushed.size(), 1u);
      EXPECT_EQ(host.pushed[0].substr(0, 23), "22 EffectStart{03000000");
    }
  }
  // The strike frame began in an earlier phase, so it is not among the fading ones. The bolt's
  // active life is therefore 9, then 15, then 31 frames, 55 in all.
  EXPECT_EQ(strike, 9);
  EXPECT_EQ(fading, 15);
  EXPECT_EQ(dark, 31);
  for (const ps2f::Vec4& p : b.points) EXPECT_EQ(p.w, b.top.w);
}

TEST(BrannochEff, TheThunderRollsOnFiveCountsAfterTheFirstBoltAndTheStormLastsToEightyFive) {
  // One bolt: nothing keeps the storm running but its tail. Sixteen: bolts still falling
  // when the tail ends keep it running until they are done.
  for (const std::uint64_t count : {1u, 16u}) {
    SCOPED_TRACE(count);
    RecordingEffectHost host;
    BoltStorm storm = make_rings(host, pt(0, 0), f32(200.0f), count);
    const StormRun r = run_storm(storm, host);
    // These are rumble counts as they stood before the step, not frame numbers, so they do not
    // depend on when the first bolt finished.
    EXPECT_EQ(r.thunder_counts, (std::vector<std::int32_t>{4, 23, 39, 48, 57}));
    EXPECT_EQ(r.first_done_frame, r.finished[0]);
    const int last_finish = *std::max_element(r.finished.begin(), r.finished.end());
    // Counting the frame that reports the first finished bolt as one, the tail's eighty-fifth
    // frame comes 84 later. The other term allows for the extra step in which the storm finds all
    // its bolts finished.
    EXPECT_EQ(r.end_frame, std::max(r.first_done_frame + 84, last_finish + 1));
    EXPECT_EQ(storm.events, 6);
  }
}

TEST(BrannochEff, AStormOfNoBoltsIsOverAtOnce) {
  RecordingEffectHost host;
  BoltStorm storm = make_rings(host, pt(0, 0), f32(200.0f), 0);
  EXPECT_EQ(host.draws(), 0u);
  // Comparing the whole result with a default StormStep covers the first_done report and the
  // centre as well as the running flag.
  EXPECT_EQ(step(storm, host), StormStep{});
}

TEST(BrannochEff, SparksRiseFromMinusAThousandToMinusAHundredInTwentySevenFrames) {
  RecordingEffectHost host;
  SparkField field = make_sparks(host, pt(100, -50, 0), 8);
  // Four draws for each spark and two for the field itself: 34 for eight sparks.
  EXPECT_EQ(host.draws(), 8u * 4u + 2u);
  EXPECT_GE(real(field.first), 50.0f - 100.0f);
  EXPECT_LT(real(field.first), 150.0f);
  for (std::size_t i = 0; i < field.sparks.size(); ++i) {
    const Spark& s = field.sparks[i];
    // The product is taken before the division, so the eight waits are 15, 16, 17, 18, 20, 21, 22
    // and 23. Dividing first would give the sparks equal waits in groups of four.
    EXPECT_EQ(s.delay, 15 + static_cast<std::int32_t>(5 * i / 4));
    EXPECT_EQ(s.position.z, f32(-1000.0f));
    const float dx = real(s.position.x) - 100.0f, dy = real(s.position.y) + 50.0f;
    // The spread is limited to 400 units round the centre; the extra 0.01 absorbs rounding in the
    // square root.
    EXPECT_LT(std::sqrt(dx * dx + dy * dy), 400.01f);
    EXPECT_GE(real(s.scale), 0.5f);
    EXPECT_LT(real(s.scale), 1.5f);
  }
  // The rise and the fade are timed on the first spark alone, while the loop runs until the whole
  // field has ended. It has the shortest wait, so it is the first to surface.
  const Spark& s = field.sparks[0];
  int rising = 0, fading = 0, frame = 0;
  std::vector<int> crackles;
  bool running = true;
  while (running && frame < 500) {
    ++frame;
    host.pushed.clear();
    // Copied by value, because s refers to the live spark and changes during the step. The frame
    // is judged by the state it began in.
    const SparkState before = s.state;
    running = step_sparks(field, host);
    for (const std::string& line : host.pushed)
      if (line.rfind("35 CueByte{56, ", 0) == 0) crackles.push_back(frame);
    if (before == SparkState::rising) {
      ++rising;
      if (s.state == SparkState::rising) {
        // 0x42055555 is the bit pattern of about 33.33, a twenty-seventh of the 900 units from
        // -1000 to -100. The sum goes through ps2f::add so that the comparison can be exact to the
        // bit.
        EXPECT_EQ(s.position.z, ps2f::add(s.previous.z, 0x42055555u));
      } else {
        // The frame it breaks the surface: held at -100.0, bursting and turning.
        EXPECT_EQ(rising, 27);
        // The height must equal -100.0 exactly; a sum of 27 rounded steps need not land on it.
        EXPECT_EQ(s.position.z, f32(-100.0f));
        ASSERT_GE(host.pushed.size(), 2u);
        // The first 23 characters cover the command's number, its name and the first eight digits
        // of its data. The rest is left out of the comparison.
        EXPECT_EQ(host.pushed[0].substr(0, 23), "22 EffectStart{00000000");
        EXPECT_EQ(host.pushed[1].substr(0, 23), "22 EffectStart{02000000");
      }
    }
    if (before == SparkState::fading) ++fading;
  }
  EXPECT_FALSE(running);
  EXPECT_EQ(fading, 15);
  // The crackle comes every twelve frames once the first thirty have passed.
  ASSERT_GE(crackles.size(), 2u);
  // Frames count from 1 here, so the cues fall on 36, 48, 60 and so on.
  for (std::size_t k = 0; k < crackles.size(); ++k) EXPECT_EQ(crackles[k], 36 + 12 * static_cast<int>(k));
}

TEST(BrannochEff, AnEmptySparkFieldEndsAtOnceButCountsItsFrames) {
  RecordingEffectHost host;
  // A negative count gives a field with no sparks, yet the field's own two draws are still taken.
  SparkField field = make_sparks(host, pt(0, 0), -4);
  EXPECT_EQ(host.draws(), 2u);
  // A return of false does not stop the field's clock: a caller that goes on stepping still
  // advances frames and can still set off the crackle.
  for (int k = 0; k < 36; ++k) EXPECT_FALSE(step_sparks(field, host));
  EXPECT_EQ(field.frames, 36);
  // The counts 35 and 47 sound: the 36th frame has count 35.
  EXPECT_EQ(host.pushed.size(), 1u);
}

// The world's two wrap operations, counted, moving every point by a marker so that a
// test sees which one a point went through.
class MarkingWorld final : public BattleWorld {
 public:
  // Returns the point unchanged, so this operation shows up only in its count.
  ps2f::Vec4 near_point(const ps2f::Vec4& p) const override {
    ++near_calls;
    return p;
  }
  ps2f::Vec4 wrap_point(const ps2f::Vec4& p) const override {
    ++wrap_calls;
    // The shift of 1000 along x is the marker. If just one end of a line were wrapped, its
    // direction would visibly swing toward x.
    return {ps2f::add(p.x, f32(1000.0f)), p.y, p.z, p.w};
  }
  // Mutable because the two overrides are const but still have to count.
  mutable int near_calls = 0, wrap_calls = 0;
};

TEST(BrannochEff, AParticleHeadsAlongItsLineAndReachesTheWorldsTwoWrapOperations) {
  testkit::BossFight f;
  MarkingWorld world;
  f.ctx.world = &world;
  BattleCtxHost host(f.ctx);
  // The start is wrapped too: from (1000, 0) toward (1000, 100) after the marker.
  const TrailParticle p = make_particle(host, pt(0, 0, 100), pt(0, 100, 0), f32(50.0f), f32(500.0f));
  // One wrap for the start and one for the target.
  EXPECT_EQ(world.wrap_calls, 2);
  EXPECT_EQ(world.near_calls, 1);
  EXPECT_TRUE(f.ctx.commands.empty());
  EXPECT_EQ(p.start, pt(0, 0, 100)) << "the start is kept as given";
  EXPECT_EQ(p.end_z, f32(0.0f));
  // Both ends carry the same marker, so it cancels and the heading is that of the plain offset (0,
  // 100).
  EXPECT_EQ(p.yaw, heading(pt(1000, 0, 100), pt(1000, 100, 0)));
  // A drop of 100 over a ground distance of 100 gives about 0.785 radians. The pitch is positive
  // although the particle goes down.
  EXPECT_NEAR(real(p.pitch), std::atan2(100.0f, 100.0f), 1e-6f);
  // Along +y and down at 45 degrees: speed 50 and the second vector 500 the same way.
  const float r = std::sqrt(0.5f);
  EXPECT_NEAR(real(p.velocity.x), 0.0f, 1e-3f);
  // 50 times 0.7071 is about 35.36 on y, and the same amount downward on z.
  EXPECT_NEAR(real(p.velocity.y), 50.0f * r, 1e-3f);
  EXPECT_NEAR(real(p.velocity.z), -50.0f * r, 1e-3f);
  EXPECT_NEAR(real(p.second.y), 500.0f * r, 1e-2f);
  EXPECT_NEAR(real(p.second.z), -500.0f * r, 1e-2f);
  EXPECT_EQ(p.one, f32(1.0f));
}

// A length that is zero, negative or below the least normal float leaves the second vector at (0,
// 0, 0, 1). The velocity is the same in all six cases.
TEST(BrannochEff, ASecondLengthCountsOnlyWhenPositiveAndNormal) {
  struct Case {
    const char* name;
    std::uint32_t second;
    bool counts;
  } kCases[] = {
      {"zero", 0, false},           {"negative zero", 0x80000000u, false}, {"subnormal", 0x00000001u, false},
      {"negative", f32(-3.0f), false}, {"least normal", 0x00800000u, true},  {"three", f32(3.0f), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingEffectHost host;
    // The line runs along +x, so nearly the whole length falls in one component. Split over two
    // axes, the least normal length would leave subnormal parts.
    const TrailParticle p = make_particle(host, pt(0, 0), pt(100, 0), f32(20.0f), c.second);
    EXPECT_EQ(host.draws(), 0u);
    EXPECT_EQ(host.near_calls, 1u);
    EXPECT_EQ(host.wrap_calls, 2u);
    if (c.counts) {
      EXPECT_NE(p.second, (ps2f::Vec4{0, 0, 0, f32(1.0f)}));
    } else {
      EXPECT_EQ(p.second, (ps2f::Vec4{0, 0, 0, f32(1.0f)}));
    }
    EXPECT_NEAR(real(p.velocity.x), 20.0f, 1e-4f);
  }
}

// The commands of a whole attack, a storm of 16 and a field of 128 stepped side by side
// to their ends, hashed: the same seed gives the same transcript in any process.
std::uint64_t attack_transcript(RecordingEffectHost& host) {
  // The storm is made before the field because both draw from the host's one generator; swapping
  // them, or the two steps below, would change the hash.
  BoltStorm storm = make_rings(host, pt(300, -200, 0), f32(200.0f), 16);
  SparkField field = make_sparks(host, pt(300, -200, 0), 128);
  testkit::BattleFnv fnv;
  bool storm_on = true, sparks_on = true;
  for (int frame = 0; frame < 1000 && (storm_on || sparks_on); ++frame) {
    // A piece that has ended is not stepped again, but its words still enter the hash until the
    // other one ends too.
    if (storm_on) storm_on = step(storm, host).running;
    if (sparks_on) sparks_on = step_sparks(field, host);
    std::vector<std::uint32_t> words;
    storm.append_words(words);
    field.append_words(words);
    for (const std::uint32_t w : words) fnv.u32(w);
  }
  EXPECT_FALSE(storm_on || sparks_on);
  // host.pushed is not cleared in this function, so it holds the commands of the whole run,
  // starting with the cue from make_rings.
  for (const std::string& line : host.pushed) fnv.text(line);
  return fnv.value();
}

TEST(BrannochEff, TheSameSeedGivesTheSameAttackInEveryProcess) {
  RecordingEffectHost a, b;
  const std::uint64_t first = attack_transcript(a);
  EXPECT_EQ(first, attack_transcript(b));
  // Equal draw counts also catch a draw whose value never reaches the hashed words or commands.
  EXPECT_EQ(a.draws(), b.draws());
  // Pinned, so that another process (or a changed step) must give the same.
  EXPECT_EQ(first, 0xd0a443c41197ad10u) << std::hex << first;
}

TEST(BrannochEff, ThePoolStepsTheStormAndTheSparksAndLeavesAScorchWhereTheFirstBoltFinished) {
  testkit::BossFight f;
  Mt19937 source;
  testkit::CountedRand rand(source);
  // The generator must be in the context before the pieces are made, since make_rings and
  // make_sparks draw through the host.
  f.ctx.rand = &rand;
  BattleCtxHost host(f.ctx);
  ObjectPool pool;
  auto storm = std::make_unique<EffectRecordState>();
  storm->sub_kind = 1;
  storm->record = PoolBox(std::make_unique<BoltStorm>(make_rings(host, pt(40, 50, 0), f32(200.0f), 4)));
  auto sparks = std::make_unique<EffectRecordState>();
  sparks->sub_kind = 2;
  sparks->record = PoolBox(std::make_unique<SparkField>(make_sparks(host, pt(40, 50, 0), 6)));
  PoolBlueprint storm_blueprint = PoolBlueprint::of_type(14), spark_blueprint = PoolBlueprint::of_type(15);
  // The returned slots matter: the loop below watches slot 0 for the storm and slot 1 for the
  // sparks.
  ASSERT_EQ(pool.spawn(f.ctx, 6, storm_blueprint, std::move(storm), pt(40, 50, 0), {}), 0);
  ASSERT_EQ(pool.spawn(f.ctx, 6, spark_blueprint, std::move(sparks), pt(40, 50, 0), {}), 1);
  const EffectRecordSteps steps = record_steps();
  EXPECT_NE(steps.trail, nullptr);
  std::optional<int> scorch;
  int frame = 0;
  for (; frame < 400 && (pool.at(0).kind == 6 || pool.at(1).kind == 6); ++frame) {
    // Spawning and stepping add to this list. Without the clear, an ObjectSpawned from an earlier
    // frame would be counted again.
    f.ctx.commands.clear();
    pool.step_kind6(f.ctx, false, steps, nullptr);
    for (const auto& c : f.ctx.commands) {
      const auto* spawned = std::get_if<cmd::ObjectSpawned>(&c);
      if (spawned == nullptr) continue;
      // At most one scorch may appear, however many of the four bolts finish.
      EXPECT_FALSE(scorch.has_value());
      scorch = frame;
      EXPECT_EQ(spawned->description[0], 2);
      // The scorch lies at the centre given to make_rings, not at a bolt's place on the ring.
      EXPECT_EQ(spawned->position, pt(40, 50, 0));
    }
  }
  EXPECT_TRUE(scorch.has_value());
  EXPECT_LT(frame, 400) << "both pieces end";
}

TEST(BrannochEffDeathTest, BrokenRecordsAndCountsStop) {
  RecordingEffectHost host;
  SparkField field;
  // Each record step checks the type it is handed, so a storm step on a spark field stops the
  // program. The death statements run in a child process and leave the parent's host and records
  // as they were.
  EXPECT_DEATH(step_storm_record(field, host), "a bolt storm's step on another record");
  BoltStorm storm;
  EXPECT_DEATH(step_spark_record(storm, host), "a spark field's step on another record");
  EXPECT_DEATH(make_rings(host, pt(0, 0), f32(200.0f), std::uint64_t{1} << 40), "allocation failure");
  BoltStorm grown = make_rings(host, pt(0, 0), f32(200.0f), 1);
  grown.bolts[0].state = BoltState::active;
  // Ordinary stepping keeps growth at 9 or less, so 10 is the first value past the range. The bolt
  // is set active so that the step does not merely count down its wait.
  grown.bolts[0].growth = 10;
  EXPECT_DEATH(step(grown, host), "index out of range");
}

TEST(BrannochEff, ATrailRainsItsParticlesRoundTheTargetEachLandingWithItsRequestsInOrder) {
  RecordingEffectHost host;
  const ps2f::Vec4 origin = pt(0, -1000, 3000), target = pt(0, 0, 0);
  Trail trail = make_trail(host, origin, target, 17, f32(500.0f), f32(50.0f));
  // Sixteen scattered particles take four draws each; the seventeenth, aimed straight at the
  // target, takes none.
  EXPECT_EQ(host.draws(), 16u * 4u);
  ASSERT_EQ(trail.particles.size(), 17u);
  for (std::size_t i = 0; i < 17; ++i) {
    const TrailEntry& e = trail.particles[i];
    EXPECT_EQ(e.particle.start, origin);
    EXPECT_EQ(e.particle.end_z, f32(0.0f));
    if (i < 16) {
      EXPECT_GE(e.delay, 31);
      EXPECT_LE(e.delay, 62);
      const float a = std::sqrt(real(e.particle.second.x) * real(e.particle.second.x) +
                                real(e.particle.second.y) * real(e.particle.second.y) +
                                real(e.particle.second.z) * real(e.particle.second.z));
      EXPECT_GE(a, 2.0f - 1e-3f);
      EXPECT_LE(a, 4.0f + 1e-3f);
    }
  }
  EXPECT_EQ(trail.particles[16].delay, 31);
  EXPECT_EQ(trail.particles[16].particle.yaw, heading(origin, target));
  std::vector<std::string> landings;
  std::vector<std::size_t> arrived;
  std::optional<ps2f::Vec4> head;
  int frame = 0;
  for (bool on = true; on && frame < 600; ++frame) {
    host.pushed.clear();
    // An arrival is a done flag that turns true within this step, so the flags are saved first.
    std::vector<bool> done_before;
    for (const TrailEntry& e : trail.particles) done_before.push_back(e.done);
    const TrailStep s = step_trail(trail, host);
    on = s.running;
    // A cursor through this frame's commands. Landings are matched in particle order, so
    // interleaved requests from two particles would fail.
    std::size_t at = 0;
    for (std::size_t i = 0; i < trail.particles.size(); ++i) {
      if (done_before[i] || !trail.particles[i].done) continue;
      arrived.push_back(i);
      // A burst at the landing, then its two cues there, then every eighth one's cue.
      const TrailParticle& p = trail.particles[i].particle;
      ASSERT_LT(at + 2, host.pushed.size());
      EXPECT_EQ(host.pushed[at].substr(0, 23), "22 EffectStart{01000000");
      const std::string place = battle::describe(cmd::CueAt{{p.start.x, p.start.y, p.end_z, f32(1.0f)}, 35});
      EXPECT_EQ(host.pushed[at + 1], place);
      // The last four characters of the first cue are its number and closing brace, " 35}".
      // Cutting them off compares the place alone, and the next line checks that this cue is 40.
      EXPECT_EQ(host.pushed[at + 2].substr(0, place.size() - 4), place.substr(0, place.size() - 4));
      EXPECT_EQ(host.pushed[at + 2].substr(place.size() - 4), " 40}");
      at += 3;
      // Of 17 particles, those at 0, 8 and 16 sound this extra cue.
      if (i % 8 == 0) {
        ASSERT_LT(at, host.pushed.size());
        EXPECT_EQ(host.pushed[at], "4 Cue{57}");
        ++at;
      }
      // The start field doubles as the current position once the particle flies, so landing means
      // its z has come down to end_z or below.
      EXPECT_TRUE(ps2f::le(p.start.z, p.end_z));
    }
    // The landings must account for all of the frame's commands; a particle still in flight sends
    // nothing.
    EXPECT_EQ(at, host.pushed.size());
    if (s.reported) {
      // The reported head follows the last particle, raised by 200.0.
      EXPECT_EQ(s.head.z, ps2f::add(trail.particles[16].particle.start.z, f32(200.0f)));
      head = s.head;
    }
  }
  EXPECT_LT(frame, 600);
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(arrived.size(), 17u);
  ASSERT_TRUE(head.has_value());
  EXPECT_FALSE(trail.alive);
  // The head came down from 3000.0 to the target's ground and 200.0 above it.
  EXPECT_LT(real(head->z), 400.0f);
}

TEST(BrannochEff, ATrailOfNoParticlesIsOverAndTheOneParticleTrailGoesStraightToTheTarget) {
  RecordingEffectHost host;
  Trail none = make_trail(host, pt(0, 0, 500), pt(0, 0), 0, f32(500.0f), f32(50.0f));
  EXPECT_TRUE(none.particles.empty());
  EXPECT_EQ(step_trail(none, host), TrailStep{});
  Trail one = make_trail(host, pt(0, 0, 500), pt(100, 0), 1, f32(500.0f), f32(50.0f));
  // Neither trail draws: the first has no particles, and the second has just the straight one.
  EXPECT_EQ(host.draws(), 0u);
  ASSERT_EQ(one.particles.size(), 1u);
  // The straight particle has a fixed second length of 3.0, where the scattered ones have between
  // 2 and 4.
  EXPECT_EQ(one.particles[0].particle.second, make_particle(host, pt(0, 0, 500), pt(100, 0), f32(50.0f), f32(3.0f)).second);
}

TEST(BrannochEff, ATrailInThePoolHandsItsHeadToTheCallerUntilItEnds) {
  testkit::BossFight f;
  Mt19937 source;
  f.ctx.rand = &source;
  BattleCtxHost host(f.ctx);
  ObjectPool pool;
  auto trail = std::make_unique<EffectRecordState>();
  trail->sub_kind = 0;
  trail->record = PoolBox(std::make_unique<Trail>(make_trail(host, pt(0, -1000, 3000), pt(0, 0), 50, f32(500.0f), f32(50.0f))));
  ASSERT_EQ(pool.spawn(f.ctx, 6, PoolBlueprint::of_type(13), std::move(trail), pt(0, -1000, 3000), {}), 0);
  // A starting value the trail should not report, so the first head handed over counts as a
  // change.
  ps2f::Vec4 head = pt(9, 9, 9);
  int frame = 0, heads = 0;
  for (; frame < 600 && pool.at(0).kind == 6; ++frame) {
    const ps2f::Vec4 before = head;
    pool.step_kind6(f.ctx, false, record_steps(), &head);
    // The pool gives no flag for a report, so one is recognised by the caller's point changing; a
    // repeated identical head would not be counted.
    if (head != before) ++heads;
  }
  EXPECT_LT(frame, 600);
  // The last particle waits 31 frames and then reports every frame it flies.
  EXPECT_GT(heads, 0);
  EXPECT_NE(head, pt(9, 9, 9));
}

}  // namespace
}  // namespace tovel::battle::brannoch::eff
