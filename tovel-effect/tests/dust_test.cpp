// Dust: the count roll and the particle's fields, a full pool, the bursts' placing about
// a centre, the ground's kinds, the lower of two points and the start functions' words.
#include "tovel/effect/dust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "particle_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

// A host whose battle randoms and ground words follow the test.
class DustHost : public test::ScriptedHost {
 public:
  // Words handed out by battle_random in turn, starting over at the end of the list: with {a, b}
  // the third call gives a again. An empty list gives 0 for every draw, and such draws are still
  // counted.
  std::vector<std::uint32_t> battle;
  std::size_t battle_draws = 0;
  std::uint32_t ground = 0;
  std::vector<ps2f::Vec4> asked;
  ps2f::Vec4 subject = point(0, 0, 0);
  ps2f::Vec4 window{bits(-24000), bits(-24000), bits(24000), bits(24000)};

  std::uint32_t battle_random() override {
    const std::size_t k = battle_draws++;
    return battle.empty() ? 0 : battle[k % battle.size()];
  }
  std::uint32_t ground_query(const ps2f::Vec4& p) override {
    asked.push_back(p);
    return ground;
  }
  ps2f::Vec4 subject_position() override { return subject; }
  ps2f::Vec4 bounds() override { return window; }
};

struct DustRig {
  test::ParticleRig rig{16};
  DustHost host;
  EffectCx cx() { return rig.world.context(host); }
  particle::Particles& ps() { return rig.world.particles; }
  // The pointers lead into the pool and the list is a snapshot: particles started later are not in
  // it, so a test has to call this again after further starts.
  std::vector<const particle::Particle*> live() {
    std::vector<const particle::Particle*> out;
    for (const std::size_t s : rig.live_slots()) out.push_back(&ps().pool[s]);
    return out;
  }
};

// The random word whose count roll is `roll` and whose roll angle bits are `spin`.
// The two share bits: (r >> 3) mod 101 and (r >> 10) & 4095.
std::uint32_t roll_word(std::uint32_t roll, std::uint32_t spin = 0) {
  // m stands for the word shifted right by 3. Adding 101 leaves m mod 101 unchanged, and one value
  // of m >> 7 covers 128 neighbouring numbers, so steps of 101 cannot jump over it. For roll 100
  // and spin 5 the loop stops at m = 706: 706 mod 101 is 100 and 706 >> 7 is 5, giving the word
  // 5648.
  for (std::uint32_t m = roll;; m += 101)
    if ((m >> 7) == spin) return m << 3;
}

TEST(Dust, TheCountIsRolledBetweenHalfAndWhole) {
  // The lives follow from taking roll/200 of the count off and dropping the fraction: 10 with a
  // roll of 50 loses 2.5, and 7.5 is stored as 7. The top roll of 100 takes exactly half, so 60
  // becomes 30.
  struct Case {
    const char* name;
    std::int32_t count;
    std::uint32_t roll;
    std::int16_t life;
  } cases[] = {
      {"a roll of 0 keeps the count", 10, 0, 10},
      {"a roll of 100 halves it", 10, 100, 5},
      {"a roll of 50 takes a quarter off", 10, 50, 7},
      {"a roll wraps at 101", 10, 101, 10},
      {"a count of 0 starts with 0", 0, 60, 0},
      {"sixty", 60, 100, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DustRig d;
    d.host.script = {roll_word(c.roll, 5)};
    EffectCx cx = d.cx();
    // A 3-4-5 triangle makes the speed a round 5. The w of one must stay out of the length, or the
    // root would be taken of 26.
    const ps2f::Vec4 v{bits(3), bits(4), 0, ps2f::kOne};
    const StartResult r = dust::start(cx, point(1, 2, 3), v, bits(8), c.count, 114, 512, 32, true);
    ASSERT_TRUE(r.started);
    const particle::Particle& p = d.ps().pool[r.slot];
    EXPECT_EQ(p.life, c.life);
    EXPECT_EQ(p.texture, 114);
    EXPECT_EQ(p.position, point(1, 2, 3));
    EXPECT_EQ(p.velocity, v);
    EXPECT_EQ(p.speed, bits(5));
    EXPECT_EQ(p.scale.x, bits(8));
    EXPECT_EQ(p.scale.y, bits(8));
    EXPECT_EQ(p.base_scale, bits(8));
    EXPECT_EQ(p.fade_up, 512);
    EXPECT_EQ(p.fade_down, 32);
    EXPECT_EQ(p.roll, 5 * 16);
    // It obeys the smoke generator's force fields.
    const particle::StaticId smoke = d.ps().static_ids[particle::Particles::kSmokeA];
    ASSERT_EQ(smoke.present, 1u);
    EXPECT_EQ(p.has_generator, 1u);
    EXPECT_EQ(p.generator, smoke.id);
  }
}

TEST(Dust, TheDistanceFadeIsClearedOnlyWhenAsked) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    DustRig d;
    EffectCx cx = d.cx();
    const StartResult r = dust::start(cx, point(0, 0, 0), point(1, 0, 0), bits(1), 10, 114, 512, 32, keep);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(d.ps().pool[r.slot].distance_fade, keep ? 1 : 0);
  }
}

