// Particles stepped several at a time place and see their sprites side by side in the
// host's vector lanes. Every particle must come out as its own step leaves it, bit for
// bit, on the values where console floats and host doubles part ways: zero-exponent
// patterns with fraction bits, negative zeros, sums that cancel or absorb, the lanes'
// range edges, the console's largest value, the window's seams, the distance fade's
// bounds, and every host rounding direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <thread>
#include <variant>
#include <vector>

#include "particle/seen_each.h"
#include "particle_fixture.h"
#include "tovel/effect/particle/one.h"
#include "tovel/effect/sprite.h"

namespace tovel::effect::particle {
namespace {

using test::bits;
using V = ps2f::Vec4;

// Bit patterns, not numbers to convert: kMax has all exponent bits set, which a host float would
// read as a NaN.
constexpr std::uint32_t kNegZero = 0x80000000u, kMax = 0x7FFFFFFFu;

// Vectors hold raw console words, so a case can give patterns that no float literal writes. The
// defaults describe a sprite placed in the world with its distance fade on.
struct Case {
  const char* what;
  V position, offset, velocity;
  bool relative = false;
  std::uint8_t distance_fade = 1;
  std::int16_t texture = test::tex::kSpark;
};

V at(float x, float y, float z) { return {bits(x), bits(y), bits(z), ps2f::kOne}; }

// Twins makes one particle per row in this order, so a particle's index also finds its row's name
// for a failure message. Many rows sit just beside a limit: 23999.5 moved by 1 passes the window's
// edge at 24000, and 23999.998 offset by 0.004 crosses it in y. In the absorbing relative row,
// 0x1p-36 is far below the spacing of singles near the generator's x of 100, so it vanishes in the
// sum.
const Case kCases[] = {
    {"an ordinary particle ahead", at(10, 2500, 0), at(20, 0, 0), at(0.5f, 0, -0.01f)},
    {"zero exponents with fraction bits", {0x00000001u, bits(2500), 0x80000003u, 0}, {0x00400000u, 0, 0, 0}, {}},
    {"negative zeros", {kNegZero, bits(2500), kNegZero, 0}, {kNegZero, kNegZero, kNegZero, 0}, {kNegZero, 0, kNegZero, 0}},
    {"sums that cancel", at(5, 2500, 7), at(-5, 0, -7), {}},
    {"a move that cancels", at(5, 2500, 7), {}, at(-5, 0, -7)},
    {"a move that absorbs and borrows", at(0x1p40f, 2500, 0), {}, at(-0x1p-30f, 0, 0)},
    {"a move below the lanes' range", at(10, 2500, 0), {}, at(0x1p-38f, 0, 0)},
    {"a move past the window's high edge", at(23999.5f, 2500, 0), {}, at(1, 0, 0)},
    {"a sum that absorbs and borrows", at(0x1p40f, 2500, 0), at(-0x1p-30f, 0, 0), {}},
    {"the lanes' lowest exponent", at(0x1p-37f, 2500, 0x1p-37f), at(0x1p-37f, 0, 0), {}},
    {"just below it", at(0x1p-38f, 2500, 0), {}, {}},
    {"the lanes' highest exponent", at(0x1.fffffep43f, 2500, 0), {}, {}},
    {"just above it", at(0x1p44f, 2500, 0), {}, {}},
    {"the console's largest value", {kMax, bits(2500), 0, 0}, {}, {}},
    {"its negative, in y", {0, 0xFFFFFFFFu, 0, 0}, {}, {}},
    {"the largest IEEE single", {0x7F7FFFFFu, bits(2500), 0x7F7FFFFFu, 0}, at(0x1p127f, 0, 0), {}},
    {"on the window's high edge", at(24000, 2500, 0), {}, {}},
    {"on its low edge", at(-24000, 2500, 0), {}, {}},
    {"just past the high edge", at(24000.002f, 2500, 0), {}, {}},
    {"across the seam in y", at(0, 23999.998f, 0), at(0, 0.004f, 0), {}},
    {"at the fade's cut", at(0, 7000, 0), {}, {}},
    {"at the fade's end", at(0, 5000, 0), {}, {}},
    {"inside the fade", at(3, 4000.5f, -2), {}, {}},
    {"fully seen", at(0, 3000, 0), {}, {}},
    {"at the eye", at(0, 0, 0), {}, {}},
    {"behind the eye", at(0, -2500, 0), {}, {}},
    {"on the arc's edge", at(2500, 2500, 0), {}, {}},
    {"relative to its generator", at(-10, 500, 3), at(1, 0, 0), {}, true},
    {"relative, its generator's sum absorbing", at(0x1p-36f, 0, 0), {}, {}, true},
    {"without the distance fade, far off", at(0, 9000, 0), {}, {}, false, 0},
    {"a clump among the sprites", at(0, 2500, 0), {}, {}, false, 1, test::tex::kClump},
    {"nothing to draw", at(0, 2500, 0), {}, {}, false, 1, test::tex::kNothing},
};

// Two copies of one pool of the cases, the generator placed away from the origin.
struct Twins {
  test::ParticleRig rig{64};
  // Points into this object's own rig, so it is good only while that rig lives.
  Generator* generator = nullptr;
  std::vector<Particle> pool;

