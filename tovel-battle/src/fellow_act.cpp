// The member's act machine: the party AI's command turned into attacks and skills, the
// moves between acts as clips end, falling, getting up and revival, the clip of the act
// and its speed, and the fades of vanishing and appearing.
#include <algorithm>

#include "fellow_detail.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/skill.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::fellow {
namespace {

constexpr std::int16_t kSkillCommand = 180;
// Floats are held as raw bit patterns, so arithmetic and comparison go through ps2f; a plain
// operator would work on the bits as integers.
constexpr std::uint32_t kHalf = 0x3F000000u, k256 = 0x43800000u, kRunClip = 0x3FB00000u;  // 0.5, 256.0, 1.375
// 20.0, 30.0, 50.0 and 78.0.
constexpr std::uint32_t k20 = 0x41A00000u, k30 = 0x41F00000u, k50 = 0x42480000u, k78 = 0x429C0000u;

// n is a plain integer, d a float's bits: ratio(39, k78) is 0.5.
std::uint32_t ratio(std::int32_t n, std::uint32_t d) { return ps2f::div(ps2f::from_i32(n), d); }

bool valid_target(const Scene& scene, const FollowAi& f) {
  return f.target && scene.contains(*f.target) && scene.at(*f.target).state == 0;
}

// Step 1: a foe-side target of a plain attack keeps its marker while the member may hit it.
void target_markers(FellowCx& cx, Slot slot) {
  const Chara& c = cx.scene.at(slot);
  const FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  if (c.skill != 1 || !f.target || !cx.scene.contains(*f.target)) return;
  const std::uint32_t sides = cx.scene.at(*f.target).flags();
  // With both timers running the target must pass both masks. They differ in bits 5 to 7: a target
  // with just bit 5 passes the cond_b_timer mask but not the cond_c_timer one.
  const bool second = c.cond_b_timer != 0, third = c.cond_c_timer != 0;
  if ((!second && !third && (sides & kFoeSides) == 0) || (third && (sides & 0x700000Fu) == 0) ||
      (second && (sides & 0x70000EFu) == 0)) {
    stage_stop(cx, slot);
  }
}

// The start of an attack or a skill: the member stops, faces its target and acts.
void begin(FellowCx& cx, Slot slot, std::int16_t act) {
  Chara& c = cx.scene.at(slot);
  // Bit 0 asks for the act and bit 1 marks it under way, so the swap keeps commands from starting
  // it again next frame. Other bits stay: 9 becomes 10, and commands can still read bit 3
  // afterwards.
  c.skill_mode = static_cast<std::uint16_t>((c.skill_mode & ~1u) | 2u);
  set_act(cx.scene, cx.party_ai, slot, act);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  f.attack_count = 0;
  // With moving 0 and stopped 1, clip_ended later sends the finished act to kIdle, not kRun.
  f.moving = 0;
  f.stopped = 1;
  face_target(cx, slot);
}

void note_value(FellowCx& cx, Slot slot, std::uint8_t kind, std::int32_t value) {
  MemberNote n = own_note(kind, slot);
  n.value = value;
  cx.notes.push_back(n);
}

// Skill 180's act by the first category bit of its row.
std::optional<std::int16_t> skill_act(const Tables& tables) {
  const SkillRow* row = tables.skill(kSkillCommand);
  if (row == nullptr) return std::nullopt;
  // The lowest set bit wins: 0x100 gives act 17, 0x400 gives 19, 0x1000 gives 21. With none of the
  // five set there is no act.
  for (std::int16_t i = 0; i < 5; ++i) {
    if ((row->flags & (0x100u << i)) != 0) return static_cast<std::int16_t>(kFirstSkill + i);
  }
  return std::nullopt;
}

// Step 2.
void commands(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  if ((c.skill_mode & 1u) != 0 && c.skill != kSkillCommand) {
    // An attack starts just from acts 0 to 6; a fallen member (10) or one already attacking (15)
    // has the order called off instead.
    if (!valid_target(cx.scene, f) || f.follow_state > kWalk) {
      stage_stop(cx, slot);
      c.motion_arg = 0;
      return;
    }
    begin(cx, slot, kAttack);
    // motion_arg is the attack's phase: 1 the first swing, 2 a repeated swing, 3 waiting between
    // swings, 4 ready for the next, 0 none.
    c.motion_arg = 1;
    note_value(cx, slot, kActStart, 1);
    report_hit(cx, slot, 1);
    return;
  }
  if ((c.skill_mode & 1u) != 0) {
    const std::optional<std::int16_t> act = skill_act(cx.tables);
    if (!act) return;
    // -1 matches no act, so clip_and_speed sets the clip even when the same act follows itself.
    c.motion_sub = -1;
    begin(cx, slot, *act);
    note_value(cx, slot, kSkillFlags, (c.skill_mode & 8u) != 0 ? 1 : 0);
    // back() is the kSkillFlags note just pushed, so no other note may come in between.
    cx.notes.back().code = c.skill;
    note_value(cx, slot, kActStart, c.skill);
    note_value(cx, slot, kSkillStart, c.skill);
    const std::int32_t kind = skill_target_kind(cx.tables.skills, kSkillCommand);
    if (c.cond_b_timer == 0 && c.cond_c_timer == 0 && (kind == 0 || kind == 1)) report_hit(cx, slot, kSkillCommand);
    return;
  }
  if ((c.skill_mode & 2u) != 0) {
    if (c.skill != 1 || c.cond_a_timer != 0 || c.cond_d_timer != 0) return;
    const std::int16_t a = f.follow_state;
    switch (c.motion_arg) {
      case 1:
      case 2:
        if (a == kAttack) {
          // clip_ended is tested first because target_in_reach has a side effect: on failure it
          // stops the order and zeroes motion_arg, which would break off a swing still playing.
          if (c.clip_ended != 0 && target_in_reach(cx, slot)) {
            set_act(cx.scene, cx.party_ai, slot, kAttackFollow);
            c.motion_sub = -1;
            c.motion_arg = 3;
            FollowAi::entry(cx.party_ai, slot).attack_count = 0;
          }
        } else if (a <= kWalk) {
          c.motion_arg = 3;
        }
        break;
      case 3:
        if (a < kRun && f.attack_count >= f.attack_wait) c.motion_arg = 4;
        break;
      case 4:
        if (a <= kWalk && target_in_reach(cx, slot)) {
          set_act(cx.scene, cx.party_ai, slot, kAttack);
          FollowAi& now = FollowAi::entry(cx.party_ai, slot);
          now.attack_count = 0;
          c.motion_arg = 2;
          face_target(cx, slot);
          now.moving = 0;
          report_hit(cx, slot, 1);
        }
        break;
      default:
        break;
    }
    return;
  }
  if (c.skill_mode == 0) {
    if (c.skill == 1) {
      c.skill = 0;
      c.motion_flags &= ~kActStartBits;
    }
    c.motion_arg = 0;
  }
}

// Step 3: a member left standing long enough fidgets and may say something.
void idle(FellowCx& cx, Slot slot) {
  const Chara& c = cx.scene.at(slot);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  if (c.event_mark != 0 || c.cond_a_timer != 0 || c.cond_d_timer != 0 || c.state != 0 || f.follow_state > kIdleLook ||
      cx.switches[0] == 1) {
    f.idle_frames = 0;
    return;
  }
  ++f.idle_frames;
  if (f.idle_frames <= 450) return;
  // The count restarts at a signed remainder, -59 to 59, as a draw with its top bit set turns
  // negative. The next fidget thus comes 392 to 510 frames on, where a count from 0 takes 451.
  f.idle_frames = static_cast<std::int16_t>(static_cast<std::int32_t>(cx.rand.next_u32()) % 60);
  // This relies on the order of the act numbers: clip_ended adds 1 to a finished fidget, so a
  // member left alone goes through 0, 1, 2, 3, 4 and back to 0.
  if (f.follow_state == kIdle) f.follow_state = kIdleTurn;
  else if (f.follow_state == kStand) f.follow_state = kIdleLook;
  if (member_ai(cx.party_ai, slot) == nullptr || cx.switches[1] == 0 || cx.switches[0] == 1 || f.lit != 0) return;
  const std::int16_t id = member_id(cx.party_ai, slot);
  cx.party_ai.cancel(message_kind(21), id, id);
  // 0, 11 or 22.
  const auto delay = static_cast<std::uint16_t>(((cx.rand.next_u32() >> 3) % 3) * 11);
  (void)cx.party_ai.post(message_kind(21), id, id, 0, delay, -1, slot);
}

// Step 4.
void clip_ended(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  if (c.clip_ended == 0) return;
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  const std::int16_t a = f.follow_state;
  if (a == kIdleTurn || a == kIdleLook) {
    f.follow_state = static_cast<std::int16_t>(a + 1);
  } else if (a == kVanish) {
    f.follow_state = kGone;
    c.motion_flags = (c.motion_flags | kActStarting) & ~kActFresh;
    f.moving = 0;
    f.act_clock = 0;
  } else if (a == kAppear) {
    f.follow_state = kStand;
    f.mode = 2;
    c.motion_flags &= ~kActStarting;
    f.act_clock = 0;
    const MemberAi* ai = member_ai(cx.party_ai, slot);
    // A member on its way out, with leaving[0] set, appears without rejoining the scene's lists.
    if (ai == nullptr || ai->leaving[0] == 0) cx.scene.enlist(slot);
    if (c.state == 0) {
      HitVolume v = f.volume;
      cx.motion.set_volume(slot, v, true);
      FollowAi::entry(cx.party_ai, slot).volume = v;
    }
  } else if (a >= kAttack && a <= kLastSkill) {
    // The stopped test comes second and so wins if both flags are set; with neither set the act is
    // kept.
    if (f.moving != 0) f.follow_state = kRun;
    if (f.stopped != 0) f.follow_state = kIdle;
    c.motion_flags &= ~(1u | kActStartBits);
    if (a >= kFirstSkill) c.down_aux = 0;
    f.random_wait = 70 + static_cast<std::int32_t>((cx.rand.next_u32() >> 3) & 31u);
    f.attack_count = 0;
  } else if (a == kStandBack || a == kWalk || a == 7 || a == 8 || a == kGone || a >= 22) {
    // kRun (5) and kDown (10) are not among these acts, so the end of their clips leaves the act
    // as it is.
    f.follow_state = kIdle;
    c.motion_flags &= ~1u;
  }
}

// Steps 5 and 6: the fall's fade, getting up, and revival.
void down_and_up(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  const std::int16_t a = f.follow_state;
  auto counter = static_cast<std::int32_t>(c.down_clock);
  if (c.state == 5) {
    ++counter;
    c.down_clock = static_cast<std::uint32_t>(counter);
    // The level is held at 0 before count 18 and is 0.5 at count 39; at 78 the member returns to
    // state 0 at full level.
    if (counter > 77) {
      c.motion_flags &= ~kActStarting;
      c.down_clock = 0;
      c.state = 0;
      f.lit = 0;
      cx.notes.push_back(own_note(kHidden, slot));
      c.down_level = ps2f::kOne;
    } else {
      c.down_level = counter < 18 ? 0u : ratio(counter, k78);
    }
    return;
  }
  if (a == kIdle || a == kStand || a == kRun || a == kWalk) return;
  if ((c.state == 3 || c.state == 4) && a == kDown) {
    // The body fades over 50 calls, from 50/50 at count 0 to 1/50 at count 49; the next call puts
    // the member in state 4, standing and at level 0.
    if (counter <= 49) {
      c.down_level = ratio(50 - counter, k50);
      c.down_clock = static_cast<std::uint32_t>(counter + 1);
      return;
    }
    c.clip_ended = 0;
    c.motion_sub = -1;
    c.motion_flags = (c.motion_flags & ~kActStartBits) | kActStarting;
    c.state = 4;
    c.down_clock = 0;
    f.follow_state = kStand;
    f.moving = 0;
    if (cx.party.all_down(cx.scene)) c.motion_flags &= ~kActing;
    c.down_level = 0;
  } else if (c.state == 4 && a == kDown) {
    // Only a member still down gets up by the count.
    if (f.moving != 0) {
      c.down_level = kHalf;
      return;
    }
    if (counter < 30) {
      c.down_level = ps2f::mul(kHalf, ratio(counter, k30));
      c.down_clock = static_cast<std::uint32_t>(counter + 1);
      return;
    }
    c.motion_flags &= ~kActStarting;
    c.down_clock = 0;
    f.lit = 1;
    cx.notes.push_back(own_note(kHidden, slot));
    c.down_level = kHalf;
  }
}

// Step 7.
void moving_acts(FellowCx& cx, Slot slot) {
  const Chara& c = cx.scene.at(slot);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  if (f.moving == 0) {
    f.stopped = 1;
    if (f.follow_state == kRun || f.follow_state == kWalk) {
      const bool idle = cx.switches[1] != 0 && first_flag(cx.party_ai, slot) && c.state != 4;
      f.follow_state = idle ? kIdle : kStand;
    }
    return;
  }
  if (f.stopped != 0) {
    f.stopped = 0;
    // Acts below 5 turn to walking at once, while an attack or a skill (15 to 21) plays on. The
    // running test below can make it kRun in the same call.
    if (f.follow_state < kRun) f.follow_state = kWalk;
  }
  if (f.follow_state == kWalk && f.running != 0) f.follow_state = kRun;
  else if (f.follow_state == kRun && f.running == 0) f.follow_state = kWalk;
}

// Step 8.
void clip_and_speed(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  const FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  const std::int16_t a = f.follow_state;
  // motion_sub holds the act of the previous call, or -1 to force the clip to be set.
  if (a != c.motion_sub) {
    const std::string_view name = cx.data.clip(f.member_kind, a);
    cx.motion.set_member_object(slot, false, std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
  }
  std::uint32_t speed = 256;
  // With scale and speed both 1.0 a walk plays at 256 and a run at 352.
  if (a == kRun) speed = float_to_uint(ps2f::mul(ps2f::mul(k256, ps2f::mul(kRunClip, f.scales[1])), c.speed));
  else if (a == kWalk) speed = float_to_uint(ps2f::mul(ps2f::mul(k256, f.scales[1]), c.speed));
  c.clip_ended = cx.motion.advance_member_pose(slot, false, speed);
}

// Step 9.
void fades(FellowCx& cx, Slot slot) {
  Chara& c = cx.scene.at(slot);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  const std::int32_t n = f.act_clock;
  const auto halved = [&](std::uint32_t v) { return f.moving != 0 ? ps2f::mul(v, kHalf) : v; };
  if (f.follow_state == kVanish) {
    if (n == 1) {
      cx.notes.push_back(own_note(kFadeStart, slot));
      cx.motion.update_volume(slot, f.volume);
    }
    if (n < 22) {
      c.down_level = 0;
    } else if (n <= 140) {
      const std::uint32_t v = ratio(41 - n, k20);
      c.down_level = ps2f::lt(v, 0) ? 0u : v;
      // This makes the clip_ended step turn kVanish into kGone on the next call.
      c.clip_ended = 1;
    } else {
      c.down_level = halved(ps2f::kOne);
    }
  } else if (f.follow_state == kAppear) {
    const bool quick = cx.action_byte != 0;
    const std::int32_t w = quick ? 20 : 50;
    if (!quick && n == 30) cx.notes.push_back(own_note(kFadeStart, slot));
    if (quick && n == 0) cx.notes.push_back(own_note(kAppearStart, slot));
    if (n <= w) {
      c.down_level = 0;
    } else if (n <= w + 20) {
      // The level rises over 20 frames after the wait: at w + 10 it is 0.5, or 0.25 while moving.
      c.down_level = halved(std::min(ratio(n - w, k20), ps2f::kOne, [](auto x, auto y) { return ps2f::lt(x, y); }));
    } else {
      c.clip_ended = 1;
      c.down_level = halved(ps2f::kOne);
    }
  }
}

}  // namespace

// Clearing clip_ended keeps the old clip's end from finishing the new act in the same frame, since
// act runs commands before the clip_ended step. motion_sub is not touched, so a caller replaying
// the same act must set it to -1 itself.
void set_act(Scene& scene, PartyAi& party_ai, Slot slot, std::int16_t act) {
  Chara& c = scene.at(slot);
  FollowAi::entry(party_ai, slot).follow_state = act;
  c.clip_ended = 0;
  c.motion_flags |= kActStartBits;
}

FollowAi follow_copy_or_default(const PartyAi& party_ai, Slot slot) {
  const auto it = party_ai.follow_ais.find(slot);
  return it == party_ai.follow_ais.end() ? FollowAi{} : it->second;
}

// The order matters. commands must see a finished swing while the act is still kAttack, which
// clip_ended would already have changed. The clip is chosen after the steps that change the act,
// and fades follows because clip_and_speed would overwrite the clip_ended it sets. motion_sub is
// stored last, so the next call can tell a change of act.
void act(FellowCx& cx, Slot slot) {
  target_markers(cx, slot);
  commands(cx, slot);
  idle(cx, slot);
  clip_ended(cx, slot);
  down_and_up(cx, slot);
  moving_acts(cx, slot);
  clip_and_speed(cx, slot);
  fades(cx, slot);
  // 10. Bookkeeping.
  Chara& c = cx.scene.at(slot);
  FollowAi& f = FollowAi::entry(cx.party_ai, slot);
  c.motion_sub = f.follow_state;
  if (f.clock_pause > 0) --f.clock_pause;
  // The call that brings clock_pause to 0 also advances the clock: a pause of 3 holds act_clock
  // for two calls.
  if (f.clock_pause == 0) ++f.act_clock;
  if (f.random_wait > 0) --f.random_wait;
}

}  // namespace tovel::battle::fellow
