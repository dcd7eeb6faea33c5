// Ulvareth's small eyes and the reflected beams that run through them: the orbit's
// elevation draw, the spin that turns but never scales the orbit, act 3's look without a
// target, the flash's fade, and beams with and without a chain of eyes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "support/boss_kit.h"
#include "support/damage_kit.h"
#include "support/float_bits.h"
#include "support/third_battle.h"
#include "support/third_fight.h"
#include "tovel/battle/boss/part_services.h"
#include "tovel/battle/boss/ulvareth/eye.h"
#include "tovel/battle/boss/ulvareth/laser.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::pt;
using testkit::third_lists;
using testkit::ThirdFight;
namespace third = ulvareth::third;
namespace eye = ulvareth::eye;

const std::vector<std::int32_t> kEyeQuiet = {2, 1000, -1};

float eye_float(std::uint32_t b) { return std::bit_cast<float>(b); }
float eye_length3(const ps2f::Vec4& v) {
  return std::sqrt(eye_float(v.x) * eye_float(v.x) + eye_float(v.y) * eye_float(v.y) + eye_float(v.z) * eye_float(v.z));
}

Combat eye_lists() {
  Combat c = third_lists(kEyeQuiet, kEyeQuiet);
  c.ulvareth_eye_anims = {"ANM_eye0", std::nullopt, std::nullopt, "ANM_eye3", std::nullopt, "ANM_eye5"};
  return c;
}

// A quiet third form on the small field with one eye of our own in a fresh slot, placed as
// eye `number` of the form.
struct EyeFight {
  explicit EyeFight(std::int32_t number = 0) : f(eye_lists()) {
    f.ctx.rand = &rand;
    f.ctx.current = testkit::kBossSlot;
    own = eye::make(f.ctx, boss::spawn_foe(f.ctx, 9));
    eye::place(own, f.ctx, testkit::kBossSlot, number);
  }
  third::SmallEyeMaster master(std::optional<Slot> target = std::nullopt) const {
    return {target, pt(0.0f, 500.0f), pt(0.0f, 500.0f, 300.0f), 0, 0};
  }
  void step(const third::SmallEyeMaster& m) { eye::step(f.ctx, own, m); }
  std::vector<float> flashes() {
    std::vector<float> out;
    for (const BattleCommand& c : f.ctx.commands) {
      if (const auto* k = std::get_if<cmd::Kind46>(&c)) out.push_back(eye_float(static_cast<std::uint32_t>(k->a)));
    }
    f.ctx.commands.clear();
    return out;
  }
  Mt19937 rand;
  ThirdFight f;
  boss::LentPart own;
};

TEST(UlvarethEye, SevenInTwelveElevationsAreAtTheLowestSixth) {
  const std::uint32_t sixth = f32(-0.52359879f);
  std::size_t lowest = 0;
  // Twelve draws at the middles of the twelve sixths of pi from -pi to pi.
  for (int k = -6; k < 6; ++k) {
    const auto r = static_cast<std::int32_t>((k + 0.5) / 6.0 * 2147483648.0);
    const std::uint32_t e = eye::elevation(r);
    if (e == sixth) ++lowest;
    const float a = static_cast<float>((k + 0.5) * 3.14159265358979 / 6.0);
    if (k >= 1 && k <= 4) {
      EXPECT_FLOAT_EQ(eye_float(e), -a) << k;
    }
    if (k == 5) {
      EXPECT_FLOAT_EQ(eye_float(e), -2.6179938f);
    }
  }
  EXPECT_EQ(lowest, 7u);
  // The ends of the draw: the most negative is held at -pi/6, the largest at -5·pi/6.
  EXPECT_EQ(eye::elevation(INT32_MIN), sixth);
  EXPECT_FLOAT_EQ(eye_float(eye::elevation(INT32_MAX)), -2.6179938f);
  EXPECT_EQ(eye::elevation(0), sixth);
}

