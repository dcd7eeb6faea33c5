#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "support/boss_kit.h"
#include "tovel/battle/breath.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {
namespace {

using testkit::f32;
using testkit::pt;

float breath_float(std::uint32_t v) { return std::bit_cast<float>(v); }

// A flat floor at height 0 and, optionally, a wall across x = wall_x.
class FloorAndWall final : public BreathHost {
 public:
  explicit FloorAndWall(float wall_x = 1e9f) : wall_x_(wall_x) {}
  std::uint32_t ray(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t mask) override {
    EXPECT_EQ(mask, 0x40000000u);
    const float a = breath_float(from.x), b = breath_float(to.x);
    return (a < wall_x_) != (b < wall_x_) ? f32(std::fabs(wall_x_ - a)) : f32(-1.0f);
  }
  std::uint32_t ground(const ps2f::Vec4&, std::uint32_t mask) override {
    EXPECT_EQ(mask, 0x20000002u);
    return 0;
  }
  ps2f::Vec4 image(const ps2f::Vec4& p) override { return p; }
  ps2f::Vec4 wrap(const ps2f::Vec4& p) override { return p; }

 private:
  float wall_x_;
};

// Straight along +x from the emitter's place, no growth, sizes of 2.
BreathInfo straight(std::uint16_t first, std::uint16_t last, std::uint16_t mask) {
  BreathInfo info;
  info.words.velocity = {f32(10.0f), 0, 0};
  info.words.start_size = f32(2.0f);
  info.words.lifetime = 100;
  info.words.first_frame = first;
  info.words.last_frame = last;
  info.words.mask = mask;
  info.orientation = 1;
  info.owner = 77;
  return info;
}

ps2f::Mat4 at(const ps2f::Vec4& p) {
  ps2f::Mat4 m = ps2f::Mat4::identity();
  m[3] = p;
  return m;
}

std::size_t spheres(const std::vector<BreathOutput>& out) {
  std::size_t n = 0;
  for (const BreathOutput& o : out) n += std::holds_alternative<BreathHit>(o) ? 1 : 0;
  return n;
}

TEST(Breath, AWindowWithMaskOneEmitsOnEvenFramesOnly) {
  const BreathInfo info = straight(0, 30, 1);
  Breath b = Breath::make(info);
  for (std::int16_t frame = 0; frame <= 40; ++frame) {
    const std::int32_t before = b.live;
    b.emit(info, true, f32(1.0f), frame, at(pt(0, 0, 100)));
    EXPECT_EQ(b.live - before, (frame % 2 == 0 && frame <= 30) ? 1 : 0) << frame;
  }
  EXPECT_EQ(b.live, 16);
  for (std::int32_t n = 0; n < 16; ++n) {
    EXPECT_EQ(b.particles[static_cast<std::size_t>(n)].phase, ps2f::div(ps2f::from_i32(n), ps2f::from_i32(15)));
  }
  EXPECT_EQ(b.particles[16].active, 0);
}

TEST(Breath, EmissionNeedsTheBreathOnStrongAndAFreeParticle) {
  const BreathInfo info = straight(0, 200, 0);
  struct Case {
    const char* name;
    bool on;
    std::uint32_t strength;
    std::int32_t live;
  } kCases[] = {
      {"off", false, f32(1.0f), 0},
      {"just 0.05", true, 0x3D4CCCCCu, 0},
      {"just above 0.05", true, 0x3D4CCCCDu, 64},
      {"negative", true, f32(-1.0f), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Breath b = Breath::make(info);
    for (std::int16_t frame = 0; frame < 70; ++frame) b.emit(info, c.on, c.strength, frame, at(pt(0, 0, 100)));
    EXPECT_EQ(b.live, c.live);
  }
  // The widest mask still divides: the window's step count is 0, no fault.
  const BreathInfo wide = straight(0, 30, 0xFFFF);
  Breath b = Breath::make(wide);
  for (std::int16_t frame = 0; frame <= 30; ++frame) b.emit(wide, true, f32(1.0f), frame, at(pt(0, 0, 100)));
  EXPECT_EQ(b.live, 1);
}

TEST(Breath, TheConesMiddleKeepsItsForwardSpeedAndItsEdgeSlows) {
  // A window of two steps: the second particle sits at phase 0.5.
  const BreathInfo info = straight(0, 2, 0);
  Breath b = Breath::make(info);
  b.emit(info, true, f32(1.0f), 0, at(pt(0, 0, 500)));
  b.emit(info, true, f32(1.0f), 1, at(pt(0, 1000, 500)));
  ASSERT_EQ(b.particles[1].phase, f32(0.5f));
  FloorAndWall host;
  testkit::SteadyRand rand;
  std::vector<BreathOutput> out;
  b.step(host, rand, out);
  EXPECT_EQ(b.particles[1].velocity.x, f32(10.0f));
  EXPECT_NEAR(breath_float(b.particles[0].velocity.x), 10.0f * std::cos(-0.25f * 3.14159265f), 1e-5f);
  EXPECT_NEAR(breath_float(b.particles[1].position.x), 10.0f, 1e-4f);
  EXPECT_EQ(b.particles[1].state, BreathParticle::kFlying);
  // Flying high: drawn, never a sphere, nothing drawn from the random source.
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(spheres(out), 0u);
  EXPECT_EQ(rand.draws, 0u);
  const auto& draw = std::get<BreathDraw>(out[1]);
  EXPECT_EQ(draw.index, 1u);
  EXPECT_EQ(draw.frame, 4);
  EXPECT_EQ(draw.alpha, f32(0.36f));
}

TEST(Breath, AParticleThatMeetsTheGroundSpreadsAndRidesAboveIt) {
  BreathInfo info = straight(0, 10, 0);
  info.words.velocity = {0, 0, f32(-10.0f)};
  Breath b = Breath::make(info);
  b.emit(info, true, f32(1.0f), 0, at(pt(0, 0, 1)));
  FloorAndWall host;
  testkit::SteadyRand rand;
  std::vector<BreathOutput> out;
  b.step(host, rand, out);
  const BreathParticle& p = b.particles[0];
  EXPECT_EQ(p.state, BreathParticle::kSpreading);
  EXPECT_EQ(p.age, 0);
  EXPECT_EQ(p.grounded, 1);
  // 15 times the size y of 2.
  EXPECT_EQ(p.position.z, f32(30.0f));
  EXPECT_EQ(spheres(out), 0u);
}

TEST(Breath, ContactLeavesSpheresOnAgesOneThreeAndFive) {
  BreathInfo info = straight(0, 10, 0);
  info.words.velocity = {f32(5.0f), 0, f32(-10.0f)};
  Breath b = Breath::make(info);
  b.emit(info, true, f32(1.0f), 0, at(pt(0, 0, 1)));
  FloorAndWall host;
  testkit::SteadyRand rand;
  std::vector<std::size_t> ages_with_spheres;
  for (int i = 0; i < 9; ++i) {
    std::vector<BreathOutput> out;
    const ps2f::Vec4 before = b.particles[0].position;
    b.step(host, rand, out);
    if (spheres(out) == 0) continue;
    ages_with_spheres.push_back(b.particles[0].age);
    const auto& hit = std::get<BreathHit>(out[0]);
    EXPECT_EQ(hit.owner, 77);
    // Every draw is 2^30: each offset is half of 50.
    EXPECT_EQ(hit.centre.x, ps2f::add(before.x, f32(25.0f)));
    EXPECT_EQ(hit.centre.z, ps2f::add(before.z, f32(25.0f)));
    EXPECT_TRUE(std::holds_alternative<BreathDraw>(out[1]));
  }
  EXPECT_EQ(ages_with_spheres, (std::vector<std::size_t>{1, 3, 5}));
  EXPECT_EQ(rand.draws, 9u);
}

TEST(Breath, AWallStopsTheRunAndTheParticleEndsWithItsLifetime) {
  BreathInfo info = straight(0, 10, 0);
  info.words.lifetime = 3;
  Breath b = Breath::make(info);
  b.emit(info, true, f32(1.0f), 0, at(pt(0, 0, 500)));
  FloorAndWall host(10.0f);  // the first step covers 10 cos(pi/4), the second crosses
  testkit::SteadyRand rand;
  std::vector<BreathOutput> out;
  b.step(host, rand, out);
  EXPECT_EQ(b.particles[0].hit, 0);
  b.step(host, rand, out);
  EXPECT_EQ(b.particles[0].hit, 1);
  EXPECT_EQ(b.particles[0].state, BreathParticle::kSpreading);
  EXPECT_EQ(b.particles[0].velocity.x, 0u);
  EXPECT_EQ(b.live, 1);
  b.step(host, rand, out);
  EXPECT_EQ(b.particles[0].active, 0);
  EXPECT_EQ(b.live, 0);
  out.clear();
  b.step(host, rand, out);
  EXPECT_TRUE(out.empty());
}

TEST(BreathAngles, AnglesComeBackFromTheirMatrixAndAimTheForwardAxis) {
  const float kTriples[][3] = {{0.3f, -0.4f, 1.2f}, {-1.0f, 0.2f, -2.5f}, {0.0f, 0.0f, 0.0f}, {1.4f, 0.7f, 3.0f}};
  for (const auto& t : kTriples) {
    SCOPED_TRACE(t[2]);
    const ps2f::Mat4 m = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), {f32(t[0]), f32(t[1]), f32(t[2]), 0});
    const ps2f::Vec4 a = angles_from_matrix(m);
    EXPECT_NEAR(breath_float(a.x), t[0], 1e-4f);
    EXPECT_NEAR(breath_float(a.y), t[1], 1e-4f);
    EXPECT_NEAR(breath_float(a.z), t[2], 1e-4f);
  }
  const float kDirections[][3] = {{1, 0, 0}, {0, 3, 0}, {-2, -2, 1}, {0.5f, 0, -4}, {0, -1, 0}};
  for (const auto& d : kDirections) {
    SCOPED_TRACE(d[0] + 10 * d[1]);
    const ps2f::Vec4 a = aim_angles({f32(d[0]), f32(d[1]), f32(d[2]), 0});
    EXPECT_EQ(a.y, 0x80000000u);
    const ps2f::Vec4 v =
        ps2f::Mat4::apply(ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), a), {f32(1.0f), 0, 0, 0});
    const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    EXPECT_NEAR(breath_float(v.x), d[0] / n, 1e-4f);
    EXPECT_NEAR(breath_float(v.y), d[1] / n, 1e-4f);
    EXPECT_NEAR(breath_float(v.z), d[2] / n, 1e-4f);
  }
}

