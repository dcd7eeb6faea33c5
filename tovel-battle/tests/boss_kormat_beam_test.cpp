// Kormat's beam and ring: the beam's particles' turns, their arrivals with the every-eighth
// cue, marker and flash, its effect commands and its end when the target leaves; the ring's
// flash, burst and fall, its snapshots and its landings.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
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

// Code 2 waits 10 frames and -1 goes back to the first code, so all three pattern lists just idle
// and Kormat starts no attack of his own that could mix commands into the counts.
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
    // The sub-kind is a four-byte word at byte 8 of the request; memcpy reads it whatever the
    // alignment of the byte array.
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

// Drives a beam by hand: object and entry stand outside the fight's pool, and step() calls the
// effect's own step rather than running a fight frame. f is declared first because the constructor
// body builds the beam from its context.
struct BeamRun {
  SoloFight f{6, quiet_lists()};
  KormatObject object;
  PoolObject entry;
  std::size_t beam_draws = 0;
  BeamRun() {
    f.take();
    // The draw count is taken on both sides of make_beam, so the draws of the fight's set-up do
    // not enter beam_draws.
    const std::size_t before = f.rand.draws;
    object.beam = kormat::eff::make_beam(f.ctx, 0);
    beam_draws = f.rand.draws - before;
  }
  bool step() { return kormat::eff::step(object, entry, f.ctx, f.part()); }
};

TEST(KormatBeam, EachParticleWaitsItsTurnThenFlies) {
  // The first flying frame is the delay plus 2. Particle 8 has 60 * 8 >> 5 = 15 and flies on frame
  // 17; particle 31 has 1860 >> 5 = 58 and flies on frame 60.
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
    // The bound of 100 ends the loop for a particle that stays waiting, and the frame check below
    // then fails instead of the test hanging.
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
    // The queue is emptied before the step, so what is counted afterwards belongs to this one
    // frame and nothing is counted twice.
    run.f.take();
    lives = run.step();
    ++frames;
    launches += cues(run.f.ctx, 63);
    const std::vector<std::uint32_t> subs = effect_sub_kinds(run.f.ctx);
    flashes += static_cast<std::size_t>(std::count(subs.begin(), subs.end(), 1u));
    const std::size_t arrivals = cues(run.f.ctx, 171);
    // One cue 171 is put down to the frame's arrivals as a whole and any further one to an eighth
    // particle, so two cues add 1 and one cue adds 0. The guard keeps the unsigned subtraction
    // from wrapping in a frame without arrivals.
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
  // The markers are still found by type after they have ended, so the count of 4 above covers
  // entries whose alive is 0.
  for (const std::size_t i : run.f.objects_of_type(24)) EXPECT_EQ(run.f.part().pool.at(i).alive, 0);
  for (const auto& p : run.object.beam.particles) {
    EXPECT_EQ(p.state, Particle::done);
    EXPECT_EQ(p.scale, 0u);
  }
}

TEST(KormatBeam, EachParticleNotDoneDescribesItselfEveryFrame) {
  BeamRun run;
  ASSERT_TRUE(run.step());
  // Particle 0 starts flying on frame 2, so all of them are still waiting here and yet each sends
  // its sub-kind 2. The queue was last emptied before make_beam, so this also shows that building
  // the beam sends no kind-10 command.
  EXPECT_EQ(effect_sub_kinds(run.f.ctx), std::vector<std::uint32_t>(KormatBeam::kParticles, 2u));
}

TEST(KormatBeam, ATargetLeavingTurnsEveryParticleToFadingAndTheBeamEndsWithoutHits) {
  BeamRun run;
  // After five frames particles 0, 1 and 2 are flying (from frames 2, 3 and 5) and particle 3,
  // with a delay of 5, still waits. Both states are therefore present when the target goes.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(run.step());
  run.f.scene.delist(0);
  run.f.take();
  ASSERT_TRUE(run.step());
  for (const auto& p : run.object.beam.particles) EXPECT_EQ(p.state, Particle::fading);
  // Counts the steps that returned true, starting with the one asserted above; the step that
  // returns false is not included.
  std::uint32_t frames = 1;
  while (run.step()) ++frames;
  // 1.0 less a fifteenth fifteen times lies just below 0.
  EXPECT_EQ(frames, 15u);
  EXPECT_EQ(cues(run.f.ctx, 171), 0u);
  EXPECT_TRUE(run.f.objects_of_type(24).empty());
}

