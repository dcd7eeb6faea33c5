// Debris: the starts, the flight over 200 frames, the ground probe, the bounce
// and fades.
#include "tovel/effect/debris.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/particle/starters.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "task_fixture.h"

namespace tovel::effect {
namespace {

// Vectors hold their floats as raw bit words, so equality checks here compare exact bits; this one
// is x 0, y 0, z 100 and w 1.
const ps2f::Vec4 kAt{0, 0, test::bits(100.0f), ps2f::kOne};
const ps2f::Vec4 kUpwards{0xBFC90FDBu, 0, 0, ps2f::kOne};          // a quarter turn back about x
constexpr std::uint32_t kSpeed = 0x42340000u;                      // 45.0
constexpr std::uint32_t kKeep = 0x3F400000u, kBack = 0xBF400000u;  // 0.75, -0.75

// A slot stays in the pool whether used or not, so the pool's size says nothing and the live flags
// have to be counted.
std::size_t live_count(const Elements& pool) {
  std::size_t n = 0;
  for (const Element& e : pool.slots) n += e.live != 0;
  return n;
}

// Three pieces run through the whole world update. The watched reference stays on the started slot
// for the whole run, so its fields are read only while that slot is live. That one piece must be
// seen to rise, to fall below -500 and to be put at 9900, each at least once.
TEST(Debris, PiecesFlyFallThroughTheFloorAndAreBouncedAtTheHostsNoGround) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  const StartResult r = debris::start(rig.world.elements, cx, kAt, kUpwards, kSpeed, 3, 0);
  ASSERT_TRUE(r.started);
  ASSERT_EQ(live_count(rig.world.elements), 3u);
  EXPECT_EQ(rig.world.particles.live.size(),
            3u);  // one generator of row 189 each
  const Element& e = rig.world.elements.slots[r.slot];
  EXPECT_EQ(e.life, 90);
  EXPECT_EQ(e.fogged, 1);
  EXPECT_GE(e.effect_id, 9);
  EXPECT_LE(e.effect_id, 11);
  bool rose = false, fell_through = false, put_on_no_ground = false;
  int frames = 0;
  // The loop stops as soon as the pool is empty, so a count below 200 afterwards proves that the
  // pieces ended by themselves and were not cut off by the cap.
  for (; frames < 200 && live_count(rig.world.elements) != 0; ++frames) {
    const std::uint32_t z_before = e.position.z;
    rig.world.update(rig.host);
    if (e.live == 0) continue;
    // A rise counts only while the flags are still 0; otherwise the later jump from below -500 up
    // to 9900 would pass for the climb after the start.
    rose |= ps2f::lt(z_before, e.position.z) && e.work[1] == 0;
    // Checked on the first frame with both low bits set and not again, because a piece since put
    // at 9900 would fail the same comparison.
    if ((e.work[1] & 3) == 3 && !fell_through) {
      fell_through = true;
      EXPECT_TRUE(ps2f::lt(e.position.z, test::bits(-500.0f)));
    }
    put_on_no_ground |= e.position.z == test::bits(9900.0f);
  }
  EXPECT_TRUE(rose);
  EXPECT_TRUE(fell_through);
  EXPECT_TRUE(put_on_no_ground);
  EXPECT_LT(frames, 200);
  EXPECT_EQ(live_count(rig.world.elements), 0u);
}

// The step moves the piece first and tests its height after. -499 - 1 = -500 is not below the
// limit, so the flags stay 0 and gravity takes 2 from the speed, giving -3. -499 - 1.5 = -500.5 is
// below it, so the flags become 3, both frame counts jump to 80 and the speed stays -1.5. A piece
// with bit 0 already set keeps its speed and its age.
TEST(Debris, TheStepsThresholdsMeetACaseOnEachSide) {
  struct Case {
    const char* name;
    float z, vz;
    std::uint32_t flags;
    std::uint32_t want_flags;
    float want_vz;
    std::uint16_t want_age;
  } kCases[] = {
      {"exactly at -500 has not fallen through", -499.0f, -1.0f, 0, 0, -3.0f, 5},
      {"below it fades from frame 80 without gravity", -499.0f, -1.5f, 0, 3, -1.5f, 80},
      {"a resting piece keeps its speed", 10.0f, -1.0f, 1, 1, -1.0f, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    Element& e = rig.world.elements.slots[0];
    e.position = {0, 0, test::bits(c.z), ps2f::kOne};
    e.motion = {0, 0, test::bits(c.vz), 0};
    e.work[1] = c.flags;
    e.age = e.elapsed = 5;
    EXPECT_FALSE(debris::step(rig.world.elements, cx, 0));
    EXPECT_EQ(e.work[1], c.want_flags);
    EXPECT_EQ(e.motion.z, test::bits(c.want_vz));
    EXPECT_EQ(e.age, c.want_age);
    EXPECT_EQ(e.elapsed, c.want_age);
    EXPECT_EQ(e.position.w, ps2f::kOne);
  }
}

// Three conditions decide the probe. The fall must be faster than 3, so -3.0 itself is left out
// and -3.5 is taken. The frame must be the serial's: with serial 8, age 4 is one and age 5 is not.
// Last, the no-ground answer of 9900 moves only a piece with bit 0 set; one with flags 0 stays at
// 7.
TEST(Debris, TheProbeRunsBelowMinusThreeOnTheSerialsFrame) {
  struct Case {
    const char* name;
    float vz;
    std::uint16_t age;
    std::uint32_t flags;
    float want_z;
  } kCases[] = {
      {"exactly -3.0 is not probed", -3.0f, 4, 1, 7.0f},
      {"a resting piece is put at the answer", -3.5f, 4, 1, 9900.0f},
      {"off its frame it is not probed", -3.5f, 5, 1, 7.0f},
      {"a flying piece ignores the no-ground answer", -3.5f, 4, 0, 7.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    Element& e = rig.world.elements.slots[0];
    e.serial = 8;
    // Ages 4 and 5 of a life of 90 lie far before the fade, so alpha must come out as exactly 1
    // whatever the probe did.
    e.life = 90;
    e.position = {0, 0, test::bits(7.0f), ps2f::kOne};
    e.motion = {0, 0, test::bits(c.vz), 0};
    e.age = c.age;
    e.work[1] = c.flags;
    debris::late_step(rig.world.elements, cx, 0, kKeep, kBack);
    EXPECT_EQ(e.position.z, test::bits(c.want_z));
    EXPECT_EQ(e.alpha, ps2f::kOne);
  }
}

// Sideways speeds and spins are scaled by 0.75 and the vertical speed by -0.75, then small results
// are cut to 0. In the first case 5 becomes 3.75 and stops, -8 becomes -6, -16 turns into 12 and a
// spin of 24 becomes 18. In the second a spin of 20 becomes 15 and stops. In the last, 3.75 and
// 7.5 both stop, which settles the piece: its spin goes to 0 too, though 400 scaled would still be
// 300.
TEST(Debris, ABounceKeepsOrStopsEachLaneAndSpin) {
  struct Case {
    const char* name;
    ps2f::Vec4 v;
    std::uint16_t spin;
    ps2f::Vec4 want_v;
    std::uint16_t want_spin;
    std::uint32_t want_flags;
  } kCases[] = {
      {"under 4.0 sideways stops, 6.0 and 12.0 go on",
       {test::bits(5.0f), test::bits(-8.0f), test::bits(-16.0f), 0},
       24,
       {0, test::bits(-6.0f), test::bits(12.0f), 0},
       18,
       0},
      {"a spin of 15 stops",
       {test::bits(8.0f), 0, test::bits(-16.0f), 0},
       20,
       {test::bits(6.0f), 0, test::bits(12.0f), 0},
       0,
       0},
      {"all stopped settles the piece", {test::bits(5.0f), 0, test::bits(-10.0f), 0}, 400, {0, 0, 0, 0}, 0, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Element e = empty_element();
    e.motion = c.v;
    // Both spin words get the same value, so one expected number serves for the two axes.
    e.words[0] = c.spin;
    e.words[1] = c.spin;
    e.age = e.elapsed = 3;
    debris::bounce(e, 80, kKeep, kBack);
    EXPECT_EQ(e.motion, c.want_v);
    EXPECT_EQ(debris::spin_x(e), c.want_spin);
    EXPECT_EQ(debris::spin_z(e), c.want_spin);
    EXPECT_EQ(e.work[1], c.want_flags);
    // The 80 handed to the bounce is taken as the new age only when the piece settles; one that
    // goes on keeps its age of 3.
    EXPECT_EQ(e.age, c.want_flags == 3 ? 80 : 3);
  }
}

// With a life of 90 the late fade runs from age 80 to 90 and the early one from 70 to 80. Age 85
// gives (90 - 85) / 10 = 0.5 late, and age 75 gives (80 - 75) / 10 = 0.5 early. Age 95 shows that
// alpha is held at 0 and does not go negative.
TEST(Debris, FadesRunOverTheLastTenFramesOrTenEarlier) {
  test::TaskRig rig;
  EffectCx cx = rig.cx();
  Element& e = rig.world.elements.slots[0];
  e.life = 90;
  struct Case {
    std::uint16_t age;
    float late, early;
  } kCases[] = {{69, 1.0f, 1.0f}, {70, 1.0f, 1.0f}, {75, 1.0f, 0.5f},
                {80, 1.0f, 0.0f}, {85, 0.5f, 0.0f}, {95, 0.0f, 0.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.age);
    e.age = c.age;
    // No downward speed means no ground probe, so only the fade is at work.
    e.motion = {};
    // Both steps write the same alpha, so the late result has to be checked before the early fade
    // runs.
    debris::late_step(rig.world.elements, cx, 0, kKeep, kBack);
    EXPECT_EQ(e.alpha, test::bits(c.late));
    debris::fade_step(rig.world.elements, cx, 0);
    EXPECT_EQ(e.alpha, test::bits(c.early));
  }
}

// The burst wants exactly one element bit: 0x0C has two and starts nothing unless the alternate is
// asked for. The bit then decides the range of ids, the size band and the fog. Half size keeps the
// scale within 0.25 to 0.5, full size within 0.51 to 1.0.
TEST(Debris, TheElementBurstChoosesItsPiecesByItsOneBit) {
  struct Case {
    const char* name;
    std::uint8_t element;
    bool alternate;
    bool started;
    EffectId first, last;
    bool half;
    std::uint8_t fogged;
  } kCases[] = {
      {"two bits start nothing", 0x0C, false, false, 0, 0, false, 0},
      {"two bits with the alternate start the plain pieces", 0x0C, true, true, 163, 163, false, 0},
      {"bit 2 is half size and fogged", 0x04, false, true, 134, 137, true, 1},
      {"bit 3 alternate", 0x08, true, true, 155, 158, true, 1},
      {"bit 5 is full size and clear", 0x20, false, true, 119, 119, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    const StartResult r = debris::start_3(rig.world.elements, cx, kAt, kUpwards, kSpeed, c.element, 4, c.alternate);
    EXPECT_EQ(r.started, c.started);
    EXPECT_EQ(live_count(rig.world.elements), c.started ? 4u : 0u);
    if (!c.started) continue;
    // The pool was empty before the start, so the four pieces sit in its first four slots.
    for (std::size_t i = 0; i < 4; ++i) {
      const Element& e = rig.world.elements.slots[i];
      EXPECT_GE(e.effect_id, c.first);
      EXPECT_LE(e.effect_id, c.last);
      EXPECT_EQ(e.life, 25);
      EXPECT_EQ(e.fogged, c.fogged);
      EXPECT_EQ(e.scale.x, e.scale.w);
      const float size = std::bit_cast<float>(e.scale.x);
      EXPECT_GE(size, c.half ? 0.25f : 0.51f);
      EXPECT_LE(size, c.half ? 0.5f : 1.0f);
    }
  }
}

// Three starts share one set of checks. The boss's pieces bring no generators, so their texture of
// -1 is not compared with anything; the other two bring one generator a piece, each linked to a
// position.
TEST(Debris, TheBossTrailAndOptionStartsFillTheirPieces) {
  struct Case {
    const char* name;
    std::function<StartResult(Elements&, EffectCx&)> start;
    EffectId first, last;
    std::int16_t life;
    std::uint16_t spin_mask;
    std::size_t generators;
    std::int16_t texture;
    std::uint8_t fogged;
  } kCases[] = {
      {"the boss's pieces", [](Elements& p, EffectCx& cx) {
         return debris::start_boss(p, cx, kAt, kUpwards, kSpeed, test::bits(2.0f), 4);
       }, 15, 18, 90, 0x0F00, 0, -1, 1},
      {"trails", [](Elements& p, EffectCx& cx) { return debris::start_trails(p, cx, kAt, kUpwards, kSpeed, 4); },
       negative_id(15), negative_id(15), 60, 0xF000, 4, 31, 0},
      {"by options", [](Elements& p, EffectCx& cx) {
         // The function gives 138 for an even word and 139 for an odd one, which is the id range
         // expected below, and 44 comes back as the generators' texture override.
         static const debris::DebrisOptions kOptions{[](std::uint32_t e) { return EffectId(138 + (e & 1)); }, 1, 44, 0,
                                                     1};
         return debris::start_2(p, cx, kAt, kUpwards, kSpeed, test::bits(3.0f), 4, kOptions);
       }, 138, 139, 60, 0xF000, 4, 44, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    ASSERT_TRUE(c.start(rig.world.elements, cx).started);
    ASSERT_EQ(live_count(rig.world.elements), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      const Element& e = rig.world.elements.slots[i];
      // Adding 16 and cutting to 16 bits lets one range check serve negative and positive ids: an
      // id stored as -15 becomes 1, and 15 to 18 become 31 to 34.
      EXPECT_GE(std::uint16_t(e.effect_id + 16), std::uint16_t(c.first + 16));
      EXPECT_LE(std::uint16_t(e.effect_id + 16), std::uint16_t(c.last + 16));
      EXPECT_EQ(e.life, c.life);
      // A spin may use only the mask's bits, so 0x0F00 allows multiples of 256 up to 3840 and
      // 0xF000 multiples of 4096.
      EXPECT_EQ(debris::spin_x(e) & ~c.spin_mask, 0);
      EXPECT_EQ(debris::spin_z(e) & ~c.spin_mask, 0);
      EXPECT_EQ(e.fogged, c.fogged);
    }
    ASSERT_EQ(rig.world.particles.live.size(), c.generators);
    for (const particle::Generator& g : rig.world.particles.live) {
      EXPECT_EQ(g.texture_override, c.texture);
      EXPECT_EQ(g.position_link.kind, link::kPosition);
    }
  }
}

// A piece that finds no slot must still use up its random word, or a crowded pool would shift the
// random sequence for whatever draws next. Both rigs are asked for the same five pieces, and their
// generator states must agree afterwards.
TEST(Debris, AFullPoolStillDrawsEveryPiecesRandomWord) {
  test::TaskRig empty, full;
  for (Element& e : full.world.elements.slots) e.live = 1;
  EffectCx a = empty.cx(), b = full.cx();
  EXPECT_TRUE(debris::start(empty.world.elements, a, kAt, kUpwards, kSpeed, 5, 1).started);
  EXPECT_FALSE(debris::start(full.world.elements, b, kAt, kUpwards, kSpeed, 5, 1).started);
  EXPECT_EQ(empty.host.random_state(), full.host.random_state());
  // Five pieces with a last argument of 1 bring two generators each; with 0, as in the first test,
  // it is one each.
  EXPECT_EQ(empty.world.particles.live.size(), 10u);
  EXPECT_TRUE(full.world.particles.live.empty());
  EXPECT_FALSE(debris::start(empty.world.elements, a, kAt, kUpwards, kSpeed, 0, 1).started);
}

// The table ties an id to its step and to an optional second step. Ids 9 and 15 have different
// second steps, 155 uses the early fade and 134 has none, so a change to the id ranges has to be
// matched in the table.
TEST(Debris, TheStepTableRunsTheDebrisStepsByEffectId) {
  const StepTable& t = step_table();
  EXPECT_EQ(step_row(t, 9)->kind, &debris::step);
  EXPECT_NE(step_row(t, 9)->after, nullptr);
  EXPECT_NE(step_row(t, 15)->after, step_row(t, 9)->after);
  EXPECT_EQ(step_row(t, 155)->after, &debris::fade_step);
  EXPECT_EQ(step_row(t, 134)->after, nullptr);
  EXPECT_TRUE(kind_starts().contains("debris::start_3"));
}

}  // namespace
}  // namespace tovel::effect

namespace tovel::effect {
namespace {

// The position goes last, after a head whose length depends on the sub-kind: {2, 0} makes six
// words with x at index 2, while the four-word head of sub-kind 4 puts x at index 4.
std::vector<std::uint32_t> body(std::initializer_list<std::uint32_t> head, const ps2f::Vec4& at) {
  std::vector<std::uint32_t> w(head);
  w.insert(w.end(), {at.x, at.y, at.z, at.w});
  return w;
}

std::size_t pieces(const Elements& pool) {
  std::size_t n = 0;
  for (const Element& e : pool.slots) n += e.live != 0;
  return n;
}

// The first word of each body picks the sub-kind. Sparks need free particle slots but the debris
// does not, so a full particle pool costs the two sparks and still leaves two pieces with their
// four generators. The two model sub-kinds must add no draw when their file is absent.
TEST(BurstPieces, EachSubKindStartsItsPieces) {
  const ps2f::Vec4 at{0, 0, test::bits(50.0f), ps2f::kOne};
  struct Case {
    const char* name;
    std::vector<std::uint32_t> body;
    bool full_particles;
    std::size_t debris;
  } kCases[] = {
      {"sparks and two debris pieces", body({2, 0}, at), false, 2},
      {"no starter slot still throws the debris", body({2, 0}, at), true, 2},
      {"a starter, dust and one piece", body({4, test::bits(30.0f), test::bits(5.0f), 3}, at), false, 1},
      {"the spray model without its file draws nothing", body({1, 0, 0}, at), false, 0},
      {"the blast model without its file draws nothing", body({3, ps2f::kOne, ps2f::kOne}, at), false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TaskRig rig;
    EffectCx cx = rig.cx();
    // A texture other than 0 makes a particle count as taken, which fills the pool without
    // starting anything.
    if (c.full_particles)
      for (particle::Particle& p : rig.world.particles.pool) p.texture = 1;
    std::size_t free_before = 0;
    for (const particle::Particle& p : rig.world.particles.pool) free_before += p.free();
    starters::start_3(rig.world.elements, cx, c.body);
    EXPECT_EQ(pieces(rig.world.elements), c.debris);
    std::size_t free_after = 0;
    for (const particle::Particle& p : rig.world.particles.pool) free_after += p.free();
    if (c.body[0] == 2) {
      EXPECT_EQ(free_before - free_after, c.full_particles ? 0u : 2u);
      EXPECT_EQ(rig.world.particles.live.size(), 4u);  // two generators of rows 85 and 86 a piece
    }
    EXPECT_TRUE(cx.draws.empty());
  }
  EXPECT_TRUE(kind_starts().contains("starters::start_burst_pieces"));
}

}  // namespace
}  // namespace tovel::effect