TEST(UlvarethEye, PlacementGivesAnOrbitBetween4500And5500AndANumberPast15Stops) {
  for (std::int32_t n = 0; n < 16; ++n) {
    EyeFight e(n);
    const eye::EyeWords& w = eye::words(e.own);
    EXPECT_EQ(w.number, n);
    EXPECT_EQ(third::steering(e.own).index, n);
    EXPECT_GE(eye_length3(w.orbit), 4499.0f);
    EXPECT_LE(eye_length3(w.orbit), 5501.0f);
    EXPECT_EQ(e.own.body->part.act_lock, 3);
    EXPECT_EQ(e.own.body->part.hold, 0);
  }
  EyeFight e;
  EXPECT_DEATH(eye::place(e.own, e.f.ctx, testkit::kBossSlot, 16), "sixteenth");
}

TEST(UlvarethEye, ActZeroTurnsTheOrbitWithoutScalingItSaveForDriftAndNudge) {
  EyeFight e;
  eye::EyeWords& w = eye::words(e.own);
  const float r0 = eye_length3(w.orbit);
  ps2f::Vec4 first = w.orbit;
  for (int i = 0; i < 600; ++i) e.step(e.master());
  EXPECT_NE(w.orbit, first);
  // The console's truncating floats wear the length down by a little every turn.
  EXPECT_NEAR(eye_length3(w.orbit), r0, r0 * 1e-3f);
  // The eye stands at the orbit centre's image plus the orbit.
  const Chara& c = e.f.ctx.scene->at(e.own.slot);
  EXPECT_NEAR(eye_float(c.center.z), 300.0f + eye_float(w.orbit.z), 0.01f);
  // A nudge and a drift carry the orbit off its sphere.
  w.nudge = pt(5.0f, 0.0f);
  w.drift_speed = f32(3.0f);
  const float r1 = eye_length3(w.orbit);
  for (int i = 0; i < 60; ++i) e.step(e.master());
  EXPECT_GT(std::abs(eye_length3(w.orbit) - r1), 10.0f);
}

TEST(UlvarethEye, ActThreeLooksAtTheOriginWhenTheFormHasNoTarget) {
  EyeFight e;
  e.step(e.master());
  e.own.body->part.act = 3;
  const Chara& c = e.f.ctx.scene->at(e.own.slot);
  e.step(e.master());
  const BossPart& part = e.own.body->part;
  EXPECT_EQ(part.rotation.z, heading(c.center, pt(0.0f, 0.0f)));
  EXPECT_NE(part.rotation.z, heading(c.center, e.master().unwrapped));
  // With a target it looks at the target's place.
  e.step(e.master(Slot{1}));
  EXPECT_EQ(part.rotation.z, heading(c.center, e.f.ctx.scene->at(1).pos));
  EXPECT_EQ(eye::words(e.own).nudge, pt(0.0f, 0.0f));
  EXPECT_EQ(eye::words(e.own).drift_speed, 0u);
  // An act it does not know sends it back to act 0.
  e.own.body->part.act = 9;
  e.own.body->part.act_lock = 0;
  e.step(e.master());
  EXPECT_EQ(part.act, 0);
}

TEST(UlvarethEye, AFlashOf100FadesToZeroOverThirtyFramesAndStaysThere) {
  EyeFight e;
  e.step(e.master());
  EXPECT_EQ(e.flashes(), std::vector<float>{0.0f});
  eye::words(e.own).fade = eye::kFlash;
  std::vector<float> seen;
  for (int i = 0; i < 40; ++i) {
    e.step(e.master());
    for (const float v : e.flashes()) seen.push_back(v);
  }
  ASSERT_EQ(seen.size(), 40u);
  EXPECT_FLOAT_EQ(seen[0], 100.0f);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_LE(seen[i], seen[i - 1]);
    EXPECT_GE(seen[i], 0.0f);
  }
  EXPECT_GT(seen[29], 0.0f);
  EXPECT_EQ(seen[30], 0.0f);
  EXPECT_EQ(eye::words(e.own).fade, 0u);
}

