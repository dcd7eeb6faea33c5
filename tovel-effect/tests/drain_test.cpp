// The drain: what each mode starts, the release by frame with its carried remainder, the
// mended frame counts, the launch's query order, a particle's straight start, its turn
// limit and arrival, and a golden trace of homing particles' positions as bits.
#include "tovel/effect/drain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "golden_file.h"
#include "mark_host.h"
#include "tovel/data/log.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// Receiver 1 and drained 2, 400 units apart.
struct DrainRig : test::MarkRig {
  // The tests lean on these numbers: a gap of 400 takes over ten frames to cross at 33 a frame,
  // and the height of 60 puts a particle's start at 30.
  DrainRig() {
    host.position[1] = point(0, 0, 0);
    host.position[2] = point(0, 400, 0);
    host.height[1] = host.height[2] = bits(60);
    host.width[1] = bits(20);
  }
  // Counts by id as well as by the live flag, because the drain itself, its hit and its particles
  // share one pool.
  std::size_t live_with(EffectId id) const {
    std::size_t n = 0;
    for (const Element& e : world.elements.slots) n += e.live && e.effect_id == id ? 1 : 0;
    return n;
  }
  std::size_t particles() const { return live_with(drain::kParticle0) + live_with(drain::kParticle1); }
  // The arguments travel as unsigned words in the order receiver, drained, mode, frames, amount,
  // so a count of -3 goes in as 0xFFFFFFFD.
  StartResult start(std::int32_t mode, std::int32_t frames, std::int32_t amount) {
    const std::vector<std::uint32_t> args{1, 2, std::uint32_t(mode), std::uint32_t(frames), std::uint32_t(amount)};
    return world.start_drain(host, args);
  }
};

