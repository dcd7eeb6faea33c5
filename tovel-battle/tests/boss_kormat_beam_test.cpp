// Kormat's beam: its particles' turns, their arrivals with the every-eighth cue, marker and
// flash, its effect commands and its end when the target leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/solo_fight.h"
#include "tovel/battle/boss/kormat/eff.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {
namespace {

using kormat::eff::KormatBeam;
using kormat::eff::KormatObject;
using kormat::eff::Particle;
using testkit::SoloFight;

Combat quiet_lists() {
  Combat c;
  c.kormat_normal = c.kormat_super = c.kormat_epitaph = {2, 10, -1};
  return c;
}

// The sub-kinds of the effect-kind-10 commands queued, in order.
std::vector<std::uint32_t> effect_sub_kinds(const BattleCtx& ctx) {
  std::vector<std::uint32_t> out;
  for (const BattleCommand& c : ctx.commands) {
    const auto* e = std::get_if<cmd::EffectStart>(&c);
    if (e == nullptr || e->request[0] != 10) continue;
    std::uint32_t sub = 0;
    std::memcpy(&sub, e->request.data() + 8, 4);
    out.push_back(sub);
  }
  return out;
}

std::size_t cues(const BattleCtx& ctx, std::int32_t cue) {
  std::size_t n = 0;
  for (const BattleCommand& c : ctx.commands) {
    if (const auto* at = std::get_if<cmd::CueAt>(&c); at != nullptr && at->cue == cue) ++n;
  }
  return n;
}

struct BeamRun {
  SoloFight f{6, quiet_lists()};
  KormatObject object;
  PoolObject entry;
  std::size_t beam_draws = 0;
  BeamRun() {
    f.take();
    const std::size_t before = f.rand.draws;
    object.beam = kormat::eff::make_beam(f.ctx, 0);
    beam_draws = f.rand.draws - before;
  }
  bool step() { return kormat::eff::step(object, entry, f.ctx, f.part()); }
};

TEST(KormatBeam, EachParticleWaitsItsTurnThenFlies) {
  struct Case {
    std::size_t particle;
    std::uint32_t first_flying_frame;
  } kCases[] = {{0, 2}, {1, 3}, {2, 5}, {8, 17}, {31, 60}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.particle);
    BeamRun run;
    EXPECT_EQ(run.beam_draws, 2 * KormatBeam::kParticles);
    EXPECT_EQ(run.object.beam.particles[c.particle].delay, static_cast<std::int32_t>((60 * c.particle) >> 5));
    std::uint32_t frame = 0;
    while (run.object.beam.particles[c.particle].state == Particle::waiting && frame < 100) {
      ++frame;
      ASSERT_TRUE(run.step());
    }
    EXPECT_EQ(frame, c.first_flying_frame);
  }
}

TEST(KormatBeam, EveryParticleArrivesAndOnlyEveryEighthLeavesItsMarkerCueAndFlash) {
  BeamRun run;
  std::size_t launches = 0, every_eighth = 0, flashes = 0, arrival_frames = 0, frames = 0;
  std::vector<std::uint32_t> commands_per_frame;
  bool lives = true;
  while (lives && frames < 600) {
    run.f.take();
    lives = run.step();
    ++frames;
    launches += cues(run.f.ctx, 63);
    const std::vector<std::uint32_t> subs = effect_sub_kinds(run.f.ctx);
    flashes += static_cast<std::size_t>(std::count(subs.begin(), subs.end(), 1u));
    const std::size_t arrivals = cues(run.f.ctx, 171);
    if (arrivals > 0) {
      ++arrival_frames;
      every_eighth += arrivals - 1;
    }
  }
  EXPECT_FALSE(lives);
  EXPECT_EQ(launches, 1u);
  EXPECT_EQ(every_eighth, 4u);
  EXPECT_EQ(flashes, 4u);
  EXPECT_GE(arrival_frames, 4u);
  EXPECT_EQ(run.f.objects_of_type(24).size(), 4u);
  for (const std::size_t i : run.f.objects_of_type(24)) EXPECT_EQ(run.f.part().pool.at(i).alive, 0);
  for (const auto& p : run.object.beam.particles) {
    EXPECT_EQ(p.state, Particle::done);
    EXPECT_EQ(p.scale, 0u);
  }
}

TEST(KormatBeam, EachParticleNotDoneDescribesItselfEveryFrame) {
  BeamRun run;
  ASSERT_TRUE(run.step());
  EXPECT_EQ(effect_sub_kinds(run.f.ctx), std::vector<std::uint32_t>(KormatBeam::kParticles, 2u));
}

TEST(KormatBeam, ATargetLeavingTurnsEveryParticleToFadingAndTheBeamEndsWithoutHits) {
  BeamRun run;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(run.step());
  run.f.scene.delist(0);
  run.f.take();
  ASSERT_TRUE(run.step());
  for (const auto& p : run.object.beam.particles) EXPECT_EQ(p.state, Particle::fading);
  std::uint32_t frames = 1;
  while (run.step()) ++frames;
  // 1.0 less a fifteenth fifteen times lies just below 0.
  EXPECT_EQ(frames, 15u);
  EXPECT_EQ(cues(run.f.ctx, 171), 0u);
  EXPECT_TRUE(run.f.objects_of_type(24).empty());
}

}  // namespace
}  // namespace tovel::battle