TEST(Dust, AFullPoolAnswersFalseAndWritesNothing) {
  DustRig d;
  EffectCx cx = d.cx();
  for (std::size_t k = 0; k < d.ps().pool.size(); ++k)
    ASSERT_TRUE(dust::start(cx, point(0, 0, 0), point(1, 0, 0), bits(1), 10, 114, 512, 32, true).started);
  // A copy by value, since a reference would follow later writes to the pool and the comparison
  // could never fail.
  const std::vector<particle::Particle> before = d.ps().pool;
  const std::uint16_t count = d.ps().particle_count;
  EXPECT_EQ(dust::start(cx, point(5, 5, 5), point(2, 0, 0), bits(9), 10, 114, 1, 1, false), (StartResult{}));
  EXPECT_EQ(dust::start_at(cx, point(5, 5, 5), ps2f::Mat4::identity(), bits(1), bits(1), bits(1), 10, 114),
            (StartResult{}));
  // This word gives kind 4, ground that does raise dust, so the false below comes from the full
  // pool and not from the ground.
  d.host.ground = 0x404040;
  EXPECT_FALSE(dust::start_on_ground(cx, point(0, 0, 1), point(0, 0, 2), 0, bits(1)));
  EXPECT_EQ(d.ps().particle_count, count);
  // The refused dust::start carried another position, size and fade_up than the starts that filled
  // the pool (a fade_up of 1 against 512), so a stray write to a slot would show here.
  for (std::size_t k = 0; k < before.size(); ++k) {
    EXPECT_EQ(d.ps().pool[k].position, before[k].position) << k;
    EXPECT_EQ(d.ps().pool[k].scale, before[k].scale) << k;
    EXPECT_EQ(d.ps().pool[k].fade_up, before[k].fade_up) << k;
  }
}

TEST(Dust, ABurstStartsOutAlongItsTurnAndRisesByAQuarterOfItsSize) {
  DustRig d;
  EffectCx cx = d.cx();
  const StartResult r =
      dust::start_at(cx, point(100, 200, 300), ps2f::Mat4::identity(), bits(40), bits(2), bits(4), 10, 109);
  ASSERT_TRUE(r.started);
  const particle::Particle& p = d.ps().pool[r.slot];
  EXPECT_EQ(p.position, point(140, 200, 300));
  // The push of 2 goes out along x, as the offset of 40 does, and the rise is the size 4 over 4,
  // which is 1. The w is replaced by 0 on the left, so its value is not checked.
  EXPECT_EQ((ps2f::Vec4{p.velocity.x, p.velocity.y, p.velocity.z, 0}), (ps2f::Vec4{bits(2), 0, bits(1), 0}));
  EXPECT_EQ(p.fade_up, 512);
  EXPECT_EQ(p.fade_down, 32);
  EXPECT_EQ(p.distance_fade, 1);
}

