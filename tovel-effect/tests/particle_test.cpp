// The particle system on the fixture's world against a scripted host: the row
// conversion, emission counts and order, the free-slot search, lives and fades, the
// distance fade, the force fields, placements, the static generators, removal, bounded
// counts and malformed data.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

#include "particle_fixture.h"
#include "tovel/data/effect_tables.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::particle {
namespace {

using test::bits;
using test::point;
using test::real;

// Particles this generator has emitted after each of `frames` updates, one count a frame.
std::vector<int> emitted_per_frame(test::ParticleRig& rig, std::int32_t id, int frames) {
  // The generator keeps a running total, so the count for one frame is the difference between two
  // totals. The rig must not have run a frame with this generator before, since the first
  // difference is taken from 0.
  std::vector<int> out;
  int before = 0;
  for (int f = 0; f < frames; ++f) {
    rig.frame();
    const Generator* g = rig.generator(id);
    // A generator that has left the system has no total to read. Reusing the last one gives 0 for
    // that frame instead of a negative count.
    const int now = g != nullptr ? g->emitted : before;
    out.push_back(now - before);
    before = now;
  }
  return out;
}

TEST(ParticleTables, GeneratorRowsTakeTheColumnsInTheirOrder) {
  // The columns get mostly different values so that two swapped columns show up as a wrong field.
  // Some also carry bits that must be dropped or read another way: the expected direction is 4
  // although its column holds 0x00F4, and the azimuth -0x4000 comes out as the unsigned 0xC000.
  ParticleGenerator c{};
  c.s0 = 0x1232;  // emission 2 from the low four bits of the low byte
  c.s1 = 0x0105;
  c.s2 = 0x00F4;
  c.b0 = 7;
  c.b1 = 0;
  c.b2 = 1;
  c.s3 = 0x0013;
  c.s4 = 45;
  c.f0 = 10.0f;
  c.s5 = 60;
  c.s6 = 12;
  c.s7 = -0x4000;
  c.s8 = 0x2000;
  c.f1 = 3.0f;
  c.f2 = 30.0f;
  c.f3 = 0.5f;
  c.f4 = 0.25f;
  c.f5 = 0.125f;
  c.s9 = 100;
  c.s10 = 200;
  c.s11 = 64;
  c.s12 = 32;
  c.s13 = std::int16_t(0x8000);
  c.s14 = 2;
  c.s15 = -1;
  c.s16 = 5;
  const std::vector<ParticleGenerator> table(4, c);
  const GeneratorRow r0 = generator_row(table, 0x00412340u, 0);
  const GeneratorRow r3 = generator_row(table, 0x00412340u, 3);
  EXPECT_EQ(r0.identity, 0x00412340u);
  // The identity grows with the row's place in the table: 168 for row 3 is 56 bytes a row.
  // Comparing the identities of two equal rows proves that the index is used even when the
  // contents cannot tell them apart.
  EXPECT_EQ(r3.identity, 0x00412340u + 168);
  EXPECT_EQ(r0.reference, ~0ull);
  EXPECT_EQ(r0.force_field_rows, (std::array<std::uint16_t, 4>{0x8000, 2, 0xFFFF, 5}));
  EXPECT_EQ(r0.radius, bits(10.0f));
  EXPECT_EQ(r0.speed, bits(3.0f));
  EXPECT_EQ(r0.count, bits(30.0f));
  EXPECT_EQ(r0.radius_variation, bits(0.5f));
  EXPECT_EQ(r0.life_variation, bits(0.25f));
  EXPECT_EQ(r0.speed_variation, bits(0.125f));
  EXPECT_EQ(r0.max_age, 45);
  EXPECT_EQ(r0.life, 60);
  EXPECT_EQ(r0.texture, 12);
  EXPECT_EQ(r0.azimuth, 0xC000);
  EXPECT_EQ(r0.elevation, 0x2000);
  EXPECT_EQ(r0.azimuth_spread, 100);
  EXPECT_EQ(r0.elevation_spread, 200);
  EXPECT_EQ(r0.fade_up, 64);
  EXPECT_EQ(r0.fade_down, 32);
  EXPECT_EQ(r0.emission, 2);
  EXPECT_EQ(r0.placement, 5);
  EXPECT_EQ(r0.direction, 4);
  EXPECT_EQ(r0.variation, 3);
  EXPECT_EQ(r0.attached, 1);
  EXPECT_EQ(r0.relative, 0);
  EXPECT_EQ(r0.random_roll, 1);
  // Index 4 is the first one past four rows. EXPECT_DEATH runs the call in a child process, so the
  // test itself goes on to the force fields below.
  EXPECT_DEATH((void)generator_row(table, 0, 4), "generator row 4 is past the table of 4");

  // Places 1 and 3 are empty; place 4 names row 5, which a table of five rows lacks.
  ParticleForceField f{};
  f.b0 = 3;
  f.b1 = 2;
  f.b2 = 15;
  f.s0 = -7;
  f.f0 = 4.0f;
  f.f1 = 1.0f;
  f.f2 = 2.0f;
  f.f3 = 3.0f;
  f.f4 = 4.0f;
  // Only the table length changes between the two passes. Five rows end at row 4, so row 5 must be
  // skipped; six rows make the same reference valid.
  for (const std::size_t rows : {5u, 6u}) {
    SCOPED_TRACE(rows);
    const std::vector<ForceField> fields = force_fields(std::vector<ParticleForceField>(rows, f), 0x500000u);
    EXPECT_EQ(fields[2].identity, 0x500000u + 64);
    // Row 1 sits 32 bytes into the table, hence 0x500020. The value comes from f1 to f4 and the
    // radius from f0. The b0 of 3 comes out as local 1, while b1 and b2 pass through as scope 2
    // and kind 15.
    EXPECT_EQ(fields[1], (ForceField{{bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f)}, 0x500020u, bits(4.0f), -7, 1, 2, 15}));
    std::int32_t next = 0;
    const Generator g = Generator::from_row(&r0, {}, fields, next);
    // Counted from 0, rows 0x8000 and 0xFFFF leave fields 0 and 2 empty, row 2 fills field 1, and
    // row 5 fills field 3 only when the table has six rows. An unusable row leaves a gap; the
    // later fields do not move up.
    EXPECT_FALSE(g.force_fields[0]);
    EXPECT_TRUE(g.force_fields[1]);
    EXPECT_FALSE(g.force_fields[2]);
    EXPECT_EQ(g.force_fields[3].has_value(), rows == 6);
    // Building a generator takes exactly one id from the counter passed in, whichever of its
    // fields were found.
    EXPECT_EQ(next, 1);
  }
}