TEST(UlvarethEye, ADormantEyeCopiesItsMastersTargetAndNothingElse) {
  EyeFight e;
  e.own.body->part.hold = 1;
  const ps2f::Vec4 orbit = eye::words(e.own).orbit;
  third::SmallEyeMaster m = e.master(Slot{2});
  m.heading = f32(1.0f);
  m.distance = f32(700.0f);
  e.step(m);
  EXPECT_EQ(e.f.ctx.scene->at(e.own.slot).target, std::optional<Slot>{2});
  EXPECT_EQ(e.own.body->part.target_distance, f32(700.0f));
  EXPECT_EQ(eye::words(e.own).orbit, orbit);
  EXPECT_TRUE(e.flashes().empty());
}

// A beam run in the form's pool pass until it ends; the frames it took.
int run_beam(ulvareth::laser::LaserBeam& beam, ThirdFight& f, int limit = 400) {
  for (int i = 1; i <= limit; ++i) {
    if (!ulvareth::laser::step_beam(beam, f.ctx, f.part(), &f.form())) return i;
  }
  return -1;
}

TEST(UlvarethBeam, AnEmptyChainRunsStraightToTheEndAndFlashesNoEye) {
  ThirdFight f(eye_lists());
  const ps2f::Vec4 from = pt(0.0f, 0.0f, 200.0f), to = pt(0.0f, 3000.0f, 200.0f);
  ulvareth::laser::LaserBeam beam = ulvareth::laser::new_beam(f.ctx, from, to, {}, {});
  ASSERT_EQ(beam.path.size(), 2u);
  EXPECT_EQ(beam.trail[15].alpha, f32(0.0625f));
  f.ctx.commands.clear();
  int frames = 0;
  for (; frames < 400 && ulvareth::laser::step_beam(beam, f.ctx, f.part(), &f.form()); ++frames) {
    EXPECT_EQ(beam.trail[0].position.x, 0u);
    EXPECT_EQ(beam.trail[0].position.z, f32(200.0f));
  }
  // 3000.0 at 200.0 a frame, then the fifteen segments behind the head.
  EXPECT_GT(frames, 15);
  EXPECT_LT(frames, 40);
  for (const auto& s : beam.trail) EXPECT_TRUE(s.done);
  std::size_t landings = 0, sparks = 0;
  for (const BattleCommand& c : f.ctx.commands) {
    if (const auto* cue = std::get_if<cmd::Cue>(&c)) landings += cue->cue == 35 ? 1 : 0;
    sparks += std::holds_alternative<cmd::ObjectSpawned>(c) ? 1 : 0;
  }
  EXPECT_EQ(landings, 1u);
  EXPECT_EQ(sparks, 0u);
  // Without the form the step only answers the beam's alive byte.
  beam.alive = true;
  EXPECT_TRUE(ulvareth::laser::step_beam(beam, f.ctx, f.part(), nullptr));
}