TEST(BreathAngles, TheTurnMatrixIsTheThreeRotationsToTheBit) {
  const auto check = [](const ps2f::Vec4& a) {
    const ps2f::Mat4 want = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), a);
    const ps2f::Mat4 got = turn_matrix(a);
    if (got == want) return true;
    ADD_FAILURE() << std::hex << "angles " << a.x << " " << a.y << " " << a.z;
    return false;
  };
  // The edges of the sine-cosine pairs: zeros of both signs, a zero-exponent angle, the
  // quarter and half turns and their neighbours, and past a turn.
  const std::uint32_t kEdges[] = {0,          0x80000000u, 0x00000001u, 0x80400000u, 0x3FC90FDBu, 0xBFC90FDBu,
                                  0x3FC90FDAu, 0x3FC90FDCu, 0x40490FDBu, 0xC0490FDBu, 0x40490FDAu, 0x40C90FDBu,
                                  0x33800000u, 0xB3800000u, 0x3F800000u, 0xC0000000u};
  for (std::uint32_t x : kEdges)
    for (std::uint32_t y : kEdges)
      for (std::uint32_t z : kEdges)
        if (!check({x, y, z, 0})) return;
  // A dense sweep over a turn and a half either way, with the level second angle every
  // particle aims with and with ones of its own.
  constexpr int kSteps = 240;
  for (int i = 0; i <= kSteps; ++i) {
    for (int j = 0; j <= kSteps; ++j) {
      const std::uint32_t x = f32(-4.7f + 9.4f * static_cast<float>(i) / kSteps);
      const std::uint32_t z = f32(-4.7f + 9.4f * static_cast<float>(j) / kSteps);
      const std::uint32_t y = (i + j) % 3 == 0 ? 0x80000000u : f32(-3.2f + 6.4f * static_cast<float>(j) / kSteps);
      if (!check({x, y, z, 0})) return;
    }
  }
  // Bit patterns at random within the same range.
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (int n = 0; n < 20000; ++n) {
    const auto angle = [&] { return (next() % 0x40980000u) | (next() & 0x80000000u); };
    if (!check({angle(), angle(), angle(), 0})) return;
  }
}