  Twins() {
    const std::int32_t id = rig.add(test::emitting_row(0.0f), test::point(100, 200, -30));
    generator = rig.generator(id);
    // Without force fields, nothing from the generator's row bends the velocity a case sets.
    generator->force_fields = {};
    rig.host.set_view(test::perspective_view());
    std::uint32_t serial = 0;
    for (const Case& c : kCases) {
      Particle p = free_particle();
      start(p, generator, c.texture, 0, c.distance_fade, rig.host, rig.world.files, serial);
      // The case's values are assigned after start, so they stand whatever start has written to
      // the same fields.
      p.position = c.position;
      p.offset = c.offset;
      p.velocity = c.velocity;
      p.relative = c.relative ? 1 : 0;
      p.alpha = 1000;
      pool.push_back(p);
    }
  }
};

// The particles as the last frame left them, with the draw items of all frames run gathered in one
// list.
struct Stepped {
  std::vector<Particle> pool;
  std::vector<DrawItem> draws;
};

Stepped run(Twins& t, bool together, int frames) {
  test::ParticleRig& rig = t.rig;
  // Works on a copy of the pool, so the twins stay as built and a second run begins from the same
  // particles.
  Stepped s{t.pool, {}};
  for (int f = 0; f < frames; ++f) {
    // Each frame's context refers to the same draw list, which is not cleared between frames, so a
    // difference in any frame's draws remains to be compared.
    ParticleCx cx{rig.host, rig.world.files, rig.world.elements, s.draws};
    std::vector<Particle*> ps;
    std::vector<const Generator*> gs;
    for (Particle& p : s.pool) {
      ps.push_back(&p);
      gs.push_back(t.generator);
    }
    if (together) {
      step_each(ps, gs, cx, false);
    } else {
      // Goes through the particles in the same order as the lists given to step_each, so that the
      // two draw lists can be compared entry by entry.
      for (std::size_t k = 0; k < ps.size(); ++k) step(*ps[k], gs[k], cx, false);
    }
  }
  return s;
}

void expect_same(const Stepped& alone, const Stepped& together, const char* mode) {
  // A failed ASSERT returns from this helper alone; the calling test goes on to its next rounding
  // direction.
  ASSERT_EQ(alone.pool.size(), together.pool.size());
  for (std::size_t k = 0; k < alone.pool.size(); ++k) {
    const Particle &a = alone.pool[k], &b = together.pool[k];
    SCOPED_TRACE(testing::Message() << kCases[k].what << ", " << mode);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.fade, b.fade);
    EXPECT_EQ(a.frames, b.frames);
    const auto* sa = std::get_if<SpriteDrawable>(&a.drawable);
    const auto* sb = std::get_if<SpriteDrawable>(&b.drawable);
    // Both must hold a sprite or neither, since the next check reads through sb once sa is known
    // to be set.
    ASSERT_EQ(sa != nullptr, sb != nullptr);
    if (sa != nullptr) {
      EXPECT_EQ(sa->sprite, sb->sprite);
    }
  }
  ASSERT_EQ(alone.draws.size(), together.draws.size()) << mode;
  for (std::size_t k = 0; k < alone.draws.size(); ++k) {
    // The kinds must agree before the contents are read, because std::get on the other list would
    // throw on a different kind.
    ASSERT_EQ(alone.draws[k].index(), together.draws[k].index()) << mode << ", draw " << k;
    if (const auto* s = std::get_if<SpriteDraw>(&alone.draws[k])) {
      EXPECT_EQ(*s, std::get<SpriteDraw>(together.draws[k])) << mode << ", draw " << k;
    }
    if (const auto* c = std::get_if<ClumpDraw>(&alone.draws[k])) {
      EXPECT_EQ(*c, std::get<ClumpDraw>(together.draws[k])) << mode << ", draw " << k;
    }
  }
}

// Sets the host's rounding direction for one scope.
class Rounding {
 public:
  // The old direction is read in the initializer, before the body changes it. The setting belongs
  // to the calling thread.
  explicit Rounding(int mode) : saved_(std::fegetround()) { std::fesetround(mode); }
  // Runs on every way out of the scope, an early return from a failed ASSERT included, so a
  // direction does not leak into later tests.
  ~Rounding() { std::fesetround(saved_); }
  // A copy would put the saved direction back a second time, possibly in the middle of another
  // scope.
  Rounding(const Rounding&) = delete;
  Rounding& operator=(const Rounding&) = delete;

