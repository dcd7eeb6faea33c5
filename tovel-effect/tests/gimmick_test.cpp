// Gimmick and particle starts: the burst's variants, its starters and sound, the scatter's
// ids and wrap, the puff's three generators, the particle starts' rows and condition,
// a full pool and the facades.
#include "tovel/effect/gimmick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// rows() keeps generators in the order they were added, repeats included. live_ids() folds equal
// ids into one, so it can't tell how many pieces are live or in which slots.
struct GimmickRig : test::TaskRig {
  std::vector<int> rows() const {
    std::vector<int> out;
    for (const auto& g : world.particles.live) out.push_back(int(g.row.reference));
    return out;
  }
  std::set<EffectId> live_ids() const {
    std::set<EffectId> out;
    for (const Element& e : world.elements.slots)
      if (e.live) out.insert(e.effect_id);
    return out;
  }
  // Steps the element slots only, lowest first, with one context for the pass. Liveness is read as
  // the loop reaches a slot, so an element started mid-pass in a higher slot is stepped in that
  // same pass.
  void step_all() {
    EffectCx c = cx();
    for (std::size_t i = 0; i < world.elements.slots.size(); ++i)
      if (world.elements.slots[i].live) world.elements.step(c, i);
  }
};

TEST(Gimmick, TheBurstsVariantPicksItsRowAndStarterKind) {
  struct Case {
    const char* name;
    std::int32_t variant;
    // The rows fit 110 plus the variant: 3 gives 113, and -111 lands on -1, where no generator is
    // added though the element and its sound still start.
    std::vector<int> rows;
    std::uint32_t kind;
  } kCases[] = {{"variant 0", 0, {110}, 1}, {"variant 3", 3, {113}, 0}, {"variant -111", -111, {}, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GimmickRig rig;
    EffectCx cx = rig.cx();
    const StartResult r = gimmick::start(rig.world.elements, cx, point(1, 2, 3), 0, c.variant);
    ASSERT_EQ(r, (StartResult{true, 0}));
    const Element& e = rig.world.elements.at(0);
    EXPECT_EQ(e.effect_id, gimmick::kBurst);
    EXPECT_EQ(e.life, 5);
    EXPECT_EQ(e.words[gimmick::kStarterKind], c.kind);
    EXPECT_EQ(rig.rows(), c.rows);
    // The -111 case leaves the list empty, so there is no live[0] to read.
    if (!c.rows.empty()) {
      EXPECT_EQ(rig.world.particles.live[0].position, point(1, 2, 3));
    }
    ASSERT_EQ(rig.host.requests.size(), 1u);
    EXPECT_EQ(rig.host.requests[0].words[0], tag::kSoundAt);
    EXPECT_EQ(rig.host.requests[0].words[5], gimmick::kSound);
    EXPECT_EQ(rig.live_ids(), (std::set<EffectId>{gimmick::kBurst}));  // no scatter asked
  }
}

TEST(Gimmick, TheBurstStartsAParticleEachOfItsFrames) {
  GimmickRig rig;
  {
    EffectCx cx = rig.cx();
    // Variant -200 falls below row 0, so the burst brings no generator and the particles counted
    // come from its steps.
    gimmick::start(rig.world.elements, cx, point(0, 0, 0), 0, -200);
  }
  // Counts occupied particle entries, not the generators that rows() reads.
  auto live_particles = [&] {
    std::size_t n = 0;
    for (const auto& p : rig.world.particles.pool) n += !p.free();
    return n;
  };
  std::vector<std::size_t> counts;
  // The eighth pass finds the slot dead and skips it, so the count stays at 7. Without it a burst
  // that never ended would look the same.
  for (int f = 0; f < 8; ++f) {
    rig.step_all();
    counts.push_back(live_particles());
  }
  // A life of 5 counts six steps and the seventh marks it dead after its own step.
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 7}));
}

