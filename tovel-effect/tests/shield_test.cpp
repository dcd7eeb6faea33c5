// The shield: its scale by flag bits and size class, its clip by variant, a full task
// table, a missing file, its facing and following, and its one play.
#include "tovel/effect/shield.h"

#include <gtest/gtest.h>

#include "mark_files.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/boss/commands.h"
#include "tovel/effect/world.h"

namespace tovel::effect {
namespace {

using test::bits;
using test::point;

// Starts shields on character 4 and reads them back from the task table, the sound requests and
// the frame's draws. The rig gives that character a position, a width of 50 and a height of 80,
// from which the expected sizes and offsets follow. Some tests go through the world's start calls,
// which choose a scale from flags and size class; others call shield::create with a scale of their
// own. The later ones run frames to see a shield follow, draw and end, or let a boss command start
// it.
struct ShieldRig : test::MarkWorldRig {
  ShieldRig() {
    host.position[4] = point(300, 400, 10);
    host.width[4] = bits(50);
    host.height[4] = bits(80);
  }
  // Null when the slot holds another kind of task, so callers check the slot's kind or the pointer
  // before reading through it.
  shield::Shield* at(std::size_t slot) {
    auto* s = std::get_if<std::unique_ptr<shield::Shield>>(&world.tasks.slots.at(slot).task);
    return s ? s->get() : nullptr;
  }
  std::size_t sounds() const {
    std::size_t n = 0;
    for (const HostRequest& r : world.requests) n += r.tag() == tag::kSoundAt && r.words[5] == shield::kSound;
    return n;
  }
};

TEST(Shield, ItsScaleComesFromTheFlagBitsAndTheSizeClass) {
  const std::uint32_t w = bits(50), h = bits(80);
  // As a float this is 0.01. With width 50 and height 80 the character's own size comes to 0.5,
  // 0.5 and 0.4, and the fourth component is 0.01 too, where the other sizes have one. The
  // expected values go through ps2f::mul because the comparison is exact to the bit.
  const std::uint32_t c = 0x3C23D70Au;
  struct Case {
    const char* name;
    std::uint32_t flags, host_class;
    std::int32_t size;  // the argument; -1 asks the host
    bool reshaped;      // through shield::start
    bool started;
    ps2f::Vec4 scale;
  } kCases[] = {
      {"none of the three bits", 0x10, 1, -1, false, false, {}},
      {"0x40, class 2: no size", 0x40, 2, -1, false, true, {0, 0, 0, ps2f::kOne}},
      {"0x40, class 1", 0x40, 1, -1, false, true, {bits(3.5f), bits(3.5f), bits(3.5f), ps2f::kOne}},
      {"0x20, class 3 given", 0x20, 1, 3, false, true, {bits(2.0f), bits(2.0f), bits(2.0f), ps2f::kOne}},
      {"0x20, class 4 given", 0x20, 1, 4, false, true, {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne}},
      {"0x20, class 0 given", 0x20, 1, 0, false, true, {0, 0, 0, ps2f::kOne}},
      {"0x80, class -1: the character's size", 0x80, 1, -1, false, true,
       {ps2f::mul(w, c), ps2f::mul(w, c), ps2f::mul(ps2f::mul(0x3F000000u, h), c), c}},
      {"0x80, class 2: the character's size", 0x80, 1, 2, false, true,
       {ps2f::mul(w, c), ps2f::mul(w, c), ps2f::mul(ps2f::mul(0x3F000000u, h), c), c}},
      {"0x80, class 1: not halved", 0x80, 3, 1, false, true, {bits(7.0f), bits(7.0f), bits(7.0f), ps2f::kOne}},
      {"0x80, class 3", 0x80, 3, 3, false, true, {bits(4.0f), bits(4.0f), bits(4.0f), ps2f::kOne}},
      {"0x20 through start, class 1", 0x20, 1, -1, true, true,
       {bits(1.75f), bits(3.5f), ps2f::mul(bits(3.5f), 0x3FA66666u), ps2f::kOne}},
  };
  // Under 0x20 and 0x40 the class sizes are half those under 0x80: class 1 gives 3.5 against 7,
  // class 3 gives 2 against 4. A class without a size still starts a shield, with a zero scale.
  // Under 0x80 an argument of -1 takes the character's own size, although the host would answer
  // class 1.
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ShieldRig rig;
    rig.host.flags[4] = k.flags;
    rig.host.size_class[4] = k.host_class;
    const std::vector<std::uint32_t> args{4, 0, std::uint32_t(k.size)};
    // This route is passed no size argument, so the class comes from the host. It then reshapes
    // the shield: x is halved from 3.5 to 1.75 and z is multiplied by 1.3.
    const StartResult r = k.reshaped ? rig.world.start_shield(rig.host, std::span(args).first(2))
                                     : rig.world.start_shield_2(rig.host, args);
    EXPECT_EQ(r.started, k.started);
    EXPECT_EQ(rig.sounds(), k.started ? 1u : 0u);
    // With none of the three bits set there is no slot to look at, so the case ends after checking
    // for an empty result.
    if (!k.started) {
      EXPECT_EQ(r, (StartResult{}));
      continue;
    }
    ASSERT_EQ(rig.world.tasks.slots[r.slot].kind, task_kind::kShield);
    const shield::Shield& s = *rig.at(r.slot);
    EXPECT_EQ(s.scale, k.scale);
    // -25 and 40 match half the rig's width, negated, and half its height. The reshaped shield
    // sits 200 higher, at 240.
    EXPECT_EQ(s.offset, (ps2f::Vec4{0, bits(-25), k.reshaped ? bits(240) : bits(40), ps2f::kOne}));
    EXPECT_EQ(s.header.life, -1);
    EXPECT_EQ(s.chara, 4u);
  }
}

TEST(Shield, TheVariantPicksItsClip) {
  struct Case {
    std::int32_t variant;
    const char* clip;
  } kCases[] = {{1, "ANM_x069"}, {2, "ANM_x069"}, {0, "ANM_x070"}, {-1, "ANM_x070"}};
  // Both positive variants share one clip; zero and -1 share the other.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.variant);
    ShieldRig rig;
    EffectCx cx = rig.cx();
    const StartResult r = shield::create(cx, 4, c.variant, {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne});
    ASSERT_TRUE(r.started);
    const shield::Shield& s = *rig.at(r.slot);
    ASSERT_TRUE(s.pose);
    const auto& qrs = rig.world.files.file(s.file);
    EXPECT_EQ(std::int32_t(s.object), *qrs.object_index(c.clip));
    EXPECT_EQ(s.pose->clip, *qrs.find(c.clip));
  }
}