 private:
  int saved_;
};

TEST(ParticleLanes, ParticlesSteppedTogetherComeOutAsEachAloneInEveryRoundingDirection) {
  struct Mode {
    int mode;
    const char* name;
  };
  const Mode kModes[] = {{FE_TONEAREST, "to nearest"},
                         {FE_DOWNWARD, "downward"},
                         {FE_UPWARD, "upward"},
                         {FE_TOWARDZERO, "toward zero"}};
  Twins twins;
  for (const Mode& m : kModes) {
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, and both runs would use the old direction.
    const Rounding r(m.mode);
    // Both runs use the same direction, so the comparison is between the two ways of stepping and
    // not between directions. Over three frames, the later ones start from what the earlier ones
    // left.
    const Stepped alone = run(twins, false, 3), together = run(twins, true, 3);
    expect_same(alone, together, m.name);
    // Two empty lists would also compare equal, so some draws are demanded.
    EXPECT_GT(together.draws.size(), 4u) << m.name;
  }
}

// What the step and the quads keep from one particle for the next (its own alpha, its
// roll in radians, the quad's alpha) is never carried to a neighbour whose values differ:
// stepped and drawn together, the particles come out as each does alone on a thread of
// its own, whose kept answers start empty.
TEST(ParticleLanes, AnswersKeptForANeighbourAreNeverCarriedToOneThatDiffers) {
  Twins twins;
  test::ParticleRig& rig = twins.rig;
  for (std::size_t k = 0; k < twins.pool.size(); ++k) {
    Particle& p = twins.pool[k];
    // The three periods differ so that neighbours disagree in changing combinations. Particle 5
    // gets roll 4096, alpha 1500 and factor 0.5, while particle 6 gets 0, 1000 and one. Alpha
    // differs between every two neighbours; the roll sometimes repeats, as for 3 and 4, which are
    // both 0. The largest roll, 12288, fits the 16-bit field.
    p.roll = std::int16_t(k % 3 == 0 ? 0 : 4096 * int(k % 4));
    p.alpha = std::int16_t(k % 2 == 0 ? 1000 : 1500);
    p.alpha_factor = k % 5 == 0 ? test::bits(0.5f) : ps2f::kOne;
  }
  const EffectView view = test::perspective_view();
  // Runs on whichever thread calls it, so the quads use that thread's kept answers. Draws that are
  // not sprites are passed over, and the results are appended in draw order.
  const auto quads_of = [&](const std::vector<DrawItem>& draws, std::vector<SpriteQuad>& out) {
    for (const DrawItem& d : draws)
      if (const auto* s = std::get_if<SpriteDraw>(&d)) out.push_back(build_sprite_quad(s->sprite, rig.world.files, s->cell, view));
  };
  std::vector<Particle> together = twins.pool;
  std::vector<DrawItem> together_draws;
  std::vector<SpriteQuad> together_quads;
  {
    ParticleCx cx{rig.host, rig.world.files, rig.world.elements, together_draws};
    std::vector<Particle*> ps;
    for (Particle& p : together) ps.push_back(&p);
    const std::vector<const Generator*> gs(ps.size(), twins.generator);
    step_each(ps, gs, cx, false);
    // The quads are built one after another on this thread, so an answer kept from one sprite is
    // there when the next is built.
    quads_of(together_draws, together_quads);
  }
  std::vector<Particle> alone = twins.pool;
  std::vector<DrawItem> alone_draws;
  std::vector<SpriteQuad> alone_quads;
  for (Particle& p : alone) {
    // Each thread is joined before the next one starts, so the shared vectors need no lock and
    // fill in pool order. The join also keeps the captured references good for as long as the
    // thread runs.
    std::thread([&] {
      std::vector<DrawItem> draws;
      ParticleCx cx{rig.host, rig.world.files, rig.world.elements, draws};
      step(p, twins.generator, cx, false);
      // Must be called inside the thread: on the test's own thread the quads would meet answers
      // kept from the particles stepped together.
      quads_of(draws, alone_quads);
      alone_draws.insert(alone_draws.end(), draws.begin(), draws.end());
    }).join();
  }
  ASSERT_EQ(alone_draws.size(), together_draws.size());
  for (std::size_t k = 0; k < alone_draws.size(); ++k) {
    ASSERT_EQ(alone_draws[k].index(), together_draws[k].index()) << "draw " << k;
    if (const auto* s = std::get_if<SpriteDraw>(&alone_draws[k])) {
      EXPECT_EQ(*s, std::get<SpriteDraw>(together_draws[k])) << "draw " << k;
    }
  }
  ASSERT_EQ(alone_quads.size(), together_quads.size());
  // Guards against a pass with hardly any quads to compare.
  EXPECT_GT(alone_quads.size(), 4u);
  for (std::size_t k = 0; k < alone_quads.size(); ++k) {
    // Compared field by field, so that a failure names the part of the quad that differs.
    const SpriteQuad &a = alone_quads[k], &b = together_quads[k];
    SCOPED_TRACE(testing::Message() << "quad " << k);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.corners, b.corners);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.test_word, b.test_word);
    EXPECT_EQ(a.fog, b.fog);
    EXPECT_EQ(a.depth, b.depth);
  }
  for (std::size_t k = 0; k < alone.size(); ++k) {
    const auto* sa = std::get_if<SpriteDrawable>(&alone[k].drawable);
    const auto* sb = std::get_if<SpriteDrawable>(&together[k].drawable);
    // Particles without a sprite, such as the clump, are skipped here; their draws were matched by
    // kind above.
    if (sa != nullptr && sb != nullptr) {
      EXPECT_EQ(sa->sprite, sb->sprite) << kCases[k].what;
    }
  }
}