TEST(Gimmick, AScatterMakesPiecesOfThreeIdsFromItsBase) {
  struct Case {
    const char* name;
    // The ids are the base plus 0, 1 or 2 in eight bits, so 255 is followed by 0 and 1.
    std::uint8_t base;
    std::set<EffectId> ids;
  } kCases[] = {{"base 25", 25, {25, 26, 27}}, {"base 255 wraps", 255, {255, 0, 1}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GimmickRig rig;
    EffectCx cx = rig.cx();
    const StartResult r = gimmick::scatter(rig.world.elements, cx, c.base, point(0, 0, 100), {}, bits(18), bits(50), 30, 0);
    // The slot returned is the last piece's: thirty pieces in an empty pool fill slots 0 to 29, so
    // the loop can read them by index.
    EXPECT_EQ(r, (StartResult{true, 29}));
    EXPECT_EQ(rig.live_ids(), c.ids);
    for (std::size_t i = 0; i < 30; ++i) {
      const Element& e = rig.world.elements.at(i);
      EXPECT_EQ(e.life, 90);
      // Out from the origin by 25 to 50 units along the piece's own velocity.
      const float dx = test::real(e.position.x), dy = test::real(e.position.y), dz = test::real(e.position.z) - 100;
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // 25 is half of the 50 passed in. The upper bound has 0.01 of slack for float rounding.
      EXPECT_GT(d, 25.0f);
      EXPECT_LE(d, 50.01f);
    }
  }
}

TEST(Gimmick, AScatterIntoAFullPoolStartsNothing) {
  GimmickRig rig;
  Elements pool = Elements::world_pool(1);
  pool.slots[0].live = 1;
  EffectCx cx = rig.cx();
  // A failed start returns the pool's size as its slot, here 1, which is not a valid index, so
  // started has to be looked at first.
  EXPECT_EQ(gimmick::scatter(pool, cx, 25, point(0, 0, 0), {}, bits(18), bits(50), 15, 0), (StartResult{false, 1}));
  EXPECT_EQ(gimmick::start(pool, cx, point(0, 0, 0), 1, 0), (StartResult{false, 1}));
  // Variant 0 would have added row 110, so an empty list shows that a burst without a slot leaves
  // no generator behind.
  EXPECT_TRUE(rig.rows().empty());
}

TEST(Gimmick, ThePuffAddsItsGeneratorAtZeroThirteenAndTwenty) {
  GimmickRig rig;
  {
    EffectCx cx = rig.cx();
    EXPECT_EQ(gimmick::start_2(rig.world.elements, cx, point(5, 5, 5)), (StartResult{true, 0}));
  }
  std::vector<std::size_t> counts;
  for (int f = 0; f < 25; ++f) {
    // Taken before the step, so counts[f] is the total after f steps. The fourteenth step, tick 13
    // from zero, takes it from 1 to 2, and the twenty-first takes it to 3.
    counts.push_back(rig.rows().size());
    rig.step_all();
  }
  EXPECT_EQ(counts[13], 1u);
  EXPECT_EQ(counts[14], 2u);
  EXPECT_EQ(counts[20], 2u);
  EXPECT_EQ(counts[21], 3u);
  EXPECT_EQ(rig.rows(), (std::vector<int>{109, 109, 109}));
  EXPECT_EQ(rig.world.elements.at(0).life, 60);
}

TEST(Gimmick, TheParticleStartsUseTheirRows) {
  GimmickRig rig;
  EffectCx cx = rig.cx();
  particle::start(cx, point(1, 1, 1), 77);
  EXPECT_EQ(rig.rows(), (std::vector<int>{120, 121}));
  // This has to run before start_2, whose generators join the same list.
  for (const auto& g : rig.world.particles.live) {
    EXPECT_EQ(g.condition.kind, 0);
    EXPECT_EQ(g.condition.code, 480);
    EXPECT_EQ(g.condition.index, 77u);
    EXPECT_EQ(g.position, point(1, 1, 1));
  }
  particle::start_2(cx, point(2, 2, 2));
  EXPECT_EQ(rig.rows(), (std::vector<int>{120, 121, 123, 124}));
  const StartResult r = particle::start_3(rig.world.elements, cx, 42, point(3, 3, 3), 0);
  // Fifteen pieces fill slots 0 to 14, as the two starts before this one took no element slot.
  EXPECT_EQ(r, (StartResult{true, 14}));
  EXPECT_EQ(rig.rows(), (std::vector<int>{120, 121, 123, 124, 110}));
  EXPECT_EQ(rig.live_ids(), (std::set<EffectId>{42, 43, 44}));
}

TEST(Gimmick, TheFacadesReachTheStarts) {
  GimmickRig rig;
  const ps2f::Vec4 p = point(4, 5, 6);
  EXPECT_EQ(rig.world.start_gimmick(rig.host, std::vector<std::uint32_t>{p.x, p.y, p.z, p.w, 0, 2}),
            (StartResult{true, 0}));
  EXPECT_EQ(rig.world.start_gimmick_2(rig.host, std::vector<std::uint32_t>{p.x, p.y, p.z, p.w}),
            (StartResult{true, 1}));
  rig.world.start_particles_6(rig.host, std::vector<std::uint32_t>{p.x, p.y, p.z, p.w});
  rig.world.start_particles_8(rig.host, std::vector<std::uint32_t>{p.x, p.y, p.z, p.w, 9});
  rig.world.start_particles_7(rig.host, std::vector<std::uint32_t>{60, p.x, p.y, p.z, p.w, 0});
  // The facades' numbers don't follow the starts': 6 gives start_2's rows, 8 gives start's and 7
  // gives start_3's.
  EXPECT_EQ(rig.rows(), (std::vector<int>{112, 109, 123, 124, 120, 121, 110}));
}

}  // namespace
}  // namespace tovel::effect