// Modes 0 and 1 differ in the ids of their hit and particles. Another mode reports no start, yet
// slot 0 still holds a drain with its rate of 10 / 4 = 2.5, which counts down and leaves without
// showing anything.
TEST(Drain, EachModeStartsItsHitAndParticles) {
  struct Case {
    const char* name;
    std::int32_t mode;
    EffectId particle, hit;
    bool shows;
  } kCases[] = {{"mode 0", 0, drain::kParticle0, drain::kHit0, true},
                {"mode 1", 1, drain::kParticle1, drain::kHit1, true},
                {"mode 2", 2, 0, 0, false},
                {"mode -1", -1, 0, 0, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrainRig rig;
    const StartResult r = rig.start(c.mode, 4, 10);
    EXPECT_EQ(r.started, c.shows);
    const Element& e = rig.world.elements.at(0);
    EXPECT_EQ(e.effect_id, drain::kDrain);
    EXPECT_EQ(e.life, 4);
    EXPECT_EQ(e.words[drain::kRate], bits(2.5f));
    EXPECT_EQ(e.words[drain::kDrained], 2u);
    EXPECT_EQ(rig.live_with(c.hit), c.shows ? 1u : 0u);
    std::size_t most = 0;
    // Six frames outlast the drain's life of 4, and the particles are still on their way by then,
    // so the highest count equals the number released.
    for (int f = 0; f < 6; ++f) {
      rig.frame();
      most = std::max(most, rig.particles());
      if (c.shows) {
        EXPECT_EQ(rig.particles(), rig.live_with(c.particle));
      }
    }
    EXPECT_EQ(most, c.shows ? 10u : 0u);
    EXPECT_EQ(rig.world.elements.at(0).live, 0);  // counted down either way
  }
}

TEST(Drain, TheRateCarriesItsRemainderFromFrameToFrame) {
  struct Case {
    const char* name;
    std::int32_t frames, amount;
    std::vector<std::size_t> released;
  } kCases[] = {{"10 over 4", 4, 10, {2, 3, 2, 3, 0}},
                {"3 over 4", 4, 3, {0, 1, 1, 1, 0}},
                {"0 frames: all at once", 0, 10, {10, 0, 0}},
                {"-3 frames: all at once", -3, 10, {10, 0, 0}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DrainRig rig;
    rig.start(0, c.frames, c.amount);
    std::vector<std::size_t> released;
    std::size_t before = 0;
    for (std::size_t f = 0; f < c.released.size(); ++f) {
      rig.frame();
      // The difference in live counts equals the release only because no particle ends within
      // these few frames.
      released.push_back(rig.particles() - before);
      before = rig.particles();
    }
    EXPECT_EQ(released, c.released);
  }
}

// The warning comes from the start itself, before a frame has run, and the frames after it add no
// more. Asking for 1000 particles fills the pool, and the drain still ends on time without waiting
// for slots to come free.
TEST(Drain, AFrameCountBelowOneIsSaidOnceAndThePoolBoundsTheRelease) {
  log::install(*log::Filter::parse("warn"));
  (void)log::ConsoleLog::take();
  DrainRig rig;
  rig.start(0, -3, 1000);
  EXPECT_EQ(log::ConsoleLog::take(), std::vector<std::string>{"WARN: a drain over -3 frames is released over 1"});
  rig.frame();
  rig.frame();
  EXPECT_TRUE(log::ConsoleLog::take().empty());
  // Every slot but the drain's own and its hit's holds a particle; the rest are skipped.
  EXPECT_EQ(rig.particles(), Effects::kSlots - 2);
  EXPECT_EQ(rig.world.elements.at(0).live, 0);
}

TEST(Drain, ABoxWithoutCellsStartsOnItsFirstAndSaysSoOnce) {
  log::install(*log::Filter::parse("warn"));
  (void)log::ConsoleLog::take();
  // The first cell is the random word's remainder by the number of cells: 7 over 3 leaves 1. With
  // no cells there is nothing to divide by, so cell 0 is used, and two such calls give one warning
  // between them.
  EXPECT_EQ(drain::first_cell(7, 3), 1);
  EXPECT_EQ(drain::first_cell(7, 0), 0);
  EXPECT_EQ(drain::first_cell(9, 0), 0);
  // Nothing else in this program meets a box without cells, so this is the first time.
  EXPECT_EQ(log::ConsoleLog::take(),
            std::vector<std::string>{"WARN: a drain particle's box has no cells; it starts on cell 0"});
}

// The order of the host queries is fixed: the receiver's position twice and its height, then the
// drained's position and height, and the random word last. One particle's queries are finished
// before the next one's begin. A reordering that leaves the picture alone still fails here.
TEST(Drain, ParticlesAskTheHostInOrderAndDrawOneRandomWordEach) {
  DrainRig rig;
  EffectCx cx = rig.cx();
  const StartResult r = drain::launch_particles(rig.world.elements, cx, 1, 2, 1, 2);
  // The slot returned is that of the second particle, the last one launched.
  EXPECT_EQ(r, (StartResult{true, 1}));
  const std::vector<std::string> one{"position 1", "position 1", "height 1", "position 2", "height 2", "random"};
  std::vector<std::string> want = one;
  want.insert(want.end(), one.begin(), one.end());
  EXPECT_EQ(rig.host.log, want);
  const Element& p = rig.world.elements.at(0);
  EXPECT_EQ(p.effect_id, drain::kParticle1);
  EXPECT_EQ(p.life, 240);
  EXPECT_EQ(p.anchor, point(0, 0, 0));
  // The start is 30 above the drained's position, half its height of 60.
  EXPECT_EQ(p.position, point(0, 400, 30));
  // A full turn is 65536, so this first turn limit is 11.25 degrees a frame.
  EXPECT_EQ(p.words[drain::kTurn], 2048u);
  EXPECT_EQ(p.words[drain::kFlying], 1u);
  // Random word 0: no spread, full speed, straight on along the line from the receiver.
  EXPECT_EQ(p.work[2], bits(33.0f));
  // The rotation holds the direction of flight, and the motion is that direction times the speed.
  EXPECT_EQ(p.motion, ps2f::Vec4::scale(p.rotation, bits(33.0f)));
  ASSERT_EQ(rig.world.particles.live.size(), 2u);
  const particle::Generator& g = rig.world.particles.live[0];
  EXPECT_EQ(g.position_link, (EffectLink{link::kPosition, 0xFFFF, -1, 0}));
  EXPECT_EQ(g.condition.kind, 1);
  EXPECT_EQ(g.condition.element, 0u);
  EXPECT_EQ(g.condition.slot, 1u);
  // Nothing for another mode or no count.
  EXPECT_FALSE(drain::launch_particles(rig.world.elements, cx, 1, 2, 3, 2).started);
  EXPECT_FALSE(drain::launch_particles(rig.world.elements, cx, 1, 2, 0, 0).started);
  EXPECT_EQ(rig.world.particles.live.size(), 2u);
}

// The particle starts well inside the receiver's width of 500, yet it flies straight for three
// frames before arrival is tested. On the fourth it ends without moving, so the last two positions
// are equal.
TEST(Drain, AParticleAtItsReceiverEndsOnItsFourthFrame) {
  DrainRig rig;
  rig.host.position[2] = point(0, 0, 0);
  rig.host.width[1] = bits(500);
  EffectCx cx = rig.cx();
  drain::launch_particles(rig.world.elements, cx, 1, 2, 0, 1);
  Elements& pool = rig.world.elements;
  std::vector<ps2f::Vec4> positions;
  for (int f = 0; f < 4; ++f) {
    // Stepping the pool alone leaves the dead particle in its slot, where its fields can still be
    // read.
    pool.step(cx, 0);
    positions.push_back(pool.at(0).position);
  }
  EXPECT_EQ(pool.at(0).dead, 1);
  EXPECT_EQ(pool.at(0).words[drain::kFlying], 0u);
  // Three straight frames at full speed before it.
  EXPECT_NE(positions[0], positions[1]);
  EXPECT_NE(positions[1], positions[2]);
  EXPECT_EQ(positions[3], positions[2]);
}

TEST(Drain, AParticleEndsWhenItsReceiverLeaves) {
  DrainRig rig;
  EffectCx cx = rig.cx();
  drain::launch_particles(rig.world.elements, cx, 1, 2, 0, 1);
  rig.world.elements.step(cx, 0);
  EXPECT_EQ(rig.world.elements.at(0).dead, 0);
  // The receiver's presence is asked for again on each step, so a particle already in flight ends
  // on the first step after it leaves.
  rig.host.present[1] = false;
  rig.world.elements.step(cx, 0);
  EXPECT_EQ(rig.world.elements.at(0).dead, 1);
  EXPECT_EQ(rig.world.elements.at(0).words[drain::kFlying], 0u);
}

// From age 31 the limit grows by 48 a step and stops at 16384, a quarter turn: 16348 + 48 = 16396
// is cut back to it. Age and limit are set by hand, since reaching the cap from 2048 takes 299
// steps.
TEST(Drain, TheTurnLimitGrowsFromFrame31To16384) {
  struct Case {
    std::uint16_t age;
    std::uint32_t before, after;
  } kCases[] = {{30, 2048, 2048}, {31, 2048, 2096}, {32, 2096, 2144}, {200, 16300, 16348}, {201, 16348, 16384},
                {202, 16384, 16384}};
  DrainRig rig;
  // So far off that no step here can count as an arrival and end the particle.
  rig.host.position[1] = point(0, -20000, 0);
  EffectCx cx = rig.cx();
  drain::launch_particles(rig.world.elements, cx, 1, 2, 0, 1);
  Element& e = rig.world.elements.at(0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.age);
    e.age = c.age;
    e.words[drain::kTurn] = c.before;
    drain::step_particle(rig.world.elements, cx, 0);
    EXPECT_EQ(e.words[drain::kTurn], c.after);
  }
}

TEST(Drain, ATurnIsBoundedByTheLimit) {
  // A particle flying away from its receiver turns by at most the limit a frame.
  DrainRig rig;
  rig.host.position[2] = point(0, 400, 0);
  EffectCx cx = rig.cx();
  drain::launch_particles(rig.world.elements, cx, 1, 2, 0, 1);
  Element& e = rig.world.elements.at(0);
  // Past the three straight frames, so this step is the first that may turn, and the limit is
  // still 2048.
  e.age = 3;
  const ps2f::Vec4 before = e.rotation;
  drain::step_particle(rig.world.elements, cx, 0);
  // Both rotations are unit directions, so their dot product is the cosine of the turn. The
  // receiver lies behind the particle, and the full turn toward it is cut to 11.25 degrees, a
  // cosine of about 0.981.
  const float cosine = test::real(ps2f::Vec4::dot3(before, e.rotation));
  EXPECT_NEAR(cosine, std::cos(11.25 * 3.14159265 / 180.0), 1e-4);
}

// Bits in place of rounded decimals make the golden comparison exact to the last bit.
std::string hex(const ps2f::Vec4& v) { return fmt::format("{:08x} {:08x} {:08x}", v.x, v.y, v.z); }

// Twelve particles over three frames, with a spread of random words, homing for 60
// frames onto a receiver that walks and stands near the window's edge.
std::vector<std::string> homing_trace() {
  DrainRig rig;
  rig.host.position[1] = point(23800, 0, 0);
  rig.host.position[2] = point(-23600, 300, 40);
  rig.host.subject = point(23000, 0, 0);
  rig.host.randoms = {0x12345678u, 0x7FFFFFFFu, 0x0ABCDEF0u, 0x33333333u, 0x5A5A5A5Au, 0x00FF00FFu};
  // Twelve over three frames is a rate of 4, so nothing is carried over and the trace is about the
  // flight alone.
  rig.start(1, 3, 12);
  std::vector<std::string> lines;
  for (int f = 0; f < 60; ++f) {
    // The receiver moves before the frame runs, so the particles home on this frame's place; by
    // frame 59 it has walked to y 177.
    rig.host.position[1].y = bits(float(f) * 3.0f);
    rig.frame();
    lines.push_back(fmt::format("frame {}", f));
    for (std::size_t i = 0; i < rig.world.elements.slots.size(); ++i) {
      const Element& e = rig.world.elements.slots[i];
      if (!e.live || (e.effect_id != drain::kParticle0 && e.effect_id != drain::kParticle1)) continue;
      lines.push_back(fmt::format(" {} {} {} t{}", i, hex(e.position), hex(e.rotation), e.words[drain::kTurn]));
    }
  }
  return lines;
}

TEST(Drain, HomingParticlesMatchTheGoldenTrace) {
  const std::vector<std::string> lines = homing_trace();
  // The frame headings alone make 60 lines, so more than 60 proves that at least one particle was
  // traced.
  ASSERT_GT(lines.size(), 60u);
  test::expect_golden(lines, "drain_trace.txt");
}

}  // namespace
}  // namespace tovel::effect
