// The final boss's weapons: a volley without shots ending when the boss code says, the
// thunder's trail spread, generators placed by an event and reshaped by their code, and
// the balls' and pillars' anchors and draws.
#include "tovel/effect/zenthra.h"

#include <gtest/gtest.h>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/boss/requests.h"
#include "tovel/effect/context.h"
#include "tovel/effect/files.h"

namespace tovel::effect::zenthra {
namespace {

using test::bits;
using test::point;
using test::real;

// Adds a boss effect pool to the rig and fills the named generator rows with copies of the
// particle tables' first row. A test names the rows its weapon needs, because a generator whose
// row is not in the tables does not start.
struct ZenthraRig : test::TaskRig {
  boss::BossFxPool pool;
  explicit ZenthraRig(std::initializer_list<std::uint32_t> rows = {}) {
    for (const std::uint32_t r : rows) world.files.boss_generators.rows[r] = world.files.particle_tables.generators.at(0);
  }
  void frame() {
    EffectCx c = cx();
    boss::start(pool, world.elements, c, world.files.boss_generators);
  }
};

int g_volley_frames = 0;

TEST(Zenthra, AVolleyOfNoShotsEndsWhenTheBossCodeSays) {
  ZenthraRig rig({0x5EF1B0, 0x5EF1E8});
  // The update answers true at counts 1 and 2 and false at 3, so the entry is still alive after
  // two frames and ends on the third.
  rig.pool.updates.volley = [](zb::Volley&) { return ++g_volley_frames < 3; };
  g_volley_frames = 0;
  EffectCx cx = rig.cx();
  ASSERT_EQ(boss::request(rig.pool, cx, rig.world.files.boss_generators, {12, {77, 0}}), 0);
  const auto& v = std::get<VolleyFx>(*rig.pool.entries[0].payload);
  EXPECT_TRUE(v.state->shots.empty());
  EXPECT_TRUE(rig.world.particles.live.empty());
  for (int f = 0; f < 2; ++f) rig.frame();
  EXPECT_EQ(rig.pool.entries[0].alive, 1);
  rig.frame();
  EXPECT_EQ(rig.pool.entries[0].alive, 0);
  // Two shots: each follows its own key out of the slot the volley took.
  ASSERT_EQ(boss::request(rig.pool, cx, rig.world.files.boss_generators, {12, {78, 2}}), 1);
  ASSERT_EQ(rig.world.particles.live.size(), 4u);
  // The key is 0x20000000 with the slot above the low four bits and the shot within them: slot 1
  // and shot 1 make 0x20000011.
  EXPECT_EQ(rig.world.particles.live[3].position_link.id, std::int32_t(0x20000000u | (1u << 4) | 1u));
}

TEST(Zenthra, TheThunderValueSetsItsTrailsSpread) {
  struct Case {
    std::int32_t value;
    // The cases fit max(value, 250) + 100: 300 gives 400, while 100 is raised to 250 and gives
    // 350. 250 and 251 test the edge of that floor.
    float spread;
  } kCases[] = {{300, 400.0f}, {100, 350.0f}, {250, 350.0f}, {251, 351.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    ZenthraRig rig({0x5EF220});
    EffectCx cx = rig.cx();
    ThunderFx t = start_thunder(cx, 5);
    zb::Thunder s;
    s.value = c.value;
    s.value16 = 44;
    s.active = 1;
    s.position = point(1, 2, 3);
    draw_thunder(t, cx, rig.world.files.boss_generators, s);
    ASSERT_EQ(rig.world.particles.live.size(), 1u);
    EXPECT_EQ(rig.world.particles.live[0].row.radius, bits(c.spread));
    EXPECT_EQ(rig.world.particles.live[0].row.max_age, 44);
    EXPECT_EQ(rig.world.particles.live[0].position, point(1, 2, 3));
    draw_thunder(t, cx, rig.world.files.boss_generators, s);  // no change, nothing anew
    s.changes = 1;
    draw_thunder(t, cx, rig.world.files.boss_generators, s);  // the trail starts once
    EXPECT_EQ(rig.world.particles.live.size(), 1u);
  }
}

TEST(Zenthra, AnEventPlacesItsGeneratorAndItsCodeReshapesIt) {
  struct Case {
    const char* name;
    // The low byte is the kind and the bits above it carry its variant, so (1 << 8) | 18 is kind
    // 18 with 1. Kind 15 takes its lifetime from the high half: 9 << 16 gives 9.
    std::uint32_t code;
    EventPlace place;
    // For an anchor the variant picks the base of the link: variant 2 with 3 gives 0x40010003,
    // variant 4 with 0x1234 gives 0x40031234. The -1 of the fixed places means that the link is
    // not checked.
    std::int32_t link = -1;
    std::int16_t lifetime;
    float radius;
  } kCases[] = {
      {"a member's anchor of variant 2", (7u << 8) | 20u, {EventPlace::Kind::kAnchor, {}, {}, 2, 3, 0}, 0x40010003, 1,
       7.0f},
      {"a member's anchor of variant 4", 20u, {EventPlace::Kind::kAnchor, {}, {}, 4, 0, 0x1234}, 0x40031234, 1, 7.0f},
      {"kind 18 with 0 is the long burst", 18u, {EventPlace::Kind::kFixed, point(1, 2, 3)}, -1, 150, 7.0f},
      {"kind 18 with 1 the short one", (1u << 8) | 18u, {EventPlace::Kind::kFixed}, -1, 120, 7.0f},
      {"kind 15 a fixed burst of its high half", (9u << 16) | 15u, {EventPlace::Kind::kFixed}, -1, 9, 50.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ZenthraRig rig;
    particle::GeneratorRow row = rig.world.files.particle_tables.generators.at(0);
    // These two values show which codes reshape the row: kind 20 leaves both as they are, kind 18
    // changes only the lifetime, and kind 15 changes both.
    row.max_age = 1;
    row.radius = bits(7.0f);
    // Rows are keyed by address, 56 apart for generators and 32 for force fields, so these are
    // generator row 2 and force field 1, which the pick below names.
    rig.world.files.boss_generators.rows[0x5F0B30 + 56 * 2] = row;
    rig.world.files.boss_generators.force_fields[0x5F0D30 + 32] = {};
    std::unordered_map<std::uint32_t, std::uint32_t> owners;
    EffectCx cx = rig.cx();
    const GeneratorPick pick{2, 2, {1, std::nullopt, std::nullopt, std::nullopt}};
    const auto id = start_generator(cx, rig.world.files.boss_generators, c.code, pick, c.place, 0x0102, owners);
    ASSERT_TRUE(id.has_value());
    const auto& g = rig.world.particles.live.back();
    if (c.link >= 0) {
      EXPECT_EQ(g.position_link.id, c.link);
    }
    EXPECT_EQ(g.row.max_age, c.lifetime);
    EXPECT_EQ(g.row.radius, bits(c.radius));
    EXPECT_TRUE(g.force_fields[0].has_value());
    EXPECT_EQ(owners.at(0x0102), std::uint32_t(*id));
  }
}

TEST(Zenthra, AMembersAnchorOfNoVariantIsABrokenInvariant) {
  // The row is in the tables so that the call cannot end early for want of one. Variant 8 has no
  // anchor base, unlike 2 and 4 above.
  ZenthraRig rig({0x5F0DB0});
  std::unordered_map<std::uint32_t, std::uint32_t> owners;
  EffectCx cx = rig.cx();
  const EventPlace place{EventPlace::Kind::kAnchor, {}, {}, 8, 0, 0};
  EXPECT_DEATH((void)start_generator(cx, rig.world.files.boss_generators, 20, {}, place, 0xFF, owners),
               "internal error: entered unreachable code: a member's anchor");
}

TEST(Zenthra, AnOwnerKeyOfFFNamesNoOwner) {
  ZenthraRig rig({0x5F0DB0});
  std::unordered_map<std::uint32_t, std::uint32_t> owners;
  EffectCx cx = rig.cx();
  // Only the low byte of the key is FF here, and that is enough: the generator starts and owners
  // stays empty.
  EXPECT_TRUE(start_generator(cx, rig.world.files.boss_generators, 20, {}, {}, 0x12FF, owners));
  EXPECT_TRUE(owners.empty());
  EXPECT_FALSE(start_generator(cx, rig.world.files.boss_generators, 20, {7, 0, {}}, {}, 1, owners));
}

TEST(Zenthra, BallsAndPillarsWriteTheirAnchorsAndDrawWhenTheyShow) {
  ZenthraRig rig;
  EffectCx cx = rig.cx();
  BallFx ball = start_ball(cx, 1);
  zb::MagicBall b;
  b.points = {{point(1, 0, 0), point(2, 0, 0)}, {point(3, 0, 0), point(4, 0, 0)}};
  b.scale = {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  b.opacity = ps2f::kOne;
  draw_ball(ball, rig.world.elements, cx, b);
  // The first point of each pair goes out under 0x40040000 and the second under 0x40050000, with
  // the pair's index added: 0x40050001 is the second point of pair 1.
  EXPECT_EQ(rig.world.elements.anchors.at(std::int32_t(0x40050001)), point(4, 0, 0));
  EXPECT_EQ(rig.world.elements.anchors.at(std::int32_t(0x40040000)), point(1, 0, 0));
  HellFx hell = start_hell(cx, 2);
  zb::HellPillar h;
  for (std::uint32_t k = 0; k < 5; ++k) h.points[k] = point(0, 0, float(100 * k));
  draw_hell(hell, rig.world.elements, cx, h);
  // The anchors are written even though neither weapon has a model to draw.
  EXPECT_EQ(rig.world.elements.anchors.at(std::int32_t(0x40060004)), point(0, 0, 400));
  // "xeffect" is not in this world: neither model shows, and nothing is drawn.
  EXPECT_FALSE(ball.model.has_value());
  EXPECT_TRUE(rig.world.element_draws.empty());
}

}  // namespace
}  // namespace tovel::effect::zenthra
