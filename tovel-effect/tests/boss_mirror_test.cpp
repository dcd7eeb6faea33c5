// Mirroring the battle's boss objects: anchors by variant, the later of two keys, entries
// freed when their objects go while request-made ones stay, each final-boss object drawn
// by its own kind's draw, parts moved by their data, and the snapshot's explosions.
#include "tovel/effect/boss/mirror.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "particle_fixture.h"
#include "qrs_builder.h"
#include "task_fixture.h"
#include "tovel/effect/boss/requests.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"

namespace tovel::effect::boss {
namespace {

using test::bits;
using test::point;
namespace zb = battle::zenthra;

struct MirrorRig : test::TaskRig {
  BossFxPool pool;
  MirrorRig() {
    for (const std::uint32_t r : {0x5EF1B0u, 0x5EF1E8u, 0x5EF220u})
      world.files.boss_generators.rows[r] = world.files.particle_tables.generators.at(0);
  }
  std::int32_t ask(std::uint8_t kind, std::vector<std::uint32_t> words) {
    EffectCx c = cx();
    return request(pool, c, world.files.boss_generators, {kind, std::move(words)});
  }
  void mirror(const BossSnapshot& s) {
    EffectCx c = cx();
    start_2(pool, world.elements, c, world.files.boss_generators, s);
  }
  const ps2f::Vec4* anchor(std::uint32_t key) const {
    const auto it = world.elements.anchors.find(std::int32_t(key));
    return it == world.elements.anchors.end() ? nullptr : &it->second;
  }
};

TEST(BossMirror, AnchorsGoUnderTheirVariantsKeysAndTheLaterOfTwoStands) {
  MirrorRig rig;
  BossSnapshot s;
  s.anchors = {{0, 5, 0, point(9, 9, 9)},        {2, 3, 0, point(1, 0, 0)}, {4, 0, 0x77, point(2, 0, 0)},
               {8, 0, 0x1'0000'0042, point(3, 0, 0)}, {2, 3, 0, point(4, 0, 0)}, {1, 9, 0, point(5, 0, 0)}};
  rig.mirror(s);
  EXPECT_EQ(rig.world.elements.anchors.size(), 4u);  // variant 0 wrote nothing
  EXPECT_EQ(*rig.anchor(0x40010003), point(4, 0, 0));
  EXPECT_EQ(*rig.anchor(0x40030077), point(2, 0, 0));
  EXPECT_EQ(*rig.anchor(0x50000042), point(3, 0, 0));
  EXPECT_EQ(*rig.anchor(0x40000000), point(5, 0, 0));
}

TEST(BossMirror, ABodysPublishedPointsBecomeAnchorsUnderTheirKeys) {
  MirrorRig rig;
  const std::vector<battle::BossMarker> markers = {
      {1, 0, point(5, 0, 0)}, {2, 2, point(6, 0, 0)}, {3, 1, point(7, 0, 0)}, {4, 0x77, point(8, 0, 0)},
      {8, 0x42, point(9, 0, 0)}};
  BossSnapshot s;
  append_anchors(s.anchors, markers);
  rig.mirror(s);
  EXPECT_EQ(rig.world.elements.anchors.size(), 5u);
  EXPECT_EQ(*rig.anchor(0x40000000), point(5, 0, 0));
  EXPECT_EQ(*rig.anchor(0x40010002), point(6, 0, 0));
  EXPECT_EQ(*rig.anchor(0x40020001), point(7, 0, 0));
  EXPECT_EQ(*rig.anchor(0x40030077), point(8, 0, 0));
  EXPECT_EQ(*rig.anchor(0x50000042), point(9, 0, 0));
}

TEST(BossMirror, WithNoBossesTheMirrorsGoAndTheRequestMadeStay) {
  MirrorRig rig;
  ASSERT_EQ(rig.ask(13, {1, 2}), 0);  // a mirrored volley of two shots
  ASSERT_EQ(rig.ask(15, {2}), 1);
  ASSERT_EQ(rig.ask(17, {3}), 2);
  ASSERT_EQ(rig.ask(19, {4}), 3);
  ASSERT_EQ(rig.ask(12, {5, 1}), 4);  // and one of each the boss code runs here
  ASSERT_EQ(rig.ask(14, {6}), 5);
  ASSERT_EQ(rig.ask(16, {7}), 6);
  ASSERT_EQ(rig.ask(18, {8}), 7);
  BossSnapshot s;
  s.objects = {{1, zb::Volley{{{point(1, 0, 0)}, {point(2, 0, 0)}}}}};
  rig.mirror(s);
  ASSERT_NE(rig.anchor(0x20000001), nullptr);
  rig.mirror({});
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(rig.pool.entries[k].kind(), fx_kind::kFree) << k;
  for (std::size_t k = 4; k < 8; ++k) EXPECT_NE(rig.pool.entries[k].kind(), fx_kind::kFree) << k;
  EXPECT_EQ(rig.anchor(0x20000000), nullptr);  // the freed volley's keys went with it
  EXPECT_EQ(rig.anchor(0x20000001), nullptr);
}

TEST(BossMirror, AnObjectOfAnotherKindOrIdKeepsNoMirror) {
  MirrorRig rig;
  ASSERT_EQ(rig.ask(17, {3}), 0);
  BossSnapshot s;
  s.objects = {{3, zb::HellPillar{}}, {4, zb::MagicBall{}}, {3, PendingObject{6}}};
  rig.mirror(s);
  EXPECT_EQ(rig.pool.entries[0].kind(), fx_kind::kFree);
}

TEST(BossMirror, EachFinalBossObjectIsDrawnByItsOwnKindsDraw) {
  MirrorRig rig;
  ASSERT_EQ(rig.ask(13, {1, 1}), 0);
  ASSERT_EQ(rig.ask(15, {2}), 1);
  ASSERT_EQ(rig.ask(17, {3}), 2);
  ASSERT_EQ(rig.ask(19, {4}), 3);
  const std::size_t trails = rig.world.particles.live.size();
  zb::Thunder thunder;
  thunder.active = 1;
  thunder.value = 300;
  zb::MagicBall ball;
  ball.points = {{point(7, 0, 0), point(8, 0, 0)}};
  zb::HellPillar hell;
  hell.points[4] = point(0, 0, 500);
  BossSnapshot s;
  s.objects = {{1, zb::Volley{{{point(6, 0, 0)}}}}, {2, thunder}, {3, ball}, {4, hell}};
  rig.mirror(s);
  // The volley's shot key out of slot 0, the thunder's trail, the ball's pairs, the
  // pillar's five points: each written by its own draw and no other.
  ASSERT_NE(rig.anchor(0x20000000), nullptr);
  EXPECT_EQ(*rig.anchor(0x20000000), point(6, 0, 0));
  ASSERT_EQ(rig.world.particles.live.size(), trails + 1);
  EXPECT_EQ(rig.world.particles.live.back().row.radius, bits(400.0f));
  EXPECT_EQ(*rig.anchor(0x40040000), point(7, 0, 0));
  EXPECT_EQ(*rig.anchor(0x40050000), point(8, 0, 0));
  EXPECT_EQ(*rig.anchor(0x40060004), point(0, 0, 500));
  EXPECT_EQ(rig.world.elements.anchors.size(), 1u + 2u + 5u);
  // The own step leaves mirrors alone: a frame of the pool draws none of them again.
  EffectCx cx = rig.cx();
  start(rig.pool, rig.world.elements, cx, rig.world.files.boss_generators);
  EXPECT_EQ(rig.world.particles.live.size(), trails + 1);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(rig.pool.entries[k].alive, 1) << k;
}

}  // namespace
}  // namespace tovel::effect::boss

