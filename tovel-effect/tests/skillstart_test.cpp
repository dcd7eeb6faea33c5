// Skill starts: the palette entries by element, the start's burst, rings, waiter and
// sound, the waiter's circle or its end, the rings' sizes and fades, and the resent hit.
#include "tovel/effect/skillstart.h"

#include <gtest/gtest.h>

#include "task_fixture.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;
using test::real;

// Runs skill starts on character 3 and checks what they place: a particle burst, rings, a waiter
// and a sound, and later the circle that the waiter starts. The host answers every flag query with
// one settable word, and SkillRig adds a small world with hand-written size tables. Some tests let
// world.update carry the waiter through its life. Others start a single ring or circle, set its
// age and call its step once, so each expected value can be worked out from the tables.
class SkillHost : public test::TaskHost {
 public:
  std::uint32_t flags = 0;
  std::uint32_t chara_flags(std::uint32_t) override { return flags; }
};

// The size tables list the start values of both variants, then their end values. With exec_ring
// {1, 2, 3, 6}, variant 0 grows from 1 to 3 and variant 1 from 2 to 6. The eight-entry table holds
// one such group for x and another for z.
struct SkillRig {
  effect::Effects world = test::particle_world();
  SkillHost host;
  SkillRig() {
    auto& objects = world.files.particle_tables.objects;
    objects.resize(240);
    for (std::size_t n = 0; n < objects.size(); ++n) objects[n].present = true, objects[n].object = std::uint32_t(n);
    host.height[3] = bits(150);
    host.position[3] = point(10, 20, 0);
    auto& t = world.tasks.tables;
    t.exec_ring = {bits(1), bits(2), bits(3), bits(6)};
    t.force_ring = {bits(1), bits(1), bits(4), bits(4)};
    t.force_ring2 = {bits(1), bits(1), bits(2), bits(2), bits(1), bits(1), bits(5), bits(5)};
    t.circle = {bits(1), bits(1), bits(2), bits(2)};
    // Frames of fading in for variants 0 and 1, then frames of fading out for each.
    t.circle_fade = {4, 2, 5, 5};
  }
  EffectCx cx() { return world.context(host); }
  // Skips elements already marked dead, even if their slot is still live. The pointers lead into
  // the element slots, so they go stale when a slot is reused.
  std::vector<const Element*> of(EffectId id) const {
    std::vector<const Element*> out;
    for (const Element& e : world.elements.slots)
      if (e.live && !e.dead && e.effect_id == id) out.push_back(&e);
    return out;
  }
};

TEST(SkillStart, MasksOfNoneOrTwoElementsTakeEntrySix) {
  struct Case {
    std::uint32_t mask;
    std::size_t slot;
  } kCases[] = {{0x04, 0}, {0x08, 1}, {0x80, 5}, {0, 6}, {0x0C, 6}, {0x103, 6}};
  // A single bit n from 2 up takes entry n - 2: bit 2 gives 0, bit 3 gives 1 and bit 7 gives 5.
  // 0x103 has three bits set and falls to entry 6, as zero does.
  for (const Case& c : kCases) EXPECT_EQ(skillstart::element_slot(c.mask), c.slot) << c.mask;
}