TEST(ParticleTables, TheWorldResolvesItsParticleObjects) {
  test::ParticleRig rig;
  const ParticleTables& t = rig.world.files.particle_tables;
  ASSERT_EQ(t.objects.size(), 4u);
  EXPECT_TRUE(t.objects[0].present);
  EXPECT_FALSE(t.objects[1].present);  // "particle" is not loaded
  EXPECT_TRUE(t.objects[2].present);
  EXPECT_EQ(t.objects[2].object_name, "SPR_spark");
  EXPECT_EQ(t.particles[3], (ParticleKind{2, 0, 0}));
  EXPECT_EQ(t.polyhedron.size(), 42u);
}

TEST(ParticleEmission, RateAndBurstCountsFromTheFirstFrame) {
  // With emission 0 a generator gives count / 30 particles a frame: 90 gives 3, and 15 gives one
  // every second frame, starting with the first. With emission 2 the whole count comes in the
  // first frame and a fraction is rounded up, so 4.5 gives 5. Emission 1 ignores the count.
  struct Case {
    const char* name;
    float count;
    std::uint8_t emission;
    std::vector<int> per_frame;
  } kCases[] = {
      {"one a frame", 30.0f, 0, {1, 1, 1, 1}},
      {"every second frame", 15.0f, 0, {1, 0, 1, 0}},
      {"three a frame", 90.0f, 0, {3, 3, 3, 3}},
      {"a burst rounds up", 4.5f, 2, {5, 0, 0, 0}},
      {"one a frame whatever the count", 0.0f, 1, {1, 1, 1, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ParticleRig rig(64);
    const std::int32_t id = rig.add(test::emitting_row(c.count, c.emission));
    EXPECT_EQ(emitted_per_frame(rig, id, 4), c.per_frame);
  }
}

TEST(ParticleEmission, AGeneratorEndsAfterItsMaxAgeAndGoesWithItsLastParticle) {
  test::ParticleRig rig(64);
  GeneratorRow row = test::emitting_row(30.0f);
  // The life is longer than the eleven frames run below, so no particle has reached its own end
  // when the generator finishes. The fade-out checked afterwards can then only come from the
  // generator, through the kFollowed state set on it.
  row.max_age = 10;
  row.life = 30;
  const std::int32_t id = rig.add(row, point(0, 1000, 0), [](Generator& g) { g.state = state::kFollowed; });
  const std::vector<int> counts = emitted_per_frame(rig, id, 11);
  // A max age of 10 allows ten emitting frames. The eleventh emits nothing, and in that same frame
  // the state turns to finishing.
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
  ASSERT_NE(rig.generator(id), nullptr);
  EXPECT_EQ(rig.generator(id)->state, state::kFinishing);
  // Its particles follow it: every one is fading out at once.
  for (const std::size_t i : rig.live_slots()) EXPECT_EQ(rig.particles().pool[i].fade, fade::kOut);
  // A fade-out from below full alpha takes at most eight frames; the generator leaves in
  // the run after its last particle died.
  int frames = 0;
  // The limit of 20 keeps a generator that never leaves from hanging the test; the count then
  // fails the check below.
  while (!rig.particles().live.empty() && frames < 20) {
    rig.frame();
    ++frames;
  }
  EXPECT_LT(frames, 12);
  EXPECT_TRUE(rig.live_slots().empty());
  EXPECT_EQ(rig.particles().generator_count, 0);
  EXPECT_TRUE(rig.particles().retired.empty());
}

TEST(ParticleEmission, FreeSlotSearchesAlternateFromTheFrontAndTheBack) {
  test::ParticleRig rig(16);
  rig.add(test::emitting_row(60.0f));
  rig.frame();
  // A count of 60 gives two emissions a frame. The first search goes from the front and takes slot
  // 0, the second from the back and takes 15. The next frame finds 1 and 14 the same way, so slot
  // order is not emission order; the serials checked below are.
  EXPECT_EQ(rig.live_slots(), (std::vector<std::size_t>{0, 15}));
  rig.frame();
  EXPECT_EQ(rig.live_slots(), (std::vector<std::size_t>{0, 1, 14, 15}));
  EXPECT_EQ(rig.particles().pool[0].serial, 0u);
  EXPECT_EQ(rig.particles().pool[15].serial, 1u);
}

TEST(ParticleEmission, AFullPoolDropsEmissionsWithoutDrawsAndHugeCountsStayBounded) {
  // The rate case asks for 100000 particles a frame. The two bursts are too large even for a
  // 64-bit integer, and converting such a float to an integer is undefined in C++, so a count has
  // to be bounded before it becomes a loop limit.
  struct Case {
    const char* name;
    float count;
    std::uint8_t emission;
  } kCases[] = {
      {"rate above 2000 a frame", 3.0e6f, 0},
      {"a burst of a huge count", 1.0e30f, 2},
      {"a burst past the integers", 3.0e38f, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ParticleRig rig(16);
    rig.add(test::emitting_row(c.count, c.emission));
    rig.frame();
    EXPECT_EQ(rig.live_slots().size(), 16u);
    // Four draws per particle started, none for the emissions the pool refused.
    EXPECT_EQ(rig.host.draws, 16u * 4);
    EXPECT_EQ(rig.particles().particle_count, 16);
  }
}

TEST(ParticleLife, ALifeOfOneDrawsOnceAtAlphaZeroAndIsFreedAtItsSecondStep) {
  test::ParticleRig rig(8);
  GeneratorRow row = test::emitting_row(30.0f, 2);
  // This replaces the count of 30 given above, so the burst is a single particle and slot 0 is the
  // only one to watch.
  row.count = bits(1.0f);
  row.life = 1;
  rig.add(row);
  const auto& first = rig.frame();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(std::get<SpriteDraw>(first[0]).sprite.alpha, 0u);
  // The reference stays on the slot, not on one particle, so it still shows the slot's state after
  // the particle has gone. After the first frame the particle is already marked gone, with alpha
  // 1; the next step frees it before anything is drawn.
  const Particle& p = rig.particles().pool[0];
  EXPECT_EQ(p.fade, fade::kGone);
  EXPECT_EQ(p.alpha, 1);
  EXPECT_TRUE(rig.frame().empty());
  EXPECT_TRUE(p.free());
  EXPECT_EQ(rig.particles().particle_count, 0);
}

TEST(ParticleLife, DefaultStepsFadeInOverFourFramesAndOutOverEight) {
  test::ParticleRig rig(8);
  GeneratorRow row = test::emitting_row(1.0f, 2);
  row.life = 6;
  rig.add(row);
  // The reference is taken while the slot is still free. The first free-slot search starts at the
  // front, so the only particle of the burst lands in slot 0.
  const Particle& p = rig.particles().pool[0];
  std::vector<int> alphas;
  std::vector<int> fades;
  // The slot is free before the first frame too, so f == 0 lets the loop start. After that it ends
  // once the slot is free again, and that last frame is recorded as -1.
  for (int f = 0; f < 16 && (f == 0 || !p.free()); ++f) {
    rig.frame();
    alphas.push_back(p.free() ? -1 : p.alpha);
    fades.push_back(p.free() ? -1 : p.fade);
  }
  // The alpha rises by 512 a frame to 2048, holds, and falls by 256 from the sixth frame on, the
  // life being 6. Seven steps bring it to 256. The eighth would reach 0, but the particle stays
  // one more frame at alpha 1, marked gone, before its slot is freed.
  EXPECT_EQ(alphas, (std::vector<int>{512, 1024, 1536, 2048, 2048, 1792, 1536, 1280, 1024, 768, 512, 256, 1, -1}));
  EXPECT_EQ(fades, (std::vector<int>{0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 3, -1}));
}

TEST(ParticleVisibility, FadesWithTheDistanceFromTheEye) {
  struct Case {
    float distance;
    bool drawn;
    float alpha;  // of the full alpha
  } kCases[] = {{1000.0f, true, 1.0f}, {4000.0f, true, 0.5f}, {5000.0f, false, 0}, {7000.0f, false, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.distance);
    test::ParticleRig rig(8);
    GeneratorRow row = test::emitting_row(1.0f, 2);
    // A step of 2048 reaches full alpha at once, so the fade-in cannot mix with the distance fade
    // and the drawn alpha is the distance factor alone.
    row.fade_up = 2048;
    rig.add(row, point(0, c.distance, 0));
    rig.frame();
    const auto& draws = rig.frame();
    // The draw is read by index below, so a wrong size must stop here. ASSERT_EQ leaves the whole
    // test, which means the remaining distances are not tried after a failure.
    ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(rig.particles().pool[0].visible, c.drawn ? 1 : 0);
    if (c.drawn) {
      EXPECT_EQ(std::get<SpriteDraw>(draws[0]).sprite.alpha, bits(c.alpha));
    }
  }
}

TEST(ParticleVisibility, ACutSceneWorldNeitherWrapsNorTestsTheView) {
  // The second argument makes the rig's world a cut-scene one. At 30000 the generator is also far
  // past the 5000 at which the distance test expects nothing, so the draw shows that distance does
  // not hide the particle here either.
  test::ParticleRig rig(8, true);
  rig.add(test::emitting_row(1.0f, 2), point(0, -30000, 0));  // behind the camera, past the window
  rig.frame();
  const auto& draws = rig.frame();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(std::get<SpriteDraw>(draws[0]).sprite.position, point(0, -30000, 0));
}

// One force field on a particle at (1, 2, 3) heading +y, 5 frames old.
struct FieldCase {
  // One case of the table below: setup changes the particle and generator after their defaults are
  // set, apply runs once, and check looks at the particle.
  const char* name;
  ForceField field;
  std::function<void(Particle&, Generator&)> setup;
  // When false, apply gets a null generator even though setup was handed one, so what setup writes
  // to the generator counts only in cases with true here.
  bool with_generator;
  // The expected return of apply. True asks the caller to start the particle's fade-out; apply
  // itself does not have to set the life and fade, as the test of many particles shows.
  bool fades;
  std::function<void(const Particle&)> check;
};

ForceField field(std::uint8_t kind, ps2f::Vec4 value, std::uint8_t local = 0, std::uint8_t scope = 0,
                 std::int16_t step = 0, float radius = 0) {
  // ForceField is filled by position, with the kind last although it is the first parameter here.
  // Local, scope and kind are all small integers, so swapping them would still compile.
  return {value, 0, bits(radius), step, local, scope, kind};
}

// The lanes hold the raw bits of the floats, so comparing two vectors is exact to the last bit and
// tells 0.0 from -0.0.
ps2f::Vec4 v4(float x, float y, float z, float w) { return {bits(x), bits(y), bits(z), bits(w)}; }

// The particle the fields are tried on: at (1, 2, 3) heading +y at speed 1, scales and
// alpha factor 1, 5 frames old.
Particle field_particle() {
  Particle p = free_particle();
  p.texture = 2;
  p.position = v4(1, 2, 3, 1);
  p.direction = v4(0, 1, 0, 1);
  p.scale = v4(1, 1, 1, 1);
  p.speed = bits(1.0f);
  p.base_scale = p.alpha_factor = bits(1.0f);
  p.frames = 5;
  return p;
}

TEST(ForceFields, EachKindDoesWhatItSays) {
  const auto none = [](Particle&, Generator&) {};
  // The scaling kinds ramp from value.x to value.y over value.z frames: at frame 5, (1, 3, 10)
  // gives 1 + 2 * 5 / 10 = 2. Kind 10 turns back at its time, so frame 6 of 4 is two frames back
  // from 3, again 2. The kind 15 cases fit a cycle of 2 frames in, 3 held, 4 out and 1 at zero:
  // frame 11 counts as frame 1, halfway in.
  const FieldCase kCases[] = {
      {"0 moves by the value", field(0, v4(1, 2, 3, 0)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.position, v4(2, 4, 6, 1)); }},
      {"0 local moves along the direction", field(0, v4(2, 0, 0, 0), 1), none, false, false,
       // All four lanes move: w is 1.0 again only after the motion step.
       [](const Particle& p) { EXPECT_EQ(p.position, v4(1, 4, 3, 3)); }},
      {"1 accelerates", field(1, v4(0, 0, -1, 0)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.velocity, v4(0, 0, -1, 0)); }},
      {"1 local brakes to a stop and fades", field(1, v4(-1, 0, 0, 0), 1), none, false, true,
       [](const Particle& p) {
         EXPECT_EQ(p.speed, 0u);
         EXPECT_EQ(p.velocity, ps2f::Vec4{});
       }},
      {"1 of scope 3 dies on reaching its generator", field(1, v4(0, 0, 0.5f, 0), 0, 3),
       [](Particle& p, Generator& g) {
         // The particle ends through its dead flag, not through a fade: apply is expected to
         // return false here.
         p.position = v4(0, 0, 0, 1);
         g.position = v4(0, 0, 1, 1);
       },
       true, false, [](const Particle& p) { EXPECT_EQ(p.dead, 1); }},
      {"2 local orbits", field(2, {}, 1, 0, 8192, 2.0f), [](Particle& p, Generator&) { p.orbit_angle = 8192; }, false,
       false,
       [](const Particle& p) {
         // The angle is stepped before the offset is taken. 8192 + 8192 = 16384 is a quarter turn,
         // so the offset is (0, 2); with the old angle, an eighth of a turn, both lanes would be
         // about 1.41.
         EXPECT_EQ(p.orbit_angle, 16384);
         EXPECT_NEAR(real(p.offset.x), 0.0f, 1e-6f);
         EXPECT_FLOAT_EQ(real(p.offset.y), 2.0f);
       }},
      {"2 orbits the generator", field(2, {}, 0, 0, 0), [](Particle& p, Generator& g) {
         p.position = v4(3, 0, 0, 1);
         g.position = v4(0, 0, 0, 1);
       },
       true, false,
       [](const Particle& p) {
         // d = (-3, 0) and the orbit at d's own angle: the offset reaches across the
         // centre, the angle having passed through 16-bit units.
         EXPECT_NEAR(real(p.offset.x), -6.0f, 1e-5f);
         // The tolerance is wider than for x because of the 16-bit angle. One unit is about 0.0001
         // radians, which at radius 3 moves y by about 0.0003 but hardly changes x near the half
         // turn.
         EXPECT_NEAR(real(p.offset.y), 0.0f, 1e-3f);
       }},
      {"3 spins a clump", field(3, v4(16384, 0, 0, 0)), [](Particle& p, Generator&) { p.kind = 1; }, false, false,
       [](const Particle& p) { EXPECT_EQ(p.rotation.x, chara::world_angle_to_radians(16384)); }},
      {"3 leaves a sprite", field(3, v4(16384, 0, 0, 0)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.rotation, ps2f::Vec4{}); }},
      {"4 moves by the value", field(4, v4(1, 1, 1, 0)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.position, v4(2, 3, 4, 1)); }},
      {"5 does nothing", field(5, v4(1, 1, 1, 1)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.position, v4(1, 2, 3, 1)); }},
      {"6 scales over time", field(6, v4(1, 3, 10, 1)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.scale, v4(2, 2, 2, 1)); }},
      {"6 narrows x below an aspect of 1", field(6, v4(1, 3, 10, 0.5f)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.scale, v4(1, 2, 2, 1)); }},
      {"7 scales x", field(7, v4(1, 3, 10, 0)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.scale, v4(2, 1, 1, 1)); }},
      {"8 scales y, capped at its time", field(8, v4(1, 3, 4, 0)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.scale, v4(1, 3, 1, 1)); }},
      {"9 sets the scale with its aspect", field(9, v4(2, 4, 6, 2)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.scale, v4(2, 2, 6, 1)); }},
      {"10 ping-pongs", field(10, v4(1, 3, 4, 0)), [](Particle& p, Generator&) { p.frames = 6; }, false, false,
       [](const Particle& p) { EXPECT_EQ(p.scale, v4(2, 2, 2, 1)); }},
      {"10 held at 1", field(10, v4(1, 3, 4, 1)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.scale, v4(1, 1, 1, 1)); }},
      {"11 turns the roll", field(11, {}, 0, 0, 20), [](Particle& p, Generator&) { p.roll = 100; }, false, false,
       [](const Particle& p) { EXPECT_EQ(p.roll, 120); }},
      {"12 sets the roll", field(12, {}, 0, 0, 20), [](Particle& p, Generator&) { p.roll = 100; }, false, false,
       [](const Particle& p) { EXPECT_EQ(p.roll, 20); }},
      {"13 sets the rotation", field(13, v4(1, 2, 3, 9)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.rotation, v4(1, 2, 3, 1)); }},
      {"14 places along the target line", field(14, {}), [](Particle& p, Generator& g) {
         // A reach of 5 along +z would give z = 5.0, or 0x40A00000. The expected 0x409FFFFF is the
         // float just below it, so a more exact reciprocal root would fail this case.
         p.reach = bits(5.0f);
         g.position = v4(0, 0, 0, 1);
         g.target = v4(0, 0, 10, 1);
       },
       // The integer reciprocal root leaves the unit direction a unit short of 1.0.
       true, false, [](const Particle& p) { EXPECT_EQ(p.position, (ps2f::Vec4{0, 0, 0x409FFFFFu, bits(1)})); }},
      {"15 fades in", field(15, v4(2, 3, 4, 1)), [](Particle& p, Generator&) { p.frames = 11; }, false, false,
       [](const Particle& p) { EXPECT_EQ(p.alpha_factor, bits(0.5f)); }},
      {"15 holds", field(15, v4(2, 3, 4, 1)), [](Particle& p, Generator&) { p.frames = 3; }, false, false,
       [](const Particle& p) { EXPECT_EQ(p.alpha_factor, bits(1.0f)); }},
      {"15 fades out", field(15, v4(2, 3, 4, 1)), [](Particle& p, Generator&) { p.frames = 7; }, false, false,
       [](const Particle& p) { EXPECT_EQ(p.alpha_factor, bits(0.5f)); }},
      {"15 ends at 0", field(15, v4(2, 3, 4, 1)), [](Particle& p, Generator&) { p.frames = 9; }, false, false,
       [](const Particle& p) { EXPECT_EQ(p.alpha_factor, 0u); }},
      {"16 spirals about the line", field(16, {}, 1), [](Particle& p, Generator& g) {
         // The line runs 100 units towards -y, so a height of 50 is halfway along it, at y = -50.
         // A spiral radius of 100 puts the particle the row's full radius of 10 away from the
         // line.
         p.spiral_radius = 100;
         p.spiral_height = 50;
         g.position = v4(0, 0, 0, 1);
         g.target = v4(0, -100, 0, 1);
         g.row.radius = bits(10.0f);
         g.row.random_roll = 0;
       },
       true, false,
       [](const Particle& p) {
         EXPECT_NEAR(real(p.position.x), 10.0f, 1e-4f);
         EXPECT_NEAR(real(p.position.y), -50.0f, 1e-4f);
         EXPECT_EQ(p.position.w, bits(1.0f));
       }},
      {"16 needs a generator", field(16, {}, 1), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.position, v4(1, 2, 3, 1)); }},
      {"a scope above 3 does nothing", field(4, v4(1, 1, 1, 0), 0, 4), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.position, v4(1, 2, 3, 1)); }},
      {"17 does nothing", field(17, v4(1, 1, 1, 1)), none, false, false,
       [](const Particle& p) { EXPECT_EQ(p.position, v4(1, 2, 3, 1)); }},
  };
  for (const FieldCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Particle p = field_particle();
    std::int32_t next = 0;
    // The generator is built anew for each case, without a row or fields, so nothing a setup
    // writes reaches the next case.
    Generator g = Generator::from_row(nullptr, {}, {}, next);
    c.setup(p, g);
    EXPECT_EQ(c.field.apply(0, p, c.with_generator ? &g : nullptr), c.fades);
    c.check(p);
  }
}