namespace tovel::effect::boss {
namespace {

// Random requests of every kind with random words, random snapshots and pool frames:
// under the sanitizers nothing reads out of bounds, and the pool never passes 1024.
TEST(BossMirror, RandomRequestsAndSnapshotsKeepThePoolInBounds) {
  MirrorRig rig;
  for (std::uint32_t r = 0; r < 64; ++r) {
    rig.world.files.boss_generators.rows[0x5EEA30 + 56 * r] = rig.world.files.particle_tables.generators.at(0);
    rig.world.files.boss_generators.rows[0x5EF9F0 + 56 * r] = rig.world.files.particle_tables.generators.at(0);
  }
  std::uint64_t x = 165;
  const auto next = [&x] {
    x = x * 6364136223846793005ull + 1;
    return std::uint32_t(x >> 33);
  };
  const auto small_float = [&] { return bits(float(next() % 200) - 100.0f); };
  for (int step = 0; step < 10000; ++step) {
    const std::uint32_t what = next() % 8;
    if (what < 5) {
      std::vector<std::uint32_t> words;
      const std::uint32_t n = next() % 24;
      for (std::uint32_t k = 0; k < n; ++k) words.push_back(k < 6 ? next() % 12 : small_float());
      (void)rig.ask(std::uint8_t(next() % 24), std::move(words));
      (void)lights(rig.pool);
    } else if (what < 7) {
      BossSnapshot s;
      for (std::uint32_t k = next() % 4; k > 0; --k) {
        const std::uint32_t id = next() % 12;
        switch (next() % 7) {
          case 0: s.objects.emplace_back(id, zb::Volley{{{point(1, 2, 3)}}}); break;
          case 1: s.objects.emplace_back(id, zb::Thunder{{}, std::int32_t(next() % 400), 3, 1, 1, 0, next() % 3, {}});
            break;
          case 2: s.objects.emplace_back(id, zb::MagicBall{{{point(1, 0, 0), point(2, 0, 0)}}, {}, {}, 0}); break;
          case 3: s.objects.emplace_back(id, zb::HellPillar{}); break;
          case 4: {
            battle::BossSimulation sim{std::uint8_t(next() % 3), {}, {}, std::uint8_t(next() % 2)};
            for (std::uint32_t e = next() % 3; e > 0; --e) sim.elements.push_back({1, 2, 3, ps2f::kOne});
            s.objects.emplace_back(id, std::move(sim));
            break;
          }
          case 5: {
            BossMotion c = BossMotion::make({});
            c.state = next() % 5;
            c.progress = next() % 4;
            c.position = point(1, 2, 3);
            s.objects.emplace_back(id, c);
            break;
          }
          default: s.objects.emplace_back(id, PendingObject{std::uint8_t(next() % 7)}); break;
        }
      }
      for (std::uint32_t k = next() % 4; k > 0; --k)
        s.anchors.push_back({std::uint8_t(next() % 9), std::uint8_t(next()), next(), point(1, 1, 1)});
      rig.mirror(s);
    } else {
      EffectCx cx = rig.cx();
      start(rig.pool, rig.world.elements, cx, rig.world.files.boss_generators);
      rig.world.particles.live.clear();  // keep the particle system small
      rig.world.element_draws.clear();
    }
    ASSERT_LE(rig.pool.entries.size(), BossFxPool::kEntries);
  }
}

}  // namespace
}  // namespace tovel::effect::boss