TEST(Breath, AReusedParticleTestsForWallsAgainAndHurtsOnlyInContact) {
  BreathInfo info = straight(0, 10, 0);
  info.words.lifetime = 3;
  Breath b = Breath::make(info);
  FloorAndWall host(10.0f);
  testkit::SteadyRand rand;
  std::vector<BreathOutput> out;
  // Its first life ends against the wall.
  b.emit(info, true, f32(1.0f), 0, at(pt(0, 0, 500)));
  for (int i = 0; i < 3; ++i) b.step(host, rand, out);
  ASSERT_EQ(b.particles[0].active, 0);
  ASSERT_EQ(b.particles[0].hit, 1);
  // Its second starts well past the wall, high above the floor: it flies free and
  // leaves no sphere, then meets the wall on its way back.
  b.emit(info, true, f32(1.0f), 0, at(pt(20, 0, 500)));
  EXPECT_EQ(b.particles[0].hit, 0);
  out.clear();
  b.step(host, rand, out);
  EXPECT_EQ(spheres(out), 0u);
  EXPECT_EQ(b.particles[0].state, BreathParticle::kFlying);
  b.particles[0].position.x = f32(5.0f);
  b.step(host, rand, out);
  EXPECT_EQ(b.particles[0].hit, 1);
  EXPECT_EQ(b.particles[0].state, BreathParticle::kSpreading);
}