// A field on several particles at once leaves each as the field on it alone does, what a
// field keeps from one particle never carried to the next whose frames, base scale,
// orbit angle or speed differ. Each particle alone runs on a thread of its own, whose
// kept answers start empty.
TEST(ForceFields, ManyParticlesAtOnceComeOutAsEachAlone) {
  const ForceField kFields[] = {
      field(1, v4(0, 0, -1, 0)),        field(1, v4(-1, 0, 0, 0), 1),  field(2, {}, 1, 0, 8192, 2.0f),
      field(2, {}, 1, 0, 100, 3.0f),    field(6, v4(1, 3, 10, 1)),     field(6, v4(1, 3, 10, 0.5f)),
      field(7, v4(1, 3, 10, 0)),        field(15, v4(2, 3, 4, 1)),     field(11, {}, 0, 0, 20),
  };
  struct Start {
    std::int16_t frames, orbit;
    float base, speed;
  };
  // Neighbouring starts share some inputs and differ in others. The first two have the same frame
  // and orbit angle but base scales 1 and 2, so an answer remembered by frame alone would give the
  // second particle the scale of the first.
  const Start kStarts[] = {{5, 0, 1, 1}, {5, 0, 2, 0.5f}, {5, 8192, 2, 1}, {6, 8192, 1, 2}, {6, 0, 1, 1}};
  for (const ForceField& f : kFields) {
    SCOPED_TRACE(testing::Message() << "kind " << int(f.kind) << ", value " << std::hex << f.value.x << " "
                                    << f.value.w << ", radius " << f.radius);
    std::vector<Particle> alone, together;
    for (const Start& s : kStarts) {
      Particle p = field_particle();
      p.base_scale = bits(s.base);
      p.speed = bits(s.speed);
      p.frames = s.frames;
      p.orbit_angle = s.orbit;
      alone.push_back(p);
    }
    // The copy must be made before the loop below changes the particles, so that both sets begin
    // from the same state.
    together = alone;
    for (Particle& p : alone) {
      // Each thread is joined at once, so the particles still run one after another. The threads
      // are there only to give each particle fresh thread-local state.
      std::thread([&f, &p] {
        // A lone apply only reports that a fade should start, whereas apply_each writes it into
        // the particle. Doing the caller's part here makes the life and fade of the two sets
        // comparable.
        if (f.apply(0, p, nullptr)) {
          p.life = -1;
          p.fade = fade::kOut;
        }
      }).join();
    }
    std::vector<Particle*> ps;
    // These pointers go into the vector itself, so it must not grow until apply_each has returned.
    for (Particle& p : together) ps.push_back(&p);
    f.apply_each(0, ps, nullptr);
    for (std::size_t k = 0; k < alone.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "particle " << k);
      const Particle &a = alone[k], &b = together[k];
      EXPECT_EQ(a.velocity, b.velocity);
      EXPECT_EQ(a.offset, b.offset);
      EXPECT_EQ(a.scale, b.scale);
      EXPECT_EQ(a.alpha_factor, b.alpha_factor);
      EXPECT_EQ(a.orbit_angle, b.orbit_angle);
      EXPECT_EQ(a.roll, b.roll);
      EXPECT_EQ(a.speed, b.speed);
      EXPECT_EQ(a.life, b.life);
      EXPECT_EQ(a.fade, b.fade);
    }
  }
}