namespace tovel::effect::boss {
namespace {

std::size_t simulation_mirrors(const BossFxPool& pool, std::size_t elements) {
  return std::size_t(std::count_if(pool.entries.begin(), pool.entries.end(), [&](const BossFx& e) {
    const auto* s = e.payload ? std::get_if<fx::Simulation>(&*e.payload) : nullptr;
    return s && !s->own && s->copy.elements.size() == elements;
  }));
}

TEST(BossMirror, ASimulationWhoseElementsChangeGetsANewMirrorInTheSameFrame) {
  struct Case {
    const char* name;
    std::uint8_t sub_kind;
    std::size_t elements;
  } kCases[] = {
      {"the same kind and count keep the mirror", 0, 2},
      {"a third element makes it anew", 0, 3},
      {"another kind makes it anew", 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MirrorRig rig;
    const std::vector<std::uint32_t> at{bits(1), bits(2), bits(3), ps2f::kOne};
    BossSnapshot s;
    s.objects.emplace_back(7, battle::BossSimulation{0, {at, at}, {5}, 1});
    rig.mirror(s);
    ASSERT_EQ(simulation_mirrors(rig.pool, 2), 1u);
    std::get<fx::Simulation>(*rig.pool.entries[0].payload).copy.parameters = {99};  // marks this entry
    battle::BossSimulation next{c.sub_kind, std::vector<std::vector<std::uint32_t>>(c.elements, at), {6}, 1};
    s.objects = {{7, next}};
    rig.mirror(s);
    EXPECT_EQ(simulation_mirrors(rig.pool, c.elements), 1u);
    const auto& m = std::get<fx::Simulation>(*rig.pool.entries[0].payload);
    EXPECT_EQ(m.copy.sub_kind, c.sub_kind);
    EXPECT_EQ(m.copy.parameters, (std::vector<std::uint32_t>{6}));  // a fresh copy either way
    // A lit first-kind simulation lights the field from its last element.
    const auto l = lights(rig.pool);
    ASSERT_EQ(l.size(), c.sub_kind == 0 ? 1u : 0u);
    if (!l.empty()) {
      EXPECT_EQ(l[0].position, point(1, 2, 3));
      EXPECT_EQ(l[0].outer, bits(500.0f));
    }
  }
  MirrorRig rig;
  BossSnapshot s;
  s.objects.emplace_back(7, battle::BossSimulation{0, {}, {}, 1});
  rig.mirror(s);
  EXPECT_TRUE(lights(rig.pool).empty());  // no element, no light
  rig.mirror({});
  EXPECT_EQ(rig.pool.entries[0].kind(), fx_kind::kFree);  // no bosses: the mirror goes
}

}  // namespace
}  // namespace tovel::effect::boss

namespace tovel::effect::boss {
namespace {

BossMotion command(std::uint32_t type, std::uint32_t frame, const ps2f::Vec4& at) {
  BossMotion c = BossMotion::make({});
  c.state = type;
  c.progress = frame;
  c.position = at;
  c.rotation = point(0, 0, 1);
  return c;
}

std::size_t parts_of(const BossFxPool& pool, std::uint32_t id) {
  return std::size_t(std::ranges::count_if(pool.entries, [&](const BossFx& e) {
    return e.kind() == fx_kind::kPart && e.object_id() == id;
  }));
}

// Request 10 makes a part the battle's part data drives: it replaces the part of its id,
// each listed command draws it once and one that ends its generators bursts it; when its
// data is no longer listed it goes with its node points, while a flying part stays.
TEST(BossMirror, APartMovesByItsDataBurstsWhenItEndsAndGoesWithIt) {
  MirrorRig rig;
  for (const std::uint32_t r : {part_row(0), burst_row(0), burst_row(5)})
    rig.world.files.boss_generators.rows[r] = rig.world.files.particle_tables.generators.at(0);
  ASSERT_EQ(rig.ask(10, {0, 42, 1}), 0);
  ASSERT_EQ(rig.ask(10, {0, 42, 1}), 0);  // the first of id 42 made way for it
  EXPECT_EQ(parts_of(rig.pool, 42), 1u);
  std::vector<std::uint32_t> flight{2, 1};
  for (int k = 0; k < 4; ++k)
    for (const std::uint32_t w : {bits(float(10 * k)), 0u, 0u, ps2f::kOne}) flight.push_back(w);
  ASSERT_EQ(rig.ask(11, flight), 1);
  const std::int32_t node = std::get<fx::Part>(*rig.pool.entries[0].payload).body.node;
  EXPECT_EQ(node, std::int32_t(0x80000000u));
  const std::size_t started = rig.world.particles.live.size();

  struct Frame {
    const char* name;
    BossObject data;
    std::size_t draws;      // clump and posed draws this frame
    std::size_t generators;  // live generators after it
  } kFrames[] = {
      {"a draw command", command(command_type::kAnimate, 1, point(5, 6, 7)), 1, started},
      {"the same frame again", command(command_type::kAnimate, 1, point(5, 6, 7)), 0, started},
      {"the end of its generators, drawn once more", command(command_type::kDrawAndEnd, 2, point(5, 6, 7)), 1,
       started + 3},
      {"no data this frame", PendingObject{0}, 0, started + 3},
  };
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(f.name);
    rig.world.element_draws.clear();
    BossSnapshot s;
    s.objects = {{42, f.data}};
    rig.mirror(s);
    EXPECT_EQ(rig.world.element_draws.size(), f.draws);
    EXPECT_EQ(rig.world.particles.live.size(), f.generators);
    if (std::holds_alternative<BossMotion>(f.data)) {
      ASSERT_NE(rig.anchor(std::uint32_t(node)), nullptr);
      EXPECT_EQ(*rig.anchor(std::uint32_t(node)), point(5, 6, 7));
      EXPECT_EQ(*rig.anchor(std::uint32_t(node + 1)), point(0, 0, 1));
    }
  }
  // The part listed with no data went, its node points with it; the flight stays.
  EXPECT_EQ(parts_of(rig.pool, 42), 0u);
  EXPECT_EQ(rig.anchor(std::uint32_t(node)), nullptr);
  EXPECT_EQ(rig.anchor(std::uint32_t(node + 1)), nullptr);
  EXPECT_EQ(rig.pool.entries[1].kind(), fx_kind::kPart);
  rig.mirror({});
  EXPECT_EQ(rig.pool.entries[1].kind(), fx_kind::kPart);
}

// "xeffect" with the explosion's clump: a snapshot's explosions are drawn at their
// matrices, each on the frame it is listed.
TEST(BossMirror, ASnapshotsExplosionsAreDrawnWhereTheyStand) {
  test::QrsBuilder q("xeffect");
  q.object("_");
  std::vector<test::QrsModelPart> square;
  test::both_sides(square, {{{0, 0, 0}, {60, 0, 0}, {0, 0, 60}, {60, 0, 60}}});
  (void)test::meshed(q, "OBJ_ex31exp1", std::move(square));
  const test::EffectGroup g = test::effect_group({"PARTICLE.QRS", "XEFFECT.QRS"});
  auto made = Effects::make(
      g.tables(), *test::effect_archive({{"particle.qrs", test::particle_qrs()}, {"xeffect.qrs", q.build()}}), 0);
  ASSERT_TRUE(made.has_value());
  test::TaskHost host;
  BossFxPool pool;
  BossSnapshot s;
  ExplosionPiece a, b;
  a.matrix.rows[3] = point(1, 2, 3);
  b.matrix.rows[3] = point(4, 5, 6);
  b.scale = {bits(2.0f), bits(2.0f), bits(2.0f), ps2f::kOne};
  s.explosions = {a, b};
  EffectCx cx = made->context(host);
  start_2(pool, made->elements, cx, made->files.boss_generators, s);
  ASSERT_EQ(made->element_draws.size(), 2u);
  const auto& first = std::get<ClumpDraw>(made->element_draws[0]);
  const auto& second = std::get<ClumpDraw>(made->element_draws[1]);
  EXPECT_EQ(first.matrix.rows[3], point(1, 2, 3));
  EXPECT_EQ(second.matrix.rows[3], point(4, 5, 6));
  EXPECT_EQ(second.matrix.rows[0].x, bits(2.0f));
  made->element_draws.clear();
  start_2(pool, made->elements, cx, made->files.boss_generators, {});
  EXPECT_TRUE(made->element_draws.empty());
}

}  // namespace
}  // namespace tovel::effect::boss