// The lanes take what lies in their range and refuse the rest, and refuse everything
// when the host does not round to nearest, so that the cases above run both ways.
TEST(ParticleLanes, TheLanesTakeTheirRangeAndOnlyWhenTheHostRoundsToNearest) {
  // x is the pattern put in a lane's x position, and taken is the answer expected while the host
  // rounds to nearest.
  struct Lane {
    const char* what;
    std::uint32_t x;
    bool taken;
  };
  // Taken exponents run from -37 to 43. 0x1.fffffep43 is the last single below 0x1p44 and is
  // taken, while 0x1p44 itself is refused. Both zeros are taken, but the pattern 0x00000001, with
  // a zero exponent and a fraction bit, is not.
  const Lane kLanes[] = {
      {"an ordinary value", bits(10), true},      {"a clean zero", 0, true},
      {"a negative zero", kNegZero, true},        {"the lowest exponent", bits(0x1p-37f), true},
      {"below it", bits(0x1p-38f), false},        {"the highest exponent", bits(0x1.fffffep43f), true},
      {"above it", bits(0x1p44f), false},         {"a zero with fraction bits", 0x00000001u, false},
      {"the console's largest value", kMax, false},
  };
  const EffectView view = test::perspective_view();
  // The subject sits at the origin, and the bounds give the low x and y followed by the high ones.
  const V subject{0, 0, 0, ps2f::kOne}, bounds{bits(-24000), bits(-24000), bits(24000), bits(24000)};
  const Wrap window = Wrap::make(subject, bounds);
  const ViewTest seen = ViewTest::make(subject, bounds, view.eye, view.target, kViewArc);
  const SeenFrame frame{window, seen, view.fade_eye, 0};
  for (std::size_t first = 0; first < std::size(kLanes); first += kSeenLanes) {
    SeenInputs part;
    const std::size_t n = std::min(kSeenLanes, std::size(kLanes) - first);
    // The last batch may be shorter than the lanes, so the inputs are filled and the answers read
    // only up to n.
    for (std::size_t j = 0; j < n; ++j) {
      part.px[j] = kLanes[first + j].x;
      part.py[j] = bits(2500);
      // Adding negative zero leaves every value as it was when rounding to nearest, whereas adding
      // a positive zero would turn a negative zero positive.
      part.gx[j] = part.gy[j] = part.gz[j] = kNegZero;
    }
    SeenOutputs out;
    seen_each(part, frame, n, out);
#if defined(__SSE2__)
    // Compiled only for SSE2 builds; elsewhere just the refusals under upward rounding are
    // checked.
    for (std::size_t j = 0; j < n; ++j) EXPECT_EQ(out.taken[j], kLanes[first + j].taken) << kLanes[first + j].what;
#endif
    // Declared inside the loop, so the next batch starts with the former direction again. The same
    // out is passed once more, which means a flag left true by the first call would fail the check
    // below.
    const Rounding r(FE_UPWARD);
    seen_each(part, frame, n, out);
    for (std::size_t j = 0; j < n; ++j) EXPECT_FALSE(out.taken[j]) << kLanes[first + j].what << ", upward";
  }
}

