// Thunder: a bolt's nodes and segments, its palette, the default parameters, the slot
// pass over a full table, and the thunder element walking its schedule.
#include "tovel/effect/thunder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

float length3(const ps2f::Vec4& v) { return std::hypot(real(v.x), real(v.y), real(v.z)); }

std::vector<ClumpDraw> clumps(const std::vector<DrawItem>& items) {
  std::vector<ClumpDraw> out;
  for (const DrawItem& d : items)
    if (const auto* c = std::get_if<ClumpDraw>(&d)) out.push_back(*c);
  return out;
}

TEST(Thunder, ABoltOfNoNodesKeepsItsOriginNodeAndDrawsNothing) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  Bolt b = Bolt::make(cx, point(10, 20, 30), 1, bits(250), 0);
  ASSERT_EQ(b.nodes.size(), 1u);
  EXPECT_EQ(b.nodes[0].position, ps2f::Vec4{});
  EXPECT_EQ(b.nodes[0].segments, 0);
  b.step(cx, 20);
  EXPECT_TRUE(rig.world.element_draws.empty());
  EXPECT_EQ(rig.host.battle_draws, 0u);
  EXPECT_EQ(b.age, 1);
}

TEST(Thunder, SegmentsRunTwoHundredUnitsOnFromTheirNodeWithTheWidthAndTiltInRange) {
  test::TaskRig rig;
  rig.host.battle = {0x7FFFFFFFu, 0x12345678u, 0x40000000u, 0xC0000000u, 0x00000007u, 0x9ABCDEF0u};
  EffectCx cx = rig.cx();
  Bolt b = Bolt::make(cx, point(0, 0, 500), 3, bits(250), 3);
  ASSERT_EQ(b.nodes.size(), 4u);
  std::size_t segments = 0;
  for (int k = 0; k < 3; ++k) {
    EXPECT_GE(b.nodes[std::size_t(k)].segments, 5);
    EXPECT_LE(b.nodes[std::size_t(k)].segments, 12);
    segments += std::size_t(b.nodes[std::size_t(k)].segments);
    // On the ring of 250 less up to a tenth, about the centre.
    const float d = std::hypot(real(b.nodes[std::size_t(k)].position.x), real(b.nodes[std::size_t(k)].position.y));
    EXPECT_GE(d, 224.9f);
    EXPECT_LE(d, 275.1f);
  }
  b.step(cx, 20);
  const auto drawn = clumps(rig.world.element_draws);
  ASSERT_EQ(drawn.size(), segments);
  const auto file = *rig.world.files.find("particle");
  const auto& qrs = rig.world.files.file(file);
  std::size_t s = 0;
  for (int k = 0; k < 3; ++k) {
    const BoltNode& node = b.nodes[std::size_t(k)];
    EXPECT_EQ(drawn[s].matrix[3].x, node.position.x);
    for (int j = 0; j < node.segments; ++j, ++s) {
      const ClumpDraw& c = drawn[s];
      EXPECT_EQ(c.object, std::uint32_t(*qrs.object_index("CMP_x012")));
      ASSERT_TRUE(c.swap.has_value());
      EXPECT_EQ(c.swap->from, std::uint32_t(*qrs.object_index("CLT_x012")));
      EXPECT_EQ(c.swap->to, std::uint32_t(*qrs.object_index("CLT_x012c1")));
      const float width = length3(c.matrix[0]);
      EXPECT_GE(width, 1.0f);
      EXPECT_LE(width, 11.0f);
      // 900 units of model stretched to 200.
      EXPECT_NEAR(length3(c.matrix[1]) * 900.0f, 200.0f, 0.05f);
      if (j + 1 < node.segments) {
        const ps2f::Vec4 step = ps2f::Vec4::sub(drawn[s + 1].matrix[3], c.matrix[3]);
        EXPECT_NEAR(length3(step), 200.0f, 0.05f);
      }
    }
  }
}