TEST(ForceFields, ALocalBrakeStopsTheParticleAndStartsItsFadeInTheSameFrame) {
  test::ParticleRig rig(8, false, [](Effect& e) { e.force_fields = {test::raw_force_field(1, 1, 0, 0, {-1, 0, 0, 0})}; });
  GeneratorRow row = test::emitting_row(1.0f, 2);
  row.direction = 0;
  row.speed = bits(2.5f);
  // Row 0 is the only row of the force field table set up above. A row with its top bit set would
  // mean no field.
  row.force_field_rows[0] = 0;
  rig.add(row);
  const Particle& p = rig.particles().pool[0];
  std::vector<float> speeds;
  for (int f = 0; f < 3; ++f) {
    rig.frame();
    speeds.push_back(real(p.speed));
  }
  // The brake takes 1 off the speed each frame: 2.5, 1.5, 0.5. The third step would give -0.5 and
  // is held at 0, so the particle never turns back, and in that frame its life becomes -1 and its
  // fade starts.
  EXPECT_EQ(speeds, (std::vector<float>{1.5f, 0.5f, 0.0f}));
  EXPECT_EQ(p.fade, fade::kOut);
  EXPECT_EQ(p.life, -1);
  EXPECT_EQ(p.velocity, ps2f::Vec4{});
}