// The wider lanes, where the host has them, give the base lanes' bits for every case
// above, relative to a generator or not, for a volume whose root rounds and one whose
// root truncates.
TEST(ParticleLanes, TheWiderLanesGiveTheBaseLanesBits) {
  if (!seen_wide_available()) GTEST_SKIP() << "this host has no wider lanes";
  const EffectView view = test::perspective_view();
  const V subject{0, 0, 0, ps2f::kOne}, bounds{bits(-24000), bits(-24000), bits(24000), bits(24000)};
  const Wrap window = Wrap::make(subject, bounds);
  const ViewTest seen = ViewTest::make(subject, bounds, view.eye, view.target, kViewArc);
  const V generator = test::point(100, 200, -30);
  std::size_t compared = 0;
  // Each case goes through once for each of the two volumes, with the batches rebuilt from the
  // same rows.
  for (const std::uint8_t volume : {std::uint8_t(0), std::uint8_t(2)}) {
    const SeenFrame frame{window, seen, view.fade_eye, volume};
    for (std::size_t first = 0; first < std::size(kCases); first += kSeenLanes) {
      SeenInputs in;
      in.relative = false;
      const std::size_t n = std::min(kSeenLanes, std::size(kCases) - first);
      for (std::size_t j = 0; j < n; ++j) {
        const Case& c = kCases[first + j];
        in.px[j] = c.position.x, in.py[j] = c.position.y, in.pz[j] = c.position.z;
        in.vx[j] = c.velocity.x, in.vy[j] = c.velocity.y, in.vz[j] = c.velocity.z;
        in.ox[j] = c.offset.x, in.oy[j] = c.offset.y, in.oz[j] = c.offset.z;
        // A lane that is not relative adds negative zero, which changes nothing, so it can share a
        // batch with lanes that add the generator's position.
        in.gx[j] = c.relative ? generator.x : kNegZero;
        in.gy[j] = c.relative ? generator.y : kNegZero;
        in.gz[j] = c.relative ? generator.z : kNegZero;
        // One flag serves the whole batch and is set as soon as any of its lanes is relative.
        in.relative = in.relative || c.relative;
      }
      SeenOutputs base, wide;
      // The same inputs go through twice, and the last argument chooses the base lanes or the
      // wider ones.
      seen_each(in, frame, n, base, false);
      seen_each(in, frame, n, wide, true);
      for (std::size_t j = 0; j < n; ++j) {
        SCOPED_TRACE(testing::Message() << kCases[first + j].what << ", volume " << int(volume));
        // Both widths must accept the same lanes; for a lane they both refuse, the outputs are not
        // compared.
        ASSERT_EQ(base.taken[j], wide.taken[j]);
        if (!base.taken[j]) continue;
        ++compared;
        // Pairs of pointers to whole columns, base first and wide second, so that one loop can
        // compare lane j of each.
        const SeenColumn* columns[][2] = {{&base.moved_x, &wide.moved_x}, {&base.moved_y, &wide.moved_y},
                                          {&base.moved_z, &wide.moved_z}, {&base.x, &wide.x},
                                          {&base.y, &wide.y},             {&base.z, &wide.z},
                                          {&base.step_x, &wide.step_x},   {&base.step_y, &wide.step_y},
                                          {&base.fade, &wide.fade}};
        for (const auto& c : columns) EXPECT_EQ((*c[0])[j], (*c[1])[j]);
        EXPECT_EQ(base.near[j], wide.near[j]);
      }
    }
  }
  // There are 32 cases, so one volume can add at most 32 comparisons. Passing this needs taken
  // lanes from both volumes.
  EXPECT_GT(compared, std::size(kCases));
}

}  // namespace
}  // namespace tovel::effect::particle