// A bolt's segments as the chain of turns gives them: diag(width, stretch, width, 1)
// turned about x by the tilt, then about z by the angle, and put at the point; the next
// point is the length carried on by the same turns. The randoms come from `host` in the
// step's order.
std::vector<ps2f::Mat4> turned_segments(const Bolt& b, test::TaskHost& host) {
  using M = ps2f::Mat4;
  const auto scaled = [](std::uint32_t r, float s) { return float(double(std::int32_t(r)) * 0x1p-31 * double(s)); };
  const std::uint32_t length = bits(200.0f);
  const std::uint32_t stretch = ps2f::mul(bits(0.00111111f), length);
  std::vector<M> out;
  for (std::int32_t k = 0; k < b.node_count; ++k) {
    const BoltNode& node = b.nodes[std::size_t(k)];
    const std::uint32_t width =
        bits(std::fabs(scaled(host.battle_random(), float(b.width_range))) + float(b.width_base));
    ps2f::Vec4 at = node.position;
    for (std::int32_t s = 0; s < std::clamp(node.segments, 0, 12); ++s) {
      const std::uint32_t angle = bits(scaled(host.battle_random(), 3.1415927f));
      const std::uint32_t tilt = bits(std::fabs(scaled(host.battle_random(), real(b.tilt_range))) + real(b.tilt_base));
      M shape = M::identity();
      shape[0].x = width, shape[1].y = stretch, shape[2].z = width;
      out.push_back(M::translate(M::rotate_z(M::rotate_x(shape, tilt), angle), at));
      const M direction = M::rotate_z(M::rotate_x(M::identity(), tilt), angle);
      at = ps2f::Vec4::add(at, M::apply(direction, {0, length, 0, ps2f::kOne}));
    }
  }
  return out;
}