TEST(ParticlePlacement, APolyhedronStartIsAlwaysOneOfItsPoints) {
  test::ParticleRig rig(64, false, [](Effect& e) {
    // Point i has x = i + 1, so a particle's x tells which point it started from, and 0 can never
    // be mistaken for a valid start.
    for (std::size_t i = 0; i < 42; ++i) e.polyhedron[i] = {float(i + 1), 0.0f, 0.0f, 0.0f};
  });
  // The scripted random words include 0x7FFFFFFF, the largest positive 32-bit value, which must
  // still pick an index of 41 at most.
  rig.host.script = {0x7FFFFFFFu, 0x12345678u, 0x00002A00u, 0x40000000u, 0x7FFFFF00u};
  GeneratorRow row = test::emitting_row(60.0f);
  row.placement = 3;
  // A radius of 1 and a generator at x = 0 leave the x of the points unchanged, which the
  // whole-number check below relies on.
  row.radius = bits(1.0f);
  rig.add(row, point(0, 1000, 0));
  for (int f = 0; f < 10; ++f) rig.frame();
  for (const std::size_t i : rig.live_slots()) {
    const float x = real(rig.particles().pool[i].position.x);
    EXPECT_GE(x, 1.0f);
    EXPECT_LE(x, 42.0f);
    // A whole x rules out a start between two points, which the range check alone would let
    // through.
    EXPECT_EQ(x, float(int(x)));
  }
}