// The angle about z of each burst's offset from the centre, in degrees.
std::vector<double> burst_angles(const std::vector<const particle::Particle*>& live) {
  std::vector<double> out;
  for (const particle::Particle* p : live)
    out.push_back(std::atan2(real(p->position.y), real(p->position.x)) * 180.0 / std::numbers::pi);
  // Pool order says nothing about angle order, so both sides are compared sorted; a burst at 202.5
  // degrees appears as -157.5, ahead of the positive ones.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Dust, FewBurstsTakeRandomAnglesAndManyAreEvenlySpaced) {
  // A battle random is read as a signed fraction of 2^31 times pi: 0x20000000 is a quarter of
  // 2^31, which gives pi/4 or 45 degrees.
  constexpr std::uint32_t kQuarter = 0x20000000u, kEighth = 0x10000000u;  // pi/4 and pi/8 of a battle random
  // With three bursts each draws its own random. With four or eight a single draw turns the whole
  // ring and the rest follow at 360 / bursts degrees: 22.5, 112.5, 202.5 and 292.5 for four, the
  // last two listed as -157.5 and -67.5.
  struct Case {
    const char* name;
    std::int32_t bursts;
    std::vector<std::uint32_t> battle;
    std::size_t draws;
    std::vector<double> angles;  // sorted, -180 to 180
    float distance;
  } cases[] = {
      {"three bursts, three draws", 3, {kQuarter, kEighth, 0}, 3, {0, 22.5, 45}, 40},
      {"one burst", 1, {kQuarter}, 1, {45}, 40},
      {"four bursts a quarter turn apart", 4, {kEighth}, 1, {-157.5, -67.5, 22.5, 112.5}, 100},
      {"eight bursts 45 degrees apart", 8, {kEighth}, 1, {-157.5, -112.5, -67.5, -22.5, 22.5, 67.5, 112.5, 157.5}, 100},
      {"no burst", 0, {kEighth}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DustRig d;
    d.host.battle = c.battle;
    EffectCx cx = d.cx();
    // Size 4: the few bursts start 10 sizes out; the many at the radius.
    dust::start_ring(cx, point(0, 0, 0), bits(4), bits(100), c.bursts, 10, 132);
    EXPECT_EQ(d.host.battle_draws, c.draws);
    const auto live = d.live();
    const std::vector<double> got = burst_angles(live);
    ASSERT_EQ(got.size(), c.angles.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.angles[k], 1e-3) << k;
    for (const particle::Particle* p : live) {
      EXPECT_NEAR(std::hypot(real(p->position.x), real(p->position.y)), c.distance, 1e-3);
      EXPECT_EQ(p->texture, 132);
    }
  }
}

TEST(Dust, GroundWordsChooseTheKind) {
  // In these rows the low four bits of a byte and the top byte make no difference: 0xBFCF0F goes
  // with 0xB0C000, and 0x4F4A4C and 0xFF404040 go with 0x404040. The kind -1 stands for ground
  // that raises nothing.
  struct Case {
    std::uint32_t ground;
    std::int32_t kind;
  } cases[] = {
      {0xB0C000, -1}, {0x60B0D0, -1}, {0xC0D000, -1}, {0xBFCF0F, -1}, {0x404040, 4},  {0x4F4A4C, 4},
      {0x304050, 4},  {0xE0E0E0, 4},  {0xFF404040, 4}, {0x123456, 133}, {0, 133},      {0xF0F0F0, 133},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ground);
    EXPECT_EQ(dust::ground_kind(c.ground), c.kind);
    DustRig d;
    d.host.ground = c.ground;
    EffectCx cx = d.cx();
    EXPECT_EQ(dust::start_on_ground(cx, point(0, 0, 0), point(0, 0, 1), 0, bits(10)), c.kind >= 0);
    const auto live = d.live();
    ASSERT_EQ(live.size(), c.kind >= 0 ? 1u : 0u);
    if (c.kind < 0) {
      EXPECT_EQ(d.host.draws, 0u);  // ground that raises nothing draws no random either
      continue;
    }
    EXPECT_EQ(live[0]->texture, c.kind);
  }
}