TEST(Shield, AFullTaskTableStartsNoShieldAndNoSound) {
  ShieldRig rig;
  // Bit 0x20 with class 1 does start a shield in the scale test, so the refusal here comes from
  // the full table alone.
  rig.host.flags[4] = 0x20;
  rig.host.size_class[4] = 1;
  for (TaskSlot& slot : rig.world.tasks.slots) slot.kind = task_kind::kPlaceholder;
  EffectCx cx = rig.cx();
  EXPECT_EQ(shield::start(cx, 4, 0), (StartResult{false, 1024}));
  EXPECT_EQ(rig.sounds(), 0u);
  // A refused start must use up no serial.
  EXPECT_EQ(rig.world.tasks.serial, 0u);
}

TEST(Shield, AGoneOrFallenCharacterGetsNone) {
  struct Case {
    const char* name;
    bool present;
    std::uint32_t state;
    std::optional<std::uint32_t> partner;
    std::uint32_t partner_state;
    bool started;
  } kCases[] = {{"present, state 1", true, 1, {}, 0, true},    {"state 2", true, 2, {}, 0, false},
                {"gone", false, 0, {}, 0, false},             {"a standing partner", true, 0, 9, 1, true},
                {"a fallen partner", true, 0, 9, 2, false}};
  // State 2 refuses the shield, whether the character itself or its partner is in it. The partner
  // cases leave the character in state 0 and differ in the state of number 9, so they show that
  // the partner's state decides.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShieldRig rig;
    rig.host.present[4] = c.present;
    rig.host.state[4] = c.state;
    rig.host.partner = c.partner;
    rig.host.state[9] = c.partner_state;
    EffectCx cx = rig.cx();
    EXPECT_EQ(shield::create(cx, 4, 0, {}).started, c.started);
    EXPECT_EQ(rig.sounds(), c.started ? 1u : 0u);
  }
}