TEST(SkillStart, TheStartShowsItsBurstRingsWaiterAndSoundByElement) {
  struct Case {
    const char* name;
    std::uint32_t mask, flags, height_flag;
    bool force;
    std::uint32_t exec_to;  // 0: no swap
    std::uint32_t sound;    // 0: none
  } kCases[] = {
      {"bit 2, a party flag", 0x04, 0x1, 0, true, 200, 104},
      {"bit 5 leaves the ring's palette", 0x20, 0x20, 1, false, 0, 159},
      {"no element", 0x00, 0, 0, true, 203, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SkillRig rig;
    rig.host.flags = c.flags;
    EffectCx cx = rig.cx();
    // The slot returned is the waiter's, not that of a ring or of the burst.
    const StartResult r = skillstart::start_2(rig.world.elements, cx, 3, 157, c.mask, 0, c.force, c.height_flag);
    ASSERT_TRUE(r.started);
    ASSERT_EQ(rig.world.particles.added.size(), 1u);
    // The burst's row is the given base plus the element's entry: no element gives 157 + 6 = 163.
    EXPECT_EQ(rig.world.particles.added[0].row.reference, 157u + skillstart::element_slot(c.mask));
    // The height flag lifts the burst by the character's height of 150. The execution ring gets
    // that height with or without the flag.
    EXPECT_EQ(rig.world.particles.added[0].position_offset.z, c.height_flag ? bits(150) : 0u);
    const auto exec = rig.of(skillstart::kExecRing);
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0]->life, 20);
    EXPECT_EQ(exec[0]->offset, (ps2f::Vec4{0, 0, bits(150), 0}));
    EXPECT_EQ(exec[0]->variant, c.height_flag);
    // Reads an absent swap as 0, matching the table's mark for a ring that keeps its palette.
    EXPECT_EQ(exec[0]->clut_swap.present ? exec[0]->clut_swap.swap : 0u, c.exec_to);
    if (c.exec_to) {
      EXPECT_EQ(exec[0]->clut_swap.base, 197u);
    }
    const Element& waiter = rig.world.elements.at(r.slot);
    EXPECT_EQ(waiter.effect_id, c.height_flag ? skillstart::kHighWaiter : skillstart::kWaiter);
    EXPECT_EQ(waiter.life, 7);
    EXPECT_EQ(waiter.position, point(10, 20, 0));
    // Both force rings come together, and only when the force argument is set.
    EXPECT_EQ(rig.of(skillstart::kForceRing).size(), c.force ? 1u : 0u);
    EXPECT_EQ(rig.of(skillstart::kForceRing2).size(), c.force ? 1u : 0u);
    if (c.sound) {
      ASSERT_EQ(rig.host.requests.size(), 1u);
      EXPECT_EQ(rig.host.requests[0].words[5], c.sound);
    } else {
      EXPECT_TRUE(rig.host.requests.empty());
    }
  }
}

TEST(SkillStart, TheWaiterStartsItsCircleOnItsSeventhFrameUnlessItsCharacterLeft) {
  struct Case {
    const char* name;
    std::uint32_t mode, height_flag;
    bool leaves;
    EffectId circle;
    std::uint8_t variant;
  } kCases[] = {{"mode 0", 0, 0, false, skillstart::kCircle0, 0},
                {"mode 1, raised", 1, 1, false, skillstart::kCircle1, 1},
                {"the character leaves", 0, 0, true, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SkillRig rig;
    {
      EffectCx cx = rig.cx();
      skillstart::start_2(rig.world.elements, cx, 3, 157, 0x04, c.mode, false, c.height_flag);
    }
    std::vector<int> started;
    for (int f = 0; f < 12; ++f) {
      // Three updates before the circle would be due, so the waiter is still pending when its
      // character goes.
      if (c.leaves && f == 4) rig.host.present[3] = false;
      // The leaving case has no circle of its own and watches for kCircle0, the one that mode 0
      // would have started.
      const std::size_t before = rig.of(c.circle ? c.circle : skillstart::kCircle0).size();
      rig.world.update(rig.host);
      if (rig.of(c.circle ? c.circle : skillstart::kCircle0).size() > before) started.push_back(f);
    }
    if (c.leaves) {
      EXPECT_TRUE(started.empty());
      continue;
    }
    // f counts from 0, so the circle appears during the eighth update. The exact list also rules
    // out a second start.
    EXPECT_EQ(started, (std::vector<int>{7}));
    const Element& circle = *rig.of(c.circle)[0];
    EXPECT_EQ(circle.life, 25);
    EXPECT_EQ(circle.variant, c.variant);
  }
}

TEST(SkillStart, TheExecutionRingIsFullByItsThirdFrameAndFadesOverItsLastFifteen) {
  struct Case {
    int f;
    float alpha, size;
  } kCases[] = {{0, 0, 1}, {1, 0.5f, 1.1f}, {2, 1, 1.2f}, {5, 1, 1.5f}, {6, 0.933333f, 1.6f}, {20, 0, 3}};
  // Alpha climbs over two frames and falls over the last 15 of 20: at 6 it is 14 / 15 = 0.9333.
  // The size goes straight from 1 to 3, so frame 5 gives 1 + 2 * 5 / 20 = 1.5.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.f);
    SkillRig rig;
    EffectCx cx = rig.cx();
    const StartResult r = skillstart::start(rig.world.elements, cx, skillstart::kExecRing, 20, 3, std::nullopt, 4, 0,
                                            skillstart::kExecPalettes);
    Element& e = rig.world.elements.at(r.slot);
    e.age = std::uint16_t(c.f);
    skillstart::step_exec_ring(rig.world.elements, cx, r.slot);
    EXPECT_NEAR(real(e.alpha), c.alpha, 1e-5f);
    EXPECT_NEAR(real(e.scale.z), c.size, 1e-5f);
  }
}