// Like BeamRun, but variant 1 makes the same step function drive the ring instead of the beam. The
// queue is emptied before make_ring, so the commands of the ring's creation are there for the test
// to read.
struct RingRun {
  SoloFight f{6, quiet_lists()};
  KormatObject object;
  PoolObject entry;
  RingRun() {
    f.part().view.camera_state = 0;
    f.take();
    object.variant = 1;
    object.ring = kormat::eff::make_ring(f.part(), f.ctx, testkit::pt(300.0f, 200.0f), 0, 7);
  }
  bool step() { return kormat::eff::step(object, entry, f.ctx, f.part()); }
};

// The float word of an effect-kind-10 command at a word position.
std::uint32_t effect_word(const cmd::EffectStart& e, std::size_t word) {
  std::uint32_t w = 0;
  // Word 0 is the sub-kind at byte 8 and word 1 starts at byte 12, which for sub-kind 3 holds the
  // flash value as float bits.
  std::memcpy(&w, e.request.data() + 8 + 4 * word, 4);
  return w;
}

TEST(KormatRing, ItFlashesDownOverElevenFramesBurstsFallsAndGivesTheViewBack) {
  RingRun run;
  EXPECT_EQ(effect_sub_kinds(run.f.ctx), (std::vector<std::uint32_t>{4, 5}));
  EXPECT_EQ(run.f.part().view.mode, 5);
  // This is the 7 passed last to make_ring.
  EXPECT_EQ(run.f.part().view.view.point.x, 7u);
  std::vector<float> flashes;
  std::size_t landings = 0, frames = 0, snapshots = 0;
  bool lives = true;
  while (lives && frames < 1000) {
    run.f.take();
    // Read before the step and compared again after it, so the frame in which the ring passes into
    // state 4 is left out of the position check.
    const bool before_burst = run.object.ring.ring_state < 4;
    lives = run.step();
    ++frames;
    for (const BattleCommand& c : run.f.ctx.commands) {
      const auto* e = std::get_if<cmd::EffectStart>(&c);
      if (e == nullptr || e->kind() != 10) continue;
      const std::uint32_t sub = effect_word(*e, 0);
      if (sub == 3) flashes.push_back(std::bit_cast<float>(effect_word(*e, 1)));
      if (sub == 6) ++landings;
      if (sub == 5) {
        ++snapshots;
        EXPECT_EQ(e->owned.size(), 14u * 5u);
      }
    }
    if (before_burst && run.object.ring.ring_state < 4) {
      // Until the burst, pieces 8 to 13 stay at the zero vector.
      for (std::size_t i = 8; i < 14; ++i) EXPECT_EQ(run.object.ring.pieces[i].position, ps2f::Vec4{});
    }
  }
  EXPECT_FALSE(lives);
  const std::vector<float> kFlash = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100, 0};
  EXPECT_EQ(flashes, kFlash);
  EXPECT_EQ(landings, 14u);
  for (const auto& p : run.object.ring.pieces) EXPECT_EQ(p.state, kormat::eff::Piece::landed);
  // Every frame but the last landing's and state 6's sends a snapshot.
  EXPECT_EQ(snapshots + 1 + 26, frames);
  EXPECT_NE(run.f.part().view.mode, 5);
  EXPECT_EQ(run.f.objects_of_type(5).size(), 1u);
}

TEST(KormatRing, APieceLandsAsTheModelOfItsVariant) {
  const std::int32_t kModels[] = {2, 1, 0, 3, 4, 5, 1, 2};
  for (std::int32_t v = 0; v < 8; ++v) EXPECT_EQ(kormat::eff::landing_model(v), kModels[v]) << v;
  // Variant 14 gives the model of variant 6, so the choice repeats after eight variants and does
  // not run past the table.
  EXPECT_EQ(kormat::eff::landing_model(8 + 6), 1);
}

}  // namespace
}  // namespace tovel::battle