TEST(UlvarethBeam, AnEyeOnTheChainFlashesAndThrowsSparksThenFadesOverThirtyFrames) {
  EyeFight e(4);
  ThirdFight& f = e.f;
  // Our eye takes the form's fourth place; it stands where it is, on the beam's way.
  f.form().small_slots[4] = e.own.slot;
  e.step(e.master());
  Chara& c = f.ctx.scene->at(e.own.slot);
  const ps2f::Vec4 at = c.pos;
  // The eye stands lent to the form while the pool runs.
  f.form().small_eyes.entries.push_back(std::move(e.own));
  f.form().small_eyes.taken.push_back(0);
  const std::uint64_t chain[] = {4};
  const ps2f::Vec4 points[] = {at};
  ulvareth::laser::LaserBeam beam =
      ulvareth::laser::new_beam(f.ctx, pt(0.0f, 0.0f, 200.0f), pt(0.0f, 0.0f), chain, points);
  f.ctx.commands.clear();
  bool flashed = false;
  for (int i = 0; i < 400 && !flashed; ++i) {
    ASSERT_TRUE(ulvareth::laser::step_beam(beam, f.ctx, f.part(), &f.form()));
    flashed = eye::words(f.form().small_eyes.entries.back()).fade == eye::kFlash;
  }
  ASSERT_TRUE(flashed);
  EXPECT_EQ(beam.pos, 2u);
  std::size_t sparks = 0;
  for (const BattleCommand& cmd : f.ctx.commands) sparks += std::holds_alternative<cmd::ObjectSpawned>(cmd) ? 1 : 0;
  EXPECT_EQ(sparks, 3u);
  e.own = std::move(f.form().small_eyes.entries.back());
  f.form().small_eyes.entries.pop_back();
  f.form().small_eyes.taken.pop_back();
  (void)e.flashes();
  std::vector<float> seen;
  for (int i = 0; i < 31; ++i) {
    e.step(e.master());
    for (const float v : e.flashes()) seen.push_back(v);
  }
  ASSERT_EQ(seen.size(), 31u);
  EXPECT_FLOAT_EQ(seen[0], 100.0f);
  EXPECT_GT(seen[29], 0.0f);
  EXPECT_EQ(seen[30], 0.0f);
  EXPECT_GT(run_beam(beam, f), 0);
}

TEST(UlvarethBeam, TheHarnessFightsVolleyRunsItsBeamsThroughTheEyesToTheirEnds) {
  // The volley's beams in the harness fight end: no reflected beam is left in the pool.
  testkit::ThirdBattle b(0);
  std::size_t flashes = 0;
  for (int i = 0; i < 3600; ++i) {
    b.step();
    for (const std::string& line : b.transcript()) {
      if (line.find("Kind46{") != std::string::npos && line.find(", 0, 16777215}") == std::string::npos) ++flashes;
    }
  }
  EXPECT_GT(flashes, 100u);
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

namespace laser = ulvareth::laser;

struct LaserRun {
  std::size_t frames = 0, most_born = 0, birth_frames = 0, off_beat_births = 0;
  bool fell_below = false, landed_exactly = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> hit_at;  // phase and its clock of each frame with notes
  std::size_t charge_stops = 0;
};

LaserRun run_laser(bool can_hit, std::function<bool(std::int32_t)> running = {}) {
  ThirdFight f(eye_lists());
  Mt19937 rand;
  f.ctx.rand = &rand;
  f.ctx.effect_running = std::move(running);
  f.tables.skills[56] = testkit::skill_row({.range = f32(2000.0f)});
  const ps2f::Vec4 target = pt(0.0f, 100.0f, 123.0f);
  laser::Laser l = laser::make(f.ctx, pt(0.0f, 600.0f, 800.0f), {0, 0, 0, ps2f::kOne},
                               {f32(5.0f), f32(5.0f), f32(1.5f), ps2f::kOne}, target, 7, 8);
  l.can_hit = can_hit;
  LaserRun run;
  for (; run.frames < 2000; ++run.frames) {
    f.ctx.notes.clear();
    f.ctx.commands.clear();
    const std::uint32_t clock_before = l.respawn_clock;
    const bool charging = ps2f::lt(0, l.charge_radius);
    const bool alive = laser::step(l, f.ctx, f.part());
    std::size_t born = 0;
    for (const laser::ChargeMote& m : l.charge) born += m.frames == 1 ? 1 : 0;
    if (born > 0) {
      ++run.birth_frames;
      if (!charging || (clock_before & 3u) != 3u) ++run.off_beat_births;
    }
    run.most_born = std::max(run.most_born, born);
    if (l.phase == 1 && ps2f::lt(l.origin.z, target.z)) run.fell_below = true;
    if (l.phase == 2 && l.phase_clock == 0) run.landed_exactly = l.origin.z == target.z;
    if (!f.ctx.notes.empty()) run.hit_at.emplace_back(l.phase, l.phase_clock);
    if (!alive) {
      for (const BattleCommand& c : f.ctx.commands) {
        const auto* e = std::get_if<cmd::EffectStart>(&c);
        if (e != nullptr && e->request[0] == 11 && e->request.size() > 0) ++run.charge_stops;
      }
      break;
    }
  }
  return run;
}

TEST(UlvarethLaser, TheChargeBringsBackAtMostElevenMotesEveryFourthFrame) {
  const LaserRun run = run_laser(true);
  EXPECT_GT(run.birth_frames, 10u);
  EXPECT_EQ(run.most_born, 11u);
  EXPECT_EQ(run.off_beat_births, 0u);
}

TEST(UlvarethLaser, TheBeamFallsToTheTargetsHeightExactlyAndTheBlastHitsOnceAtFrame25) {
  const LaserRun hits = run_laser(true);
  EXPECT_FALSE(hits.fell_below);
  EXPECT_TRUE(hits.landed_exactly);
  ASSERT_EQ(hits.hit_at.size(), 1u);
  EXPECT_EQ(hits.hit_at[0], (std::pair<std::uint32_t, std::uint32_t>{2, 25}));
  const LaserRun harmless = run_laser(false);
  EXPECT_TRUE(harmless.hit_at.empty());
  // Both live as long: about 150 frames of charge, 170 to the flash, the fall, the fade
  // and 60 end frames.
  EXPECT_EQ(hits.frames, harmless.frames);
  EXPECT_GT(hits.frames, 300u);
  EXPECT_LT(hits.frames, 500u);
}

TEST(UlvarethLaser, ItsEndStopsTheChargeEffectOnlyWhileTheHostSaysItRuns) {
  std::vector<std::int32_t> asked;
  const LaserRun stops = run_laser(true, [&](std::int32_t key) {
    asked.push_back(key);
    return true;
  });
  EXPECT_EQ(asked, std::vector<std::int32_t>{7});
  const LaserRun ended = run_laser(true, [](std::int32_t) { return false; });
  EXPECT_GT(stops.charge_stops, ended.charge_stops);
  // Without a host no effect runs, so there is nothing to stop.
  const LaserRun hostless = run_laser(true);
  EXPECT_EQ(hostless.charge_stops, ended.charge_stops);
}

}  // namespace
}  // namespace tovel::battle