TEST(Dust, APuffUsesTheLowerPointAndPushesOut) {
  struct Case {
    const char* name;
    float first, second;
    float used;
  } cases[] = {
      {"the second when it is lower", 5, 3, 3},
      {"the first when it is lower", 3, 5, 3},
      {"the second when they tie", 4, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DustRig d;
    d.host.ground = 0x404040;
    // r1 mod 5 = 0: the push is ten steps; r2 rolls 100: five frames.
    d.host.script = {5, roll_word(100, 3)};
    EffectCx cx = d.cx();
    ps2f::Vec4 first = point(1, 0, c.first), second = point(2, 0, c.second);
    first.w = second.w = 0;
    ASSERT_TRUE(dust::start_on_ground(cx, first, second, 0, bits(10)));
    ASSERT_EQ(d.host.asked.size(), 1u);
    EXPECT_EQ(real(d.host.asked[0].z), c.used);
    EXPECT_EQ(d.host.asked[0].w, ps2f::kOne);
    const particle::Particle& p = *d.live().at(0);
    EXPECT_EQ(p.position, d.host.asked[0]);
    EXPECT_EQ(p.life, 5);
    // 0.1 * -0.0375 * 10 * 10 is -0.375: at an angle of 0 the push runs along negative y. The
    // speed then equals the size of y alone, 0.375, so x and z add nothing to it.
    EXPECT_NEAR(real(p.velocity.y), 0.1 * -0.0375 * 10 * 10, 1e-6);
    EXPECT_EQ(p.speed, ps2f::abs(p.velocity.y));
    EXPECT_EQ(p.scale.x, bits(1.5f));
    EXPECT_EQ(p.base_scale, bits(1.5f));
    EXPECT_EQ(p.fade_up, 1024);
    EXPECT_EQ(p.fade_down, 64);
    EXPECT_EQ(p.roll, 3 * 16);
  }
}

TEST(Dust, ARingAroundAPointIsWrappedToTheSubject) {
  DustRig d;
  d.host.battle = {0};
  // The window is 48000 wide and 47000 lies 46000 from this subject, more than half of that, so
  // the centre moves by one width to -1000, just 2000 away.
  d.host.subject = point(1000, 0, 0);
  EffectCx cx = d.cx();
  // 47000 east of the origin is 1000 west of it in the repeating world.
  dust::start_around(cx, point(47000, 0, 50), {0, 0, 0, 0}, {bits(10), bits(20), 0, 0}, bits(4), bits(100), 4, 30,
                     132);
  const auto live = d.live();
  ASSERT_EQ(live.size(), 4u);
  // Evenly spaced bursts cancel out around their centre, so the mean position gives the centre
  // whatever the ring's radius.
  double x = 0, y = 0;
  for (const particle::Particle* p : live) {
    x += real(p->position.x) / 4;
    y += real(p->position.y) / 4;
    EXPECT_EQ(real(p->position.z), 50.0f);
  }
  EXPECT_NEAR(x, -1000 + 10, 1e-2);
  EXPECT_NEAR(y, 20, 1e-2);
}

TEST(Dust, TheStartFunctionsPassTheirWords) {
  DustRig d;
  d.host.battle = {0};
  // Word order: position (four words), velocity (four), size, count, kind, fade_up, fade_down. The
  // velocity 3, 4, 0 makes the speed of 5 checked below.
  const std::vector<std::uint32_t> start{bits(1), bits(2), bits(3), ps2f::kOne, bits(3), bits(4), 0, ps2f::kOne,
                                         bits(8), 10, 114, 512, 32};
  ASSERT_TRUE(d.rig.world.start_dust_2(d.host, start).started);
  const StartResult cleared = d.rig.world.start_dust_3(d.host, start);
  ASSERT_TRUE(cleared.started);
  EXPECT_EQ(d.ps().pool[cleared.slot].distance_fade, 0);
  EXPECT_EQ(d.ps().pool[cleared.slot].speed, bits(5));
  auto live = d.live();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0]->distance_fade + live[1]->distance_fade, 1);

  // Three bursts, each turned by its own battle random, 10 sizes out.
  d.rig.world.start_dust(d.host, point(0, 0, 0), 3, bits(4), 10, 109);
  EXPECT_EQ(d.live().size(), 5u);
  // Centre (four words), size, radius, bursts, count, kind. Eight bursts raise the live number
  // from 5 to 13.
  const std::vector<std::uint32_t> ring{0, 0, 0, ps2f::kOne, bits(4), bits(100), 8, 30, 132};
  d.rig.world.start_dust_4(d.host, ring);
  EXPECT_EQ(d.live().size(), 13u);
  d.host.ground = 0x404040;
  // Two points of four words, then the angle and the size. The second point is the lower one, so
  // the height asked is 1 and not 2.
  const std::vector<std::uint32_t> ground{0, 0, bits(2), ps2f::kOne, 0, 0, bits(1), ps2f::kOne, 0, bits(10)};
  EXPECT_TRUE(d.rig.world.start_dust_5(d.host, ground).started);
  EXPECT_EQ(real(d.host.asked.at(0).z), 1.0f);
  EXPECT_EQ(d.live().size(), 14u);

  // The mixed starter's dust: count 60 of kind 114.
  StarterRequest q;
  q.kind = 0;
  q.size = bits(6);
  q.position = point(7, 7, 7);
  q.velocity = point(0, 0, 1);
  EffectCx cx = d.cx();
  starters::start_mixed(d.rig.world.elements, cx, q);
  live = d.live();
  ASSERT_EQ(live.size(), 15u);
  // Kind 114 was also used by the first two starts at size 8, so the size of 6 is what singles
  // this particle out.
  const auto mixed = std::find_if(live.begin(), live.end(), [](const auto* p) { return p->texture == 114 && p->scale.x == bits(6); });
  ASSERT_NE(mixed, live.end());
  EXPECT_LE((*mixed)->life, 60);
  EXPECT_GE((*mixed)->life, 30);
}

}  // namespace
}  // namespace tovel::effect