TEST(SkillStart, ForceRingsAndCirclesSizeByTheirColumnsAndFade) {
  SkillRig rig;
  EffectCx cx = rig.cx();
  const auto ring2 = skillstart::start(rig.world.elements, cx, skillstart::kForceRing2, 30, 3, std::nullopt, 8, 1,
                                       skillstart::kForce2Palettes);
  EXPECT_FALSE(rig.world.elements.at(ring2.slot).clut_swap.present);  // bit 3 keeps its palette
  Element& e = rig.world.elements.at(ring2.slot);
  e.age = 15;
  skillstart::step_force_ring_2(rig.world.elements, cx, ring2.slot);
  // Halfway through a life of 30, x is midway between 1 and 2 and z midway between 1 and 5.
  EXPECT_NEAR(real(e.scale.x), 1.5f, 1e-5f);
  EXPECT_NEAR(real(e.scale.z), 3.0f, 1e-5f);
  EXPECT_EQ(real(e.alpha), 1.0f);
  e.age = 27;
  skillstart::step_force_ring_2(rig.world.elements, cx, ring2.slot);
  // Three frames remain of a fade lasting 15, so alpha is 3 / 15.
  EXPECT_NEAR(real(e.alpha), 0.2f, 1e-6f);
  const auto circle = skillstart::start_circle(rig.world.elements, cx, skillstart::kCircle0, 3, point(0, 0, 5), 4, 0,
                                               skillstart::kCircle0Palettes);
  Element& k = rig.world.elements.at(circle.slot);
  EXPECT_EQ(k.life, 25);
  // Variant 0 fades in over 4 frames and out over 5, within a life of 25: age 2 gives 2 / 4, and
  // age 22 gives 3 / 5.
  for (const auto& [age, alpha] : {std::pair{2, 0.5f}, std::pair{4, 1.0f}, std::pair{22, 0.6f}}) {
    k.age = std::uint16_t(age);
    skillstart::step_circle(rig.world.elements, cx, circle.slot);
    EXPECT_NEAR(real(k.alpha), alpha, 1e-6f) << age;
  }
  k.variant = 2;
  // A third variant has no column in the tables and must stop the program. The death test runs the
  // call in a child process, so the test's own world is not stepped.
  EXPECT_DEATH(skillstart::step_circle(rig.world.elements, cx, circle.slot), "two columns");
}

TEST(SkillStart, AnOwnersActiveCastResendsItsHit) {
  SkillRig rig;
  SpellCast c;
  c.id = 5, c.caster_flag = 1, c.caster = 2, c.target = 3, c.spell = 207, c.aim = point(1, 2, 3);
  rig.world.tasks.spells.push_back(c);
  EffectCx cx = rig.cx();
  resend_owner_request(cx, 5);
  // No cast has the id 6, so this call adds no request.
  resend_owner_request(cx, 6);
  // Clears the flag on the stored copy, after which the same id finds no active cast.
  rig.world.tasks.spells[0].live = 0;
  resend_owner_request(cx, 5);
  ASSERT_EQ(rig.host.requests.size(), 1u);
  EXPECT_EQ(rig.host.requests[0].words[0], tag::kHitB);
  // This word carries the cast's id, not its caster 2 or target 3.
  EXPECT_EQ(rig.host.requests[0].words[4], 5u);
  EXPECT_EQ(rig.world.requests.size(), 1u);
}

}  // namespace
}  // namespace tovel::effect