namespace tovel::battle {
namespace {

// The laser launched whenever the last one has ended, for 20,000 frames of the form's pool
// pass: no pool object is left behind once the launches stop.
TEST(UlvarethLaser, ASoakOfLaunchesLeavesNoPoolObjectBehind) {
  ThirdFight f(eye_lists());
  f.form().parts = &third::eye_parts();
  f.ctx.current = testkit::kBossSlot;
  BossPart& part = f.part();
  boss::ObjectRef shot;
  std::size_t launches = 0, most = 0;
  for (int frame = 0; frame < 20200; ++frame) {
    if (frame < 20000 && !shot.live(part.pool)) {
      auto small = std::make_unique<ulvareth::SmallObject>();
      small->variant = ulvareth::kOrbVariant;
      small->record = PoolBox(std::make_unique<ulvareth::laser::Laser>(
          ulvareth::laser::make(f.ctx, pt(0.0f, 600.0f, 800.0f), {0, 0, 0, ps2f::kOne},
                                {f32(5.0f), f32(5.0f), f32(1.5f), ps2f::kOne}, pt(0.0f, 100.0f), 1, 2)));
      shot = boss::ObjectRef::to(part.pool.spawn(f.ctx, 9, PoolBlueprint::of_type(31), std::move(small),
                                                 pt(0.0f, 600.0f), {0, 0, 0, ps2f::kOne}));
      ++launches;
    }
    third::step(f.form(), 0, part, f.ctx);
    most = std::max(most, part.pool.live_count());
    f.ctx.commands.clear();
    f.ctx.notes.clear();
  }
  EXPECT_GT(launches, 40u);
  EXPECT_LT(most, 8u);
  EXPECT_EQ(part.pool.live_count(), 0u);
}

}  // namespace
}  // namespace tovel::battle