// FNV-1a over the words of every record a run gives and of every particle after it.
struct Digest {
  std::uint64_t value = 0xCBF29CE484222325ull;
  void add(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) value = (value ^ ((word >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  }
  void add(const ps2f::Vec4& v) {
    for (int k = 0; k < 4; ++k) add(v[k]);
  }
};

TEST(Breath, ManyFramesOfTwoConesKeepEveryBitOfTheParticleByParticleStep) {
  // Two cones of both orientations, turned a little more each frame, with a rising and
  // sideways drift and a spread, against a floor and a wall: particles fly, land, meet
  // the wall, hurt, run out and are emitted again. Each step's aims must be the single
  // aim of the way each particle went, and the whole run the digest the particle-by-
  // particle step gave.
  BreathInfo info;
  info.words.velocity = {f32(9.0f), f32(0.75f), f32(-0.5f)};
  info.words.start_size = f32(3.0f);
  info.words.flight_growth = {f32(0.02f), f32(-0.01f), f32(0.03f)};
  info.words.flight_size_growth = f32(0.4f);
  info.words.spread = {f32(-0.2f), f32(0.1f), f32(0.05f)};
  info.words.spread_size_growth = f32(0.3f);
  info.words.lifetime = 70;
  info.words.last_frame = 400;
  info.owner = 5;
  BreathInfo other = info;
  other.orientation = 1;
  other.words.velocity = {f32(6.0f), f32(-1.5f), f32(2.0f)};
  Breath cones[2] = {Breath::make(info), Breath::make(other)};
  FloorAndWall host(-60.0f);
  testkit::SteadyRand rand;
  std::vector<BreathOutput> out;
  Digest digest;
  std::size_t hurt = 0, walled = 0, flown = 0;
  for (std::int16_t frame = 0; frame < 240; ++frame) {
    for (int c = 0; c < 2; ++c) {
      Breath& b = cones[c];
      const ps2f::Vec4 turn{f32(0.01f * frame), f32(c ? 0.3f : 0.0f), f32(-0.02f * frame + 0.7f * c), 0};
      ps2f::Mat4 mouth = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), turn);
      mouth[3] = pt(0, 10.0f * c, 150.0f + frame % 7);
      b.emit(c ? other : info, true, f32(0.9f), frame, mouth);
      const auto before = b.particles;
      out.clear();
      b.step(host, rand, out);
      hurt += spheres(out);
      for (std::size_t i = 0; i < Breath::kParticles; ++i) {
        if (before[i].active == 0) continue;
        walled += b.particles[i].hit;
        flown += b.particles[i].state == BreathParticle::kFlying ? 1 : 0;
        const ps2f::Vec4 went = ps2f::Vec4::sub(b.particles[i].position, before[i].position);
        ASSERT_EQ(b.particles[i].angles, aim_angles(went)) << frame << " " << i;
      }
      for (const BreathOutput& o : out) {
        if (const auto* d = std::get_if<BreathDraw>(&o)) {
          digest.add(static_cast<std::uint64_t>(d->kind) << 48 | std::uint64_t{d->frame} << 32 | d->alpha);
          digest.add(d->index);
          digest.add(std::uint64_t{d->size_x} << 32 | d->size_y);
          digest.add(d->position);
        } else {
          const auto& h = std::get<BreathHit>(o);
          digest.add(std::uint64_t{h.radius} << 32 | static_cast<std::uint32_t>(h.owner));
          digest.add(h.centre);
          digest.add(h.direction);
        }
      }
    }
  }
  for (const Breath& b : cones) {
    for (const BreathParticle& p : b.particles) {
      digest.add(p.angles);
      digest.add(p.velocity);
      digest.add(std::uint64_t{p.state} << 32 | p.age);
    }
  }
  EXPECT_GT(hurt, 100u);
  EXPECT_GT(walled, 100u);
  EXPECT_GT(flown, 1000u);
  EXPECT_EQ(digest.value, 0x83083738898F2A9Bull) << std::hex << digest.value;
}

}  // namespace
}  // namespace tovel::battle