TEST(Thunder, SegmentMatricesAreTheChainOfTurnsBitForBit) {
  // Randoms at the ends of the range and round the quarter turns, so that sines and
  // cosines of zero, products of zero exponent and signed zeros all come in.
  const std::vector<std::uint32_t> randoms{0x7FFFFFFFu, 0x00000000u, 0x40000000u, 0xC0000000u, 0x80000000u,
                                           0x12345678u, 0x00000001u, 0xFFFFFFFFu, 0x3FFFFFFFu, 0x9ABCDEF0u,
                                           0x2AAAAAAAu, 0xD5555556u, 0x00000003u};
  struct Case {
    const char* name;
    std::uint32_t tilt_base, tilt_range, width_base, width_range;
    ps2f::Vec4 at = point(-120, 40, 500);
  } kCases[] = {
      {"the defaults", 0, bits(3.1415927f), ps2f::kOne, bits(10.0f)},
      {"no tilt", 0, 0, ps2f::kOne, bits(10.0f)},
      {"tilted a quarter turn down", bits(-1.5707964f), 0, ps2f::kOne, bits(10.0f)},
      {"zero width", bits(0.25f), bits(1.0f), 0, 0},
      {"tiny width", 0, bits(3.1415927f), 0, bits(1.0f)},
      {"wide", bits(-3.0f), bits(6.0f), bits(1e9f), bits(2e9f)},
      // Both ends of the width saturate: the widest a bolt can be, near 2^32.
      {"widest", bits(0.5f), bits(-2.0f), bits(3e9f), bits(-3e9f)},
      // Steps that carry the points across zero, and points so far out that a step of 200
      // vanishes into them, borrowing where it points back.
      {"about the origin", 0, bits(3.1415927f), ps2f::kOne, bits(10.0f), point(0, 0, 0)},
      {"far out", 0, bits(3.1415927f), ps2f::kOne, bits(10.0f), point(2e38f, -3e38f, 1e37f)},
      {"far out in one lane", bits(0.25f), bits(1.0f), ps2f::kOne, bits(10.0f), point(3, -3.3e38f, 5)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BoltParams p;
    p.tilt_base = c.tilt_base, p.tilt_range = c.tilt_range, p.width_base = c.width_base, p.width_range = c.width_range;
    test::TaskRig rig, peer;
    rig.host.battle = peer.host.battle = randoms;
    EffectCx cx = rig.cx(), peer_cx = peer.cx();
    Bolt b = Bolt::make(cx, c.at, 3, bits(250), 20, p);
    const Bolt twin = Bolt::make(peer_cx, c.at, 3, bits(250), 20, p);
    b.step(cx, 20);
    const std::vector<ps2f::Mat4> want = turned_segments(twin, peer.host);
    const auto drawn = clumps(rig.world.element_draws);
    ASSERT_EQ(drawn.size(), want.size());
    EXPECT_EQ(rig.host.battle_draws, peer.host.battle_draws);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(drawn[i].matrix, want[i]) << "segment " << i;
  }
}

TEST(Thunder, ColourVariantOneSwapsToTheSecondPaletteAndOthersKeepTheirOwn) {
  struct Case {
    const char* name;
    std::uint32_t colour;
    const char* to;
  } kCases[] = {{"variant 1", 1, "CLT_x012c1"}, {"variant 0", 0, "CLT_x012"}, {"variant 2", 2, "CLT_x012"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    BoltParams p;
    p.colour = c.colour;
    const Bolt b = Bolt::make(cx, point(0, 0, 0), 1, bits(250), 1, p);
    const auto& qrs = rig.world.files.file(*rig.world.files.find("particle"));
    ASSERT_TRUE(b.swap.has_value());
    EXPECT_EQ(b.swap->to, std::uint32_t(*qrs.object_index(c.to)));
  }
}

TEST(Thunder, ParametersConvertTheWidthsAndDefaultsMatchTheBoltsOwn) {
  const BoltParams d;
  EXPECT_EQ(real(d.tilt_range), 3.1415927f);
  EXPECT_EQ(to_i32_saturating(d.width_base), 1);
  EXPECT_EQ(to_i32_saturating(d.width_range), 10);
  struct Case {
    std::uint32_t f;
    std::int32_t want;
  } kCases[] = {{bits(7.9f), 7}, {bits(-7.9f), -7}, {0x00400000u, 0}, {bits(3e9f), 0x7FFFFFFF},
                {bits(-3e9f), std::int32_t(0x80000000u)}};
  for (const Case& c : kCases) EXPECT_EQ(to_i32_saturating(c.f), c.want) << c.f;
  const ps2f::Vec4 a = direction_angles({bits(0), bits(-1), bits(0), 0});
  EXPECT_EQ(a.x, bits(-0.0f));
  EXPECT_EQ(real(a.z), 0.0f);
}

TEST(Thunder, TheSlotPassStepsBoltsUntilTheirLifetimeAndFreesTheSlotANextFrame) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  arm_thunder_slot(rig.world.tasks.fall_slots[5], Bolt::make(cx, point(0, 0, 0), 1, bits(250), 1));
  std::vector<std::pair<std::uint16_t, std::uint8_t>> states;
  std::vector<std::size_t> draws;
  for (int f = 0; f < 5; ++f) {
    rig.world.element_draws.clear();
    thunder_update_slots(cx);
    const ThunderSlot& s = rig.world.tasks.fall_slots[5];
    states.emplace_back(s.active, s.kill);
    draws.push_back(rig.world.element_draws.size());
  }
  // Two steps (ages 0 and 1), a pass that finds it finished, one that frees the slot.
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> want{{1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1}};
  EXPECT_EQ(states, want);
  EXPECT_GT(draws[0], 0u);
  EXPECT_GT(draws[1], 0u);
  EXPECT_EQ(draws[2], 0u);
  EXPECT_EQ(free_thunder_slot(rig.world.tasks.fall_slots), 0u);
}

TEST(Thunder, AnEndCountKillsTheSlotOnceItPasses) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  ThunderSlot& s = rig.world.tasks.fall_slots[0];
  arm_thunder_slot(s, Bolt::make(cx, point(0, 0, 0), 100, bits(250), 0));
  s.end = 1;
  thunder_update_slots(cx);
  EXPECT_EQ(s.kill, 0);
  thunder_update_slots(cx);
  EXPECT_EQ(s.kill, 0);
  thunder_update_slots(cx);
  EXPECT_EQ(s.kill, 1);
  EXPECT_EQ(s.count, 3);
}

