// Particle starters: direct starts and their slots, the starter kinds, the generator sets
// about a character, the spark mixes and the boss-effect commands.
#include <gtest/gtest.h>

#include <string>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss.h"
#include "tovel/effect/kinds.h"
#include "tovel/effect/particle/starters.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

struct StarterRig : test::TaskRig {
  std::vector<std::string> owners;
  KindStarts table;
  StarterRig() {
    for (std::string_view o : {"debris::start", "debris::start_3", "dust::start", "fall::start_part"})
      table[o] = [this](Elements*, EffectCx&, const KindCall& c) {
        owners.emplace_back(c.owner);
        return StartResult{true, 0};
      };
    world.tasks.kinds = &table;
  }
  particle::Particles& ps() { return world.particles; }
  std::size_t live() const {
    std::size_t n = 0;
    for (const auto& p : world.particles.pool) n += p.free() ? 0 : 1;
    return n;
  }
  void fill_pool() {
    // A texture is enough to make free() answer false. The counters are left alone, which is why a
    // refused start is later checked against a particle_count of 0.
    for (auto& p : world.particles.pool) p.texture = 1;
  }
};

TEST(Starters, TwoDirectStartsTakeTheFirstSlotAndThenTheLast) {
  StarterRig rig;
  auto cx = rig.cx();
  const StartResult a = particle_starter(cx, 10, point(1, 2, 3), 40, 0, false, 0);
  const StartResult b = particle_starter(cx, 10, point(1, 2, 3), -1, 0, false, 0);
  EXPECT_EQ(a, (StartResult{true, 0}));
  // The second start takes the far end of the pool, so slot numbers do not follow the order of
  // starting.
  EXPECT_EQ(b, (StartResult{true, rig.ps().pool.size() - 1}));
  const particle::Particle& p = rig.ps().pool[0];
  EXPECT_EQ(p.texture, 10);
  EXPECT_EQ(p.position, point(1, 2, 3));
  EXPECT_EQ(p.life, 40);
  EXPECT_EQ(p.has_generator, 0u);
  EXPECT_EQ(rig.ps().particle_count, 2);
  EXPECT_EQ(rig.ps().emitted, 2);
}

// A particle is bound when the flag is set and a generator with that id exists. Nothing holds id
// 4321, so that particle takes a slot but stays unbound.
TEST(Starters, ADirectStartObeysTheGeneratorItNamesWhenOneHoldsIt) {
  StarterRig rig;
  auto cx = rig.cx();
  const std::int32_t id = rig.ps().static_ids[particle::Particles::kSmokeA].id;
  const StartResult r = particle_starter(cx, 10, point(0, 0), -1, 0, true, id);
  EXPECT_EQ(rig.ps().pool[r.slot].has_generator, 1u);
  EXPECT_EQ(rig.ps().pool[r.slot].generator, id);
  const StartResult stray = particle_starter(cx, 10, point(0, 0), -1, 0, true, 4321);
  EXPECT_EQ(rig.ps().pool[stray.slot].has_generator, 0u);
}

TEST(Starters, AFullPoolStartsNothing) {
  StarterRig rig;
  rig.fill_pool();
  auto cx = rig.cx();
  EXPECT_EQ(particle_starter(cx, 10, point(0, 0), -1, 0, false, 0), (StartResult{}));
  EXPECT_EQ(rig.ps().particle_count, 0);
}