TEST(ParticlePlacement, ARingOfCountedPlacesSpreadsEvenly) {
  test::ParticleRig rig(8);
  GeneratorRow row = test::emitting_row(4.0f, 2);
  row.placement = 1;
  row.radius = bits(100.0f);
  rig.add(row, point(0, 0, 0));
  rig.frame();
  // Angles 1/4, 2/4, 3/4 and 4/4 of the circle from +y's opposite: (R sin a, -R cos a).
  std::vector<std::pair<int, int>> at;
  // Rounding comes before sorting. Sine and cosine leave tiny remainders where a lane should be 0,
  // and these could otherwise decide the order of the pairs.
  for (const Particle& p : rig.particles().pool)
    if (!p.free()) at.emplace_back(int(std::lround(real(p.position.x))), int(std::lround(real(p.position.y))));
  // Slots are filled from both ends in turn, so the pool's order does not follow the angle round
  // the ring.
  std::ranges::sort(at);
  EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{-100, 0}, {0, -100}, {0, 100}, {100, 0}}));
}

TEST(StaticGenerators, PhotonBCarriesItsFieldsOnlyInCutScenes) {
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream);
    test::ParticleRig rig(8, stream, [](Effect& e) {
      e.hit_photon_ff1.b2 = 4;
      // Each field gets its own identity, so the checks below can tell which source a generator's
      // field came from.
      e.hit_photon_ff1_va = 0x600000;
      e.hit_photon_ff2_va = 0x600020;
      e.smoke_ff4_va = 0x700060;
    });
    const Particles& ps = rig.particles();
    ASSERT_EQ(ps.statics.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(ps.static_ids[k].present, 1u);
      EXPECT_EQ(ps.static_ids[k].id, std::int32_t(k));
    }
    EXPECT_EQ(ps.statics[Particles::kSmokeB].force_fields[2]->identity, 0x700060u);
    EXPECT_EQ(ps.statics[Particles::kPhotonA].force_fields[0]->identity, 0x600000u);
    EXPECT_EQ(ps.statics[Particles::kPhotonB].force_fields[0].has_value(), stream);
    EXPECT_EQ(ps.statics[Particles::kPhotonB].force_fields[1].has_value(), stream);
    EXPECT_FALSE(ps.statics[Particles::kPhotonB].force_fields[2]);
    // The four static generators take ids 0 to 3 from the same counter as the others, so the first
    // generator added later gets id 4.
    EXPECT_EQ(ps.next_generator_id, 4);
  }
}