struct ScheduleRig : test::TaskRig {
  explicit ScheduleRig(std::vector<std::uint8_t> times) {
    ThunderConfig& c = world.tasks.tables.thunder;
    c.times = std::move(times);
    c.offsets = {};
  }
  std::size_t start() {
    EffectCx c = cx();
    host.battle = {0};  // every bolt of one node
    const StartResult r = thunder::start(world.elements, c, point(100, 200, 0), std::nullopt, 1);
    EXPECT_TRUE(r.started);
    return r.slot;
  }
  std::size_t active() const {
    std::size_t n = 0;
    for (const ThunderSlot& s : world.tasks.fall_slots) n += s.active != 0;
    return n;
  }
};

TEST(Thunder, TheElementStartsWithItsSoundAndOwnsFourSchedulesALevel) {
  struct Case {
    std::uint32_t level, random, list;
  } kCases[] = {{1, 6, 2}, {2, 3, 7}, {4, 1, 13}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.level);
    test::TaskRig rig;
    rig.host.random_value = c.random;
    EffectCx cx = rig.cx();
    const StartResult r = thunder::start(rig.world.elements, cx, point(1, 2, 3), point(0, 0, 50), c.level);
    ASSERT_TRUE(r.started);
    const Element& e = rig.world.elements.at(r.slot);
    EXPECT_EQ(e.effect_id, kThunderId);
    EXPECT_EQ(e.life, 30);
    EXPECT_EQ(e.work[0], c.list);
    EXPECT_EQ(e.offset, point(0, 0, 50));
    ASSERT_EQ(rig.host.requests.size(), 1u);
    EXPECT_EQ(rig.host.requests[0].words[0], tag::kSoundAt);
    EXPECT_EQ(rig.host.requests[0].words[5], kThunderSound);
  }
}

TEST(Thunder, TheElementConsumesOnePairAStepAtItsFrame) {
  // (0, 2) then (0, 1): the second waits for a frame 0 that never comes again; (3, 1) is
  // never reached either.
  ScheduleRig rig({0, 2, 0, 1, 3, 1});
  const std::size_t slot = rig.start();
  std::vector<std::size_t> active;
  for (int f = 0; f < 6; ++f) {
    rig.world.update(rig.host);
    active.push_back(rig.active());
  }
  EXPECT_EQ(rig.world.elements.at(slot).work[1], 1u);
  // Two bolts of lifetime 1: stepped on frames 0 and 1, killed on 2, freed on 3.
  EXPECT_EQ(active, (std::vector<std::size_t>{2, 2, 2, 0, 0, 0}));
}

TEST(Thunder, AFullSlotTableDropsNewBoltsAfterDrawingTheirRandoms) {
  ScheduleRig rig({0, 3});
  for (ThunderSlot& s : rig.world.tasks.fall_slots) {
    s.active = 1;
    s.state = 2;  // held: not stepped
  }
  rig.start();
  const std::size_t before = rig.host.battle_draws;
  rig.world.update(rig.host);
  // Three bolts of one node: a node count, a segment count and two placements each.
  EXPECT_EQ(rig.host.battle_draws - before, 3u * 4u);
  EXPECT_EQ(rig.active(), 100u);
  EXPECT_EQ(rig.world.tasks.fall_slots[0].bolt, std::nullopt);
}

TEST(Thunder, AFullPoolStartsNoElement) {
  test::TaskRig rig;
  for (Element& e : rig.world.elements.slots) e.live = 1;
  EffectCx cx = rig.cx();
  const StartResult r = thunder::start(rig.world.elements, cx, point(0, 0, 0), std::nullopt, 1);
  EXPECT_EQ(r, (StartResult{false, rig.world.elements.slots.size()}));
  EXPECT_TRUE(rig.host.requests.empty());
}

}  // namespace
}  // namespace tovel::effect