// The speed is the length of the velocity: (3, -4) gives 5. The one size argument goes into both
// scale axes. Kind 8 must leave the pool empty, not just report a failure.
TEST(Starters, StarterKindsStartTheirTextures) {
  struct Case {
    std::uint32_t kind;
    bool started;
    std::int16_t texture;
  } kCases[] = {{0, true, 10}, {1, true, 155}, {2, true, 44}, {3, true, 205}, {5, true, 207}, {7, true, 209},
                {8, false, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    StarterRig rig;
    auto cx = rig.cx();
    const ps2f::Vec4 v{bits(3), bits(-4), 0, 0};
    const StartResult r = particle_starter_at(cx, point(1, 1), v, bits(7), c.kind);
    ASSERT_EQ(r.started, c.started);
    if (!c.started) {
      EXPECT_EQ(rig.live(), 0u);
      continue;
    }
    const particle::Particle& p = rig.ps().pool[r.slot];
    EXPECT_EQ(p.texture, c.texture);
    EXPECT_EQ(p.velocity, v);
    EXPECT_EQ(p.speed, bits(5));
    EXPECT_EQ(p.scale.x, bits(7));
    EXPECT_EQ(p.scale.y, bits(7));
    EXPECT_EQ(p.life, -1);
  }
}

// A row of the sets about a character with generator rows 3 (detached) and 4 (attached).
particle::ParticleEffectRow about_row(std::int16_t mode) {
  particle::ParticleEffectRow r;
  // An entry with the top bit set is unused whatever its low bits are: 0x8005 is skipped just as
  // 0x8000 is, so this row starts two generators, from rows 3 and 4.
  r.generators = {3, 0x8000, 4, 0x8005};
  r.offsets = {bits(10), 0, bits(10), 0};
  r.modes = {mode, 0, mode, 0};
  return r;
}

TEST(Starters, ARowWithoutGeneratorsStartsNothing) {
  StarterRig rig;
  // Index 0 is valid here; it is the default row itself that names no generator.
  rig.world.files.particle_tables.effects = {particle::ParticleEffectRow{}};
  auto cx = rig.cx();
  EXPECT_TRUE(starters::start_about(cx, 1, 0).empty());
  EXPECT_TRUE(starters::start_generators(rig.world.elements, cx, {}, {}, 0, {}).empty());
  EXPECT_TRUE(rig.ps().live.empty());
}

// An attached generator keeps a link to the character plus an offset, and the mode sets how much
// of the height goes into that offset. With an offset of 10 and a height of 40, mode 3 gives 10 +
// 20, mode 2 gives 10 + 40, and mode 0 gives 10.
TEST(Starters, GeneratorsAboutACharacterTakeTheirHeightByMode) {
  struct Case {
    const char* name;
    std::int16_t mode;
    float attached_z;
  } kCases[] = {{"mode 3 adds half the height", 3, 30.0f}, {"mode 2 adds the height", 2, 50.0f},
                {"mode 0 adds nothing", 0, 10.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StarterRig rig;
    auto& t = rig.world.files.particle_tables;
    t.effects = {about_row(c.mode)};
    t.generators[4].attached = 1;
    rig.host.height[6] = bits(40);
    rig.host.position[6] = point(100, 200, 5);
    auto cx = rig.cx();
    const auto ids = starters::start_about(cx, 6, 0);
    ASSERT_EQ(ids.size(), 2u);
    const particle::Generator& detached = *rig.ps().find_generator(ids[0]);
    const particle::Generator& attached = *rig.ps().find_generator(ids[1]);
    // The detached one is placed once, at the character's z of 5 plus the offset of 10, and the
    // mode makes no difference to it.
    EXPECT_EQ(detached.position, point(100, 200, 15));
    EXPECT_EQ(attached.position_link, (EffectLink{link::kChara, 0xFFFF, 6, 0}));
    EXPECT_EQ(attached.position_offset, (ps2f::Vec4{0, 0, bits(c.attached_z), 0}));
    EXPECT_EQ(attached.state, 0);
  }
}

// One link is used in two ways. The detached generator resolves it at once, keeps no link and is
// put in the kFollowed state; the attached one stores it for both position and target. Unlike in
// start_about, the row's offset of 10 is not added to the resolved position.
TEST(Starters, AGeneratorSetTakesItsLinksNowOrFollowsThem) {
  StarterRig rig;
  auto& t = rig.world.files.particle_tables;
  t.effects = {about_row(0)};
  t.generators[4].attached = 1;
  rig.host.position[2] = point(7, 8, 9);
  auto cx = rig.cx();
  const EffectLink at{link::kChara, 0xFFFF, 2, 0};
  particle::GeneratorCondition cond;
  cond.kind = 0;
  cond.code = 228;
  const auto ids = starters::start_generators(rig.world.elements, cx, at, at, 0, cond);
  ASSERT_EQ(ids.size(), 2u);
  const particle::Generator& now = *rig.ps().find_generator(ids[0]);
  const particle::Generator& follows = *rig.ps().find_generator(ids[1]);
  EXPECT_EQ(now.position, rig.world.elements.resolve_link(rig.host, at));
  EXPECT_FALSE(now.position_link.set());
  EXPECT_EQ(follows.position_link, at);
  EXPECT_EQ(follows.target_link, at);
  EXPECT_EQ(now.state, particle::state::kFollowed);
  EXPECT_EQ(follows.condition.code, 228);
}

TEST(Starters, TheStarterStartOfTheWorldNamesTheCharactersPoints) {
  StarterRig rig;
  auto& t = rig.world.files.particle_tables;
  t.effects = {about_row(0)};
  // Attached, so that the first generator keeps its links and they can be read back.
  t.generators[3].attached = 1;
  rig.world.start_starter(rig.host, 5, 1, 6, 0);
  ASSERT_EQ(rig.ps().live.size(), 2u);
  const particle::Generator& g = rig.ps().live[0];
  EXPECT_EQ(g.position_link, (EffectLink{link::kPoint, 368, 5, 0}));
  EXPECT_EQ(g.target_link, (EffectLink{link::kPoint, 384, 5, 0}));
  EXPECT_EQ(g.condition.code, 228);
  EXPECT_EQ(g.condition.index, 5u);
  // The table has a single row, so 1 is past its end and -1 before its start; neither adds a
  // generator.
  rig.world.start_starter(rig.host, 5, 1, 6, 1);
  rig.world.start_starter(rig.host, 5, 1, 6, -1);
  EXPECT_EQ(rig.ps().live.size(), 2u);
}

// Debris goes to an owner and needs no particle slot, while the sparks do. With the pool full the
// debris call must still be made; with a free pool two sparks appear as well.
TEST(Starters, AMixOfDebrisAndSparksStartsItsDebrisEvenWithAFullPool) {
  StarterRig rig;
  rig.fill_pool();
  auto cx = rig.cx();
  starters::start_mixed(rig.world.elements, cx, {.kind = 1, .position = point(1, 2, 3)});
  EXPECT_EQ(rig.owners, (std::vector<std::string>{"debris::start"}));
  StarterRig free;
  auto fcx = free.cx();
  starters::start_mixed(free.world.elements, fcx, {.kind = 1, .position = point(1, 2, 3)});
  EXPECT_EQ(free.live(), 2u);
  const particle::Particle& spark = free.ps().pool[0];
  EXPECT_EQ(spark.texture, kSparkTexture);
  EXPECT_EQ(spark.scale.x, bits(5));
  EXPECT_EQ(spark.velocity, (ps2f::Vec4{0, 0, bits(10), ps2f::kOne}));
}

TEST(Starters, AFallBurstStartsItsPartFourBurstsAndFiveSparks) {
  StarterRig rig;
  auto cx = rig.cx();
  StarterRequest q{.kind = 3, .position = point(1, 2, 3)};
  for (auto& v : q.velocities) v = {bits(1), 0, 0, ps2f::kOne};
  starters::start_mixed(rig.world.elements, cx, q);
  // The order is checked too: the fall part first, then the four debris bursts. The sparks reach
  // no owner, so they are counted in the pool instead.
  EXPECT_EQ(rig.owners, (std::vector<std::string>{"fall::start_part", "debris::start_3", "debris::start_3",
                                                  "debris::start_3", "debris::start_3"}));
  EXPECT_EQ(rig.live(), 5u);
}

// Sound commands become requests that reach both the host and the world's list in the order given,
// and Other adds nothing to either.
TEST(Starters, BossCommandsBecomeRequestsOrMixes) {
  StarterRig rig;
  auto cx = rig.cx();
  Elements& pool = rig.world.elements;
  starters::apply_command(true, pool, cx, boss_command::SoundAt{point(1, 2, 3), 9});
  starters::apply_command(true, pool, cx, boss_command::Sound{8});
  starters::apply_command(true, pool, cx, boss_command::SoundWith{7, 2});
  starters::apply_command(true, pool, cx, boss_command::Other{});
  // SoundAt carries the whole point, w included, ahead of its number, which makes five words after
  // the tag.
  const std::vector<HostRequest> want{
      {{tag::kSoundAt, bits(1), bits(2), bits(3), ps2f::kOne, 9}},
      {{tag::kSound, 8}},
      {{tag::kSoundWith, 7, 2}},
  };
  EXPECT_EQ(rig.host.requests, want);
  EXPECT_EQ(rig.world.requests, want);
  // A starter command is dropped when the first argument is false, and kind 4 is dropped even when
  // it is true. Both are tried before the kind that works, because owners keeps growing and could
  // not be checked for empty afterwards.
  starters::apply_command(false, pool, cx, boss_command::Starter{{.kind = 2}});
  EXPECT_TRUE(rig.owners.empty());
  starters::apply_command(true, pool, cx, boss_command::Starter{{.kind = 4}});
  EXPECT_TRUE(rig.owners.empty());
  starters::apply_command(true, pool, cx, boss_command::Starter{{.kind = 2}});
  EXPECT_EQ(rig.owners, (std::vector<std::string>{"debris::start_3"}));
}

// All three starts use row 12, so a difference in the override comes from the start function and
// not from the row.
TEST(Starters, GeneratorStartsFromARowTakeTheirTexture) {
  StarterRig rig;
  auto cx = rig.cx();
  const std::int32_t plain = start_generator_at(cx, 12, point(1, 2, 3));
  const std::int32_t a = start_generator_156(cx, 12, {}, point(1, 2, 3));
  const std::int32_t b = start_generator_115(cx, 12, {}, point(1, 2, 3));
  EXPECT_EQ(rig.ps().find_generator(plain)->texture_override, -1);
  EXPECT_EQ(rig.ps().find_generator(a)->texture_override, 156);
  EXPECT_EQ(rig.ps().find_generator(b)->texture_override, 115);
  EXPECT_EQ(rig.ps().find_generator(a)->position, point(1, 2, 3));
}

TEST(Starters, ForceFieldOverridesTakeTheirIdentityFromTheirRow) {
  std::vector<ParticleForceField> table(4);
  // The identity is the base plus 0x20 for each table row: row 2 gives 0x1000 + 0x40 = 0x1040. Row
  // 0 gives the base itself although it stands in the fourth place, so the place does not count. A
  // place without a row gets no override.
  const auto o = force_field_overrides({std::nullopt, 2, std::nullopt, 0}, table, 0x1000);
  EXPECT_FALSE(o[0]);
  ASSERT_TRUE(o[1]);
  EXPECT_EQ(o[1]->identity, 0x1040u);
  EXPECT_EQ(o[3]->identity, 0x1000u);
}

TEST(Starters, TheGroupsSetsAboutACharacterArriveAsTheyAre) {
  test::EffectGroup g = test::effect_group({"PARTICLE.QRS"});
  // The shorts s0 to s3 become the modes, s4 to s7 the generator rows read as unsigned, and the
  // floats become offsets kept as bit patterns. Row 238 is the highest a set may name.
  g.group.particle_effects[0] = {.s0 = 2, .s1 = 3, .s2 = 0, .s3 = -1, .s4 = 7, .s5 = std::int16_t(0x8000),
                                 .s6 = 238, .s7 = 0, .f0 = 10.0f, .f1 = -2.5f, .f2 = 0, .f3 = 1};
  const auto w = Effects::make(g.tables(), *test::particle_archive(), 0);
  ASSERT_TRUE(w) << w.error().display();
  ASSERT_EQ(w->files.particle_tables.effects.size(), g.group.particle_effects.size());
  const particle::ParticleEffectRow& r = w->files.particle_tables.effects[0];
  EXPECT_EQ(r.modes, (std::array<std::int16_t, 4>{2, 3, 0, -1}));
  EXPECT_EQ(r.generators, (std::array<std::uint16_t, 4>{7, 0x8000, 238, 0}));
  EXPECT_EQ(r.offsets, (std::array<std::uint32_t, 4>{bits(10), bits(-2.5f), 0, bits(1)}));
  // Generator row 12 has 12 as its reference, which is how the start tests can tell from a
  // generator which row it was made from.
  EXPECT_EQ(w->files.particle_tables.generators[12].reference, 12u);
}

TEST(Starters, ASetNamingAGeneratorPastItsTableStopsTheWorld) {
  test::EffectGroup g = test::effect_group({"PARTICLE.QRS"});
  // The table's 239 rows run from 0 to 238, so 239 is the first bad number. The other three
  // entries are marked unused, which leaves this one as the sole cause of the error.
  g.group.particle_effects[0] = {.s4 = std::int16_t(0x8000), .s5 = 239, .s6 = std::int16_t(0x8000),
                                 .s7 = std::int16_t(0x8000)};
  const auto w = Effects::make(g.tables(), *test::particle_archive(), 0);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().text(), "effect: particle_effects row 0 names generator row 239, past the table's 239");
  // The stream world is built from the same tables and must refuse them as well.
  const auto s = StreamEffects::make(g.tables(), *test::particle_archive(), 0);
  EXPECT_FALSE(s);
}

}  // namespace
}  // namespace tovel::effect

namespace tovel::effect {
namespace {

TEST(BossEffectViews, WrapAboutTheSubjectAndMeasureInThePlane) {
  test::TaskHost host;
  host.subject = point(23000, -100, 0);
  const BossEffectView view(host, 0);
  // The window repeats every 48000: a point at the west edge lies 2000 east of the
  // subject near the east edge, and comes back as the image next to it.
  const ps2f::Vec4 off = view.wrap_offset(point(-23000, 0, 5));
  // In x, -23000 - 23000 = -46000, and adding 48000 gives 2000. In y, 0 - (-100) = 100 needs no
  // wrapping.
  EXPECT_EQ(off, point(2000, 100, 5));
  // Adding the offset to the subject gives 25000, which is -23000 one window further east. It is
  // not folded back, so it stays next to the subject.
  EXPECT_EQ(view.wrap_point(off), point(25000, 0, 5));
  // The z values 7 and -90 play no part: 3 and 4 in the plane give 5.
  EXPECT_EQ(view.planar_distance(point(0, 0, 7), point(3, 4, -90)), bits(5));
  EXPECT_EQ(effect_planar_distance(1, point(1, 1, 0), point(4, 5, 0)), bits(5));
}

}  // namespace
}  // namespace tovel::effect