TEST(ParticleEmission, RemovingAGeneratorKeepsTheOrderAndRunsTheNextOneInTheSameUpdate) {
  test::ParticleRig rig(16);
  GeneratorRow ending = test::emitting_row(30.0f);
  ending.max_age = 0;  // finishes in its first run, with nothing alive
  const std::int32_t a = rig.add(test::emitting_row(30.0f));
  const std::int32_t b = rig.add(ending);
  const std::int32_t c = rig.add(test::emitting_row(30.0f));
  rig.frame();
  ASSERT_EQ(rig.particles().live.size(), 2u);
  EXPECT_EQ(rig.particles().live[0].id, a);
  EXPECT_EQ(rig.particles().live[1].id, c);
  // The middle generator leaves while the update is walking the list and the third moves into its
  // place. Its one emission proves it was not skipped for that frame.
  EXPECT_EQ(rig.particles().live[1].emitted, 1);
  EXPECT_EQ(rig.particles().generator_count, 2);
  EXPECT_EQ(rig.generator(b), nullptr);
  EXPECT_TRUE(rig.particles().added.empty());
}

TEST(ParticleEmission, AFinishedGeneratorWithLiveParticlesIsRetiredUntilTheLastDies) {
  test::ParticleRig rig(16);
  GeneratorRow row = test::emitting_row(30.0f);
  row.life = 3;
  const std::int32_t id = rig.add(row);
  rig.frame();
  rig.particles().live[0].state = state::kFinishing;
  // With a count of 0 the generator leaves the live list at once. The particle still belongs to
  // it, so the generator is kept in the retired list, with its id, until that particle dies.
  rig.particles().live[0].live_particles = 0;  // removed while its particle lives on
  rig.frame();
  ASSERT_EQ(rig.particles().retired.size(), 1u);
  EXPECT_EQ(rig.particles().retired[0].id, id);
  // Three frames of life and at most eight of fade-out end well within the 14 frames run in all.
  for (int f = 0; f < 12; ++f) rig.frame();
  EXPECT_TRUE(rig.live_slots().empty());
  EXPECT_TRUE(rig.particles().retired.empty());
}