TEST(Shield, ItFacesTheSubjectFollowsItsCharacterAndPlaysOnce) {
  ShieldRig rig;
  rig.host.subject = point(100, 100, 0);
  EffectCx cx = rig.cx();
  const StartResult r = shield::create(cx, 4, 0, {ps2f::kOne, ps2f::kOne, ps2f::kOne, ps2f::kOne});
  // This reference points into the task slot, so it may be read only while the slot still holds
  // the shield.
  shield::Shield& s = *rig.at(r.slot);
  // Both positions relative to the subject: the character's from the subject's own.
  const ps2f::Vec4 rel = point(200, 300, 10);
  EXPECT_EQ(s.rotation, (ps2f::Vec4{0, 0, battle::heading(rel, {}), ps2f::kOne}));
  std::vector<bool> drawn;
  for (int f = 0; f < 8 && rig.world.tasks.slots[r.slot].kind == task_kind::kShield; ++f) {
    // Moves the character by one each frame, so a shield that kept its starting position would
    // fail the check below.
    rig.host.position[4].x = bits(300.0f + float(f));
    rig.frame();
    // Recorded before the break, so that the frame which drops the shield adds the final false.
    drawn.push_back(!rig.world.element_draws.empty());
    // Has to come before s is read again, because the shield may be gone once its slot has changed
    // kind.
    if (rig.world.tasks.slots[r.slot].kind != task_kind::kShield) break;
    // The offset is turned and added in coordinates relative to the subject, and the subject's
    // 100, 100 is added back afterwards. The same order is kept here because rounding depends on
    // it and the comparison is exact.
    const ps2f::Vec4 p = ps2f::Vec4::add(
        point(200.0f + float(f), 300, 10),
        ps2f::Mat4::apply(ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), s.rotation), s.offset));
    EXPECT_EQ(s.position, (ps2f::Vec4{ps2f::add(p.x, bits(100)), ps2f::add(p.y, bits(100)), p.z, ps2f::kOne}));
    ASSERT_EQ(rig.world.element_draws.size(), 1u);
    const auto& d = std::get<PosedDraw>(rig.world.element_draws[0]);
    EXPECT_EQ(d.layer, 20);
    EXPECT_EQ(d.matrix, ps2f::Mat4::from_srt_zyx(s.position, s.rotation, s.scale));
  }
  // Its four-frame clip reaches its last frame on the third step; dropped at the next pass.
  EXPECT_EQ(drawn, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(rig.world.tasks.slots[r.slot].kind, task_kind::kFree);
}

TEST(Shield, WithoutItsFileItNeverDrawsAndEndsWithItsCharacter) {
  test::MarkRig rig;  // the task fixture's "particle" has no shield clips
  rig.host.flags[4] = 0x40;
  rig.host.size_class[4] = 1;
  const std::vector<std::uint32_t> args{4, 0};
  const StartResult r = rig.world.start_shield(rig.host, args);
  ASSERT_TRUE(r.started);
  // The one request was made although the shield has nothing to draw.
  ASSERT_EQ(rig.world.requests.size(), 1u);
  // Far longer than the clip of the previous test lasts: with no clip to finish, the shield stays
  // in its slot.
  for (int f = 0; f < 30; ++f) rig.frame();
  EXPECT_TRUE(rig.world.element_draws.empty());
  EXPECT_EQ(rig.world.tasks.slots[r.slot].kind, task_kind::kShield);
  rig.host.state[4] = 2;
  // Two passes, since an ended shield is dropped at the pass after the one that ends it.
  rig.frame();
  rig.frame();
  EXPECT_EQ(rig.world.tasks.slots[r.slot].kind, task_kind::kFree);
}

TEST(Shield, TheBossCommandsThatStartAShieldReshapeIt) {
  const std::uint32_t three_and_a_half = bits(3.5f), seven_tenths = 0x3F333333u;
  struct Case {
    const char* name;
    bool set_a;
    std::uint32_t number;
    ps2f::Vec4 scale;
    std::uint32_t raise;
  } kCases[] = {
      {"set A's 9: seven tenths the size, raised by 80", true, 9,
       ps2f::Vec4::scale({three_and_a_half, three_and_a_half, three_and_a_half, ps2f::kOne}, seven_tenths), bits(120)},
      {"set B's 3: a quarter as wide, lowered by 100", false, 3,
       {ps2f::mul(three_and_a_half, bits(0.25f)), three_and_a_half, three_and_a_half, ps2f::kOne}, bits(-60)},
      {"set B's 15: as made", false, 15, {three_and_a_half, three_and_a_half, three_and_a_half, ps2f::kOne}, bits(40)},
  };
  // Each command begins with the 3.5 that bit 0x20 and class 1 give, and a raise of 40. Set A's 9
  // makes that 3.5 * 0.7 = 2.45 and 40 + 80 = 120; set B's 3 makes the width 0.875 and the raise
  // 40 - 100 = -60.
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    ShieldRig rig;
    rig.host.flags[4] = 0x20;
    rig.host.size_class[4] = 1;
    boss::BossCommand c;
    c.number = k.number;
    c.target = 4;
    EffectCx cx = rig.cx();
    if (k.set_a) {
      boss::boss_commands_a(rig.world, rig.world.elements, cx, c);
    } else {
      boss::boss_commands_b(rig.world, rig.world.elements, cx, 4, c);
    }
    const shield::Shield* s = nullptr;
    // The commands' results are not used here, so the table is searched for the first shield.
    for (std::size_t i = 0; i < rig.world.tasks.slots.size() && s == nullptr; ++i) s = rig.at(i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->scale, k.scale);
    EXPECT_EQ(s->offset, (ps2f::Vec4{0, bits(-25), k.raise, ps2f::kOne}));
  }
}

}  // namespace
}  // namespace tovel::effect