TEST(ParticleData, MalformedRowsAndTexturesGiveTheDefaults) {
  struct Case {
    const char* name;
    std::int16_t texture;
    // A set top bit means no field whatever the low bits say: 0x8001 must not be read as row 1.
    // Row 7 has a valid form but lies past the table. Both leave the field empty and the particle
    // is drawn as usual.
    std::uint16_t field_row;
    bool draws;
  } kCases[] = {
      {"a field row with its top bit set", test::tex::kSpark, 0x8001, true},
      {"a field row past the table", test::tex::kSpark, 7, true},
      {"a texture past every table", 900, 0x8000, false},
      {"a negative texture", -5, 0x8000, false},
      {"a texture whose object is not loaded", test::tex::kNothing, 0x8000, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ParticleRig rig(8, false, [](Effect& e) { e.tex_switch = {1000, {{2, 0}, {3, 77}}}; });
    GeneratorRow row = test::emitting_row(1.0f, 2);
    row.texture = c.texture;
    row.force_field_rows[0] = c.field_row;
    row.fade_up = 2048;
    const std::int32_t id = rig.add(row);
    // The fields are already resolved when the generator is added, so this can be checked before a
    // frame has run.
    EXPECT_FALSE(rig.generator(id)->force_fields[0]);
    rig.frame();
    EXPECT_EQ(rig.frame().size(), c.draws ? 1u : 0u);
    // An unusable texture stops only the drawing. The particle still takes its slot and lives on,
    // so the count is 1 in every case.
    EXPECT_EQ(rig.live_slots().size(), 1u);
  }
}

TEST(ParticleData, TheTextureSwitchMapsRowsAndPalettes) {
  // Id 2 draws row 2's sheet with row 3's palette swapped for its own; id 1 is row 1.
  test::ParticleRig rig(8, false, [](Effect& e) { e.tex_switch = {0, {{0, 0}, {1, 0}, {2, 3}}}; });
  GeneratorRow row = test::emitting_row(1.0f, 2);
  row.fade_up = 2048;
  rig.add(row);
  rig.frame();
  const auto& draws = rig.frame();
  ASSERT_EQ(draws.size(), 1u);
  const EffectSprite& s = std::get<SpriteDraw>(draws[0]).sprite;
  const ParticleObject& own = rig.world.files.particle_tables.objects[2];
  // The sprite names the palette to be replaced, row 2's own. The replacement, row 3's object, is
  // found in the particle's palette entry, so both have to be checked.
  EXPECT_EQ(s.palette_override, 1u);
  EXPECT_EQ(s.override_file, own.file);
  EXPECT_EQ(s.override_palette, own.object);
  const Particle& p = rig.particles().pool[0];
  EXPECT_EQ(p.palette.tag, 1u);
  EXPECT_EQ(p.palette.swap_object, rig.world.files.particle_tables.objects[3].object);
}

TEST(ParticleCondition, ABadConditionSlotStopsTheProgram) {
  test::ParticleRig rig(8);
  rig.add(test::emitting_row(30.0f), point(0, 1000, 0), [](Generator& g) {
    g.condition.kind = 1;
    // Valid slots are 0 to 3, so 4 is the first bad one. The frame runs in the child process of
    // EXPECT_DEATH.
    g.condition.slot = 4;
  });
  EXPECT_DEATH(rig.frame(), "generator condition slot 4 is past the four condition words");
}

TEST(ParticleCondition, AnElementWordKeepsTheGeneratorRunning) {
  test::ParticleRig rig(8);
  // The word index is not the condition's slot: slot 1 of element 3 reads words[3] here.
  rig.world.elements.slots[3].words[3] = 1;
  const std::int32_t id = rig.add(test::emitting_row(30.0f), point(0, 1000, 0), [](Generator& g) {
    g.condition.kind = 1;
    g.condition.element = 3;
    g.condition.slot = 1;
  });
  rig.frame();
  EXPECT_EQ(rig.generator(id)->state, state::kRunning);
  // Clearing the word ends the generator in the very next update, before it emits, so its total
  // stays at the 1 from the first frame.
  rig.world.elements.slots[3].words[3] = 0;
  rig.frame();
  EXPECT_EQ(rig.generator(id)->state, state::kFinishing);
  EXPECT_EQ(rig.generator(id)->emitted, 1);
}

}  // namespace
}  // namespace tovel::effect::particle
