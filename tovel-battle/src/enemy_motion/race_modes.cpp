// The races whose states change most with their mode: race 1's coarse aim, race d's modes
// and first-row rush, race e's approaches, race l's breathing modes, race u's turning roam
// and hover, race w's bob and race g's weaving.
#include "race_steps.h"
#include "tovel/battle/enemy_motion/race_motion.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/libm.h"

namespace tovel::battle::enemy_motion::races::parts {
namespace {
// The coarse aim of races 1 and u: the float's low bits dropped, so that small changes of
// the target's direction leave the course alone.
void coarse_aim(EnemyState& s, int kept_bits) {
  // Keeping 10 bits clears the lower 22 and leaves the sign, the exponent and one fraction bit, so
  // 1.7 becomes 1.5. The cut is toward zero. kept_bits must be 1 to 32, as a shift by 32 is
  // undefined.
  s.aim_heading &= ~((1u << (32 - kept_bits)) - 1u);
}

// A hover's bob: a phase stepped in 16-bit units and a height about its middle.
void bob(EnemyState& s, std::int32_t units) { s.bob_phase = angle_to_radians(radians_to_angle(s.bob_phase) + units); }
// State 8 sinks the hover to the ground and the other states but 6 swing it about the middle. In
// state 6 the height is left as it was while the phase runs on at about half the pace, and that
// only in the early ai phases.
void hover_bob(EnemyState& s, float landing, float middle, float swing, std::uint16_t quiet_phase_below) {
  if (s.state == 8) {
    detail::ease_value(s.hover, 0, bits(landing));
  } else if (s.state != 6) {
    bob(s, 584);
    s.hover = ps2f::add(bits(middle), ps2f::mul(bits(swing), libm::sinf(s.bob_phase)));
  } else if (s.ai_phase < quiet_phase_below) {
    bob(s, 291);
  }
}

}  // namespace

// Race 1: a coarse aim while walking in its modes, and a body that turns back to its
// course.
void race_one(Routines& r) {
  EnemyState& s = r.s();
  const std::int16_t mode = s.action_kind_copy;
  // Done before the switch so that this frame's steering reads the trimmed aim. The clip tested is
  // the one the foe came in with, since the state below may choose another.
  if (s.clip_no == 7 && mode != 0) coarse_aim(s, 10);
  switch (s.state) {
    case 0: r.stand(); break;
    case 1:
      walk_clip(s);
      r.coin_roam(mode >= 3 && mode <= 5 ? 0.5f : 0.8f, 2, 0);
      break;
    case 2: r.approach(kHalfPi, 0.05f, 0.5f); break;
    case 3: r.close_in(0.03f, 0.02f, 1.5f); break;
    case 4:
      walk_clip(s);
      r.steer_to(s.home_heading, s.home_heading, 0.06f, 0.6f, 0.1f, 1.0f);
      break;
    case 5: brake(s, bits(0.3f)); break;
    case 6: r.attack(0.08f); break;
    case 7: r.flinching(); break;
    case 8: r.down(); break;
    default: break;
  }
  // Judged after the switch, because the clip the state has just chosen decides both the clip's
  // speed mode and whether the body is aligned.
  EnemyState& e = r.s();
  if (e.clip_no == 7) {
    e.clip_speed_mode = 1;
    align_facing(e);
  } else {
    // For a row whose pace is not exactly 1, clip_speed reads these values: 1 scales the clip by
    // speed over top speed, and 2 by the distance the AI reports, from 768 at 0 through 512 at 200
    // to 256 at 400 and beyond.
    e.clip_speed_mode = (e.clip_no == 2 || e.clip_no == 3) && (mode == 2 || mode == 3) ? 2 : 0;
  }
}

// Race d: its own states in modes 2 and 4, the first row's rush otherwise.
void race_d(Routines& r, std::int32_t row) {
  EnemyState& s = r.s();
  standard_clips(s, r.rand());
  const std::int16_t mode = s.action_kind_copy;
  if (mode == 2 || mode == 4) {
    switch (s.state) {
      case 0: brake(s, bits(0.3f)); break;
      case 1: r.coin_roam(0.8f, 1, 2); break;
      case 2:
        jitter_aim(s, r.rand(), kHalfPi);
        r.steer_to(s.aim_heading, s.aim_heading, 0.004f, 0.6f, 0.2f, 1.0f);
        break;
      // State 6 lands here too in these modes, so the rush further down belongs to the other modes
      // alone.
      default: r.pursuit(0.125f); break;
    }
  } else if (s.state == 6) {
    if (engaged(s)) {
      // The rush needs a gap strictly over 200 and ends after attack frame 47. Once either fails
      // the same easing brings the speed down to 0, so the rush fades out instead of stopping
      // dead.
      const bool rush = row == 89 && s.attack_frames <= 47 && ps2f::lt(bits(200.0f), s.gap);
      ease(s, rush ? bits(30.0f) : 0, bits(0.3f));
      turn_to(s, s.aim_heading, bits(0.08f));
    }
  } else {
    settle(r.cx, r.slot, ps2f::kOne, r.roam_bound);
  }
  EnemyState& e = r.s();
  e.clip_speed_mode = e.clip_no == 7 ? 1 : e.clip_no == 0 && mode == 0 ? 2 : 0;
}

// Race e: approaches by mode and a lunge in mode 0.
void race_e(Routines& r) {
  EnemyState& s = r.s();
  const std::int16_t mode = s.action_kind_copy;
  switch (s.state) {
    case 0: r.stand(); break;
    case 1:
      // A mode outside 0 to 3 matches no branch here or in state 2, so nothing in those states
      // steers the foe.
      if (mode == 2) r.coin_roam(0.5f, 2, 1);
      else if (mode == 0 || mode == 1 || mode == 3) roam(r.cx, r.slot, r.roam_bound);
      break;
    case 2:
      walk_clip(s);
      jitter_aim(s, r.rand(), kHalfPi);
      if (mode == 2 || mode == 3) r.steer_to(s.aim_heading, s.aim_heading, 0.005f, 0.5f, 0.03f, 0.5f);
      else if (mode == 0) r.steer_to(s.aim_heading, s.aim_heading, 0.05f, 0.5f, 0.03f, 1.0f);
      else if (mode == 1) r.steer_to(s.aim_heading, s.aim_heading, 0.02f, 0.5f, 0.03f, 1.0f);
      break;
    case 3: r.close_in(0.03f, 0.02f, 1.5f); break;
    case 4: r.go_home(0.6f, 0.06f, 0.01f); break;
    case 5: brake(s, bits(0.2f)); break;
    case 6:
      // Counted before the engaged test, so the attack's frames run on even while the foe has
      // nothing to engage.
      r.count_attack();
      if (!engaged(s)) break;
      if (mode == 0) lunge(s);
      else r.hold_and_aim(0.08f);
      break;
    case 7: r.flinching(); break;
    case 8: r.down(); break;
    default: break;
  }
  standard_tail(r.s());
}

// Race l: its breathing modes 2 and 4, still in mode 3, plain otherwise.
void race_l(Routines& r) {
  EnemyState& s = r.s();
  standard_clips(s, r.rand());
  const std::int16_t mode = s.action_kind_copy;
  // Leaves before the state switch: no state steers or brakes the foe in this mode, though its
  // clips and the common tail still run.
  if (mode == 3) {
    standard_tail(s);
    return;
  }
  const bool breathing = mode == 2 || mode == 4;
  switch (s.state) {
    case 0:
    case 5: brake(s, bits(0.3f)); break;
    case 1:
      if (breathing) move_about(r.cx, r.slot, 1, bits(0.3f), r.roam_bound);
      else roam(r.cx, r.slot, r.roam_bound);
      break;
    case 2:
      if (breathing) {
        jitter_aim(s, r.rand(), kQuarterPi);
        r.steer_to(s.aim_heading, s.aim_heading, 0.01f, 0.5f, 0.06f, 1.0f);
      } else {
        jitter_aim(s, r.rand(), kHalfPi);
        r.steer_to(s.aim_heading, s.aim_heading, 0.02f, 0.5f, 0.03f, 1.0f);
        // Follows the steering, so the body turns toward the course set this frame and not the one
        // before.
        turn_angle(r.s().heading, r.s().course, bits(0.05f));
      }
      break;
    case 3:
      if (engaged(s)) r.steer_to(s.aim_heading, s.aim_heading, 0.03f, 1.0f, 0.02f, breathing ? 1.5f : 1.0f);
      break;
    case 4:
      if (breathing) {
        ease(s, of_top(s, 0.5f), bits(0.06f));
        turn_to(s, s.home_heading, bits(0.01f));
      } else {
        r.steer_to(s.home_heading, s.home_heading, 0.03f, 0.6f, 0.3f, 1.0f);
      }
      break;
    case 6:
      if (breathing) {
        ease(s, 0, bits(0.3f));
        turn_to(s, s.aim_heading, bits(0.08f));
      } else {
        r.hold_and_aim(0.08f);
      }
      break;
    case 7: ease(s, 0, bits(0.5f)); break;
    default: break;
  }
  standard_tail(r.s());
}

// Race u: a coarse aim that wavers, a roam that first turns off its line, and its first
// row's hover.
void race_u(Routines& r, std::int32_t row) {
  EnemyState& s = r.s();
  standard_clips(s, r.rand());
  // The draw of 0 to 3 keeps 14 down to 11 bits, which is five down to two fraction bits: an aim
  // of 1.7 becomes 1.6875 at 14 and 1.5 at 11. The draw is made in every state, so moving it into
  // a case would shift the random numbers that follow.
  coarse_aim(s, 14 - static_cast<int>(r.rand().next_u32() & 3u));
  const std::int16_t mode = s.action_kind_copy;
  switch (s.state) {
    case 1:
      if (mode <= 2) {
        roam(r.cx, r.slot, r.roam_bound);
        break;
      }
      // Flipped on the state's first frame alone, so that the roam keeps to one of the two ways
      // below instead of choosing anew each frame.
      if (first(s)) coin_flips(s, r.rand());
      if (r.s().coin_a != 0) {
        move_about(r.cx, r.slot, 1, bits(0.8f), r.roam_bound);
        break;
      }
      if (first(r.s())) {
        // A trial step tells which way the roam would turn; the foe then sets off that way
        // at once.
        EnemyState& e = r.s();
        // These three are put back after the trial; whatever else move_about changes stays
        // changed.
        const std::uint32_t course = e.course, facing = e.heading, speed = e.speed;
        move_about(r.cx, r.slot, 2, bits(0.8f), r.roam_bound);
        EnemyState& t = r.s();
        const bool grew = ps2f::lt(ps2f::abs(course), ps2f::abs(t.course));
        t.course = course, t.heading = facing, t.speed = speed;
        // The draw's sign is dropped, so it gives the size of the turn and `grew` gives the
        // direction. A draw of -0.5 makes 0.5 x 2.356 = 1.178 radians.
        const std::uint32_t turn = ps2f::abs(ps2f::mul(signed_draw(r.rand()), bits(3 * 0.78539819f)));
        t.course = normalize_angle(grew ? ps2f::add(t.course, turn) : ps2f::sub(t.course, turn));
      }
      // Runs on the first frame as well, after the trial, so the foe already moves along its new
      // course in that frame.
      move_about(r.cx, r.slot, 2, bits(0.8f), r.roam_bound);
      break;
    case 2: {
      jitter_aim(s, r.rand(), kHalfPi);
      // These values serve the modes that neither branch below names.
      float a = 0.005f, g = 0.6f;
      if (mode == 0 || mode == 1) a = 0.05f, g = 1.0f;
      else if (mode == 2 || mode == 3) a = 0.02f, g = 0.8f;
      r.steer_to(s.aim_heading, s.aim_heading, a, 0.5f, 0.03f, g);
      turn_angle(r.s().heading, r.s().course, bits(0.05f));
      break;
    }
    case 6:
      if (!engaged(s)) break;
      if (row == 245) {
        // Course and body snap to the aim at once, with no turning in. The aim has already lost
        // its low bits above, so the rush may start slightly off the exact direction.
        if (first(s)) s.course = s.heading = s.aim_heading;
        // The roam bound is an integer and the gap a float held as bits, so the bound is converted
        // before the two are compared.
        const bool rush = s.attack_frames < 32 && ps2f::lt(ps2f::from_i32(r.roam_bound), s.gap);
        ease(s, rush ? of_top(s, 1.5f) : 0, bits(0.3f));
      } else {
        ease(s, 0, bits(0.3f));
      }
      turn_to(s, s.aim_heading, bits(0.08f));
      break;
    default: settle(r.cx, r.slot, ps2f::kOne, r.roam_bound); break;
  }
  // The hover swings between 80 - 30 = 50 and 80 + 30 = 110. During an attack the phase moves on
  // in ai phases 0 and 1.
  if (row == 245) hover_bob(r.s(), 0.08f, 80, 30, 2);
  standard_tail(r.s());
}

// Race w: a wide approach, a held halt, a charge in its lower modes, and a hover's bob.
void race_w(Routines& r) {
  EnemyState& s = r.s();
  const std::int16_t mode = s.action_kind_copy;
  switch (s.state) {
    case 0: r.stand(); break;
    case 1: r.roaming(); break;
    case 2:
      walk_clip(s);
      jitter_aim(s, r.rand(), kPi);
      r.steer_to(s.aim_heading, s.aim_heading, 0.004f, 0.5f, 0.06f, 1.0f);
      break;
    case 3:
      if (first(s)) {
        s.clip_no = 7;
        s.timer = 1;
      }
      if (engaged(s)) r.steer_to(s.aim_heading, s.aim_heading, 0.02f, 1.0f, 0.02f, 1.0f);
      break;
    case 4:
      walk_clip(s);
      r.steer_to(s.home_heading, s.home_heading, 0.06f, 0.8f, 0.1f, 1.0f);
      break;
    case 5:
      if (engaged(s)) r.steer_to(s.aim_heading, s.aim_heading, 0.08f, 0.0f, 0.3f, 1.0f);
      else ease(s, 0, bits(0.3f));
      break;
    case 6:
      r.count_attack();
      if (!engaged(s)) break;
      // The charge is for modes up to 1 and their ai phase 0; from the next phase on these modes
      // hold and aim like the others.
      if (mode > 1 || s.ai_phase != 0) r.hold_and_aim(0.08f);
      else r.steer_to(s.aim_heading, s.aim_heading, 0.08f, 1.2f, 0.2f, 1.0f);
      break;
    case 7: r.play_out_clip_eight(); break;
    case 8: r.down(); break;
    default: break;
  }
  // The swing runs from 100 - 60 = 40 to 100 + 60 = 160. Other modes leave the hover untouched
  // here.
  if (mode == 0 || mode == 1) hover_bob(r.s(), 0.1f, 100, 60, 1);
  standard_tail(r.s());
}

namespace {

std::uint32_t percent_of(std::uint16_t p) { return ps2f::div(ps2f::from_i32(p), bits(100.0f)); }
// Floats are carried as their bits, and plain integer comparison would order negative ones
// wrongly, hence ps2f::lt.
std::uint32_t min_of(std::uint32_t a, std::uint32_t b) { return ps2f::lt(b, a) ? b : a; }

// Race g in its weaving mode: every state but the direct ones weaves about the line away
// from its target, pushed on or held back by its weave's percentages.
void race_g_weaving(Routines& r) {
  EnemyState& s = r.s();
  const Chara& body = r.cx.scene->at(r.slot);
  const bool three_or_four = s.weave.kind_word == 3 || s.weave.kind_word == 4;
  switch (s.state) {
    case 1: {
      if (body.event_mark == 0) {
        weave(r.cx, r.slot, percent_of(s.weave.first_percent));
        break;
      }
      const std::uint32_t second = percent_of(s.weave.second_percent);
      std::uint32_t push = 0;
      if (!three_or_four) {
        // Capped at 2.5 before 2.5 is taken off, so this push is at most 0 and can only hold the
        // foe back: 200 percent gives -0.5, and 250 or more gives 0.
        push = ps2f::sub(min_of(second, bits(2.5f)), bits(2.5f));
      } else {
        const std::uint32_t q = ps2f::div(s.gap, bits(500.0f));
        // The divisor is kept as an integer and read as a float's bits.
        const auto n = static_cast<std::uint32_t>(s.weave.divisor);
        // With n as 1.0, a gap of 250 makes q 0.5 and p 2.5 + 0.25 / 30 = 2.508; a gap of 1000
        // makes q 2 and p 2.5 - 2 / 30 = 2.433. At 300 percent the pushes are then about 0.49 and
        // 0.57. Note that n divides inside 500 and multiplies from 500 outward.
        const std::uint32_t p = ps2f::lt(q, ps2f::kOne)
                                    ? ps2f::add(bits(2.5f), ps2f::div(ps2f::div(ps2f::mul(q, q), bits(30.0f)), n))
                                    : ps2f::sub(bits(2.5f), ps2f::mul(ps2f::div(q, bits(30.0f)), n));
        // A gap of 100 gives 0.8; from a gap of 150 outward the floor of 0.7 holds. The random
        // part is added after the floor, so the approach can still fall below it.
        std::uint32_t near = ps2f::sub(ps2f::kOne, q);
        if (ps2f::lt(near, bits(0.7f))) near = bits(0.7f);
        s.approach = ps2f::add(near, ps2f::mul(signed_draw(r.rand()), bits(0.1f)));
        push = ps2f::sub(second, p);
      }
      weave(r.cx, r.slot, push);
      break;
    }
    case 2:
      jitter_aim(s, r.rand(), kHalfPi);
      r.steer_to(s.aim_heading, s.aim_heading, 0.05f, 0.5f, 0.02f, 1.0f);
      break;
    case 3:
      if (engaged(s)) r.steer_to(s.aim_heading, s.aim_heading, 0.0625f, 1.0f, 0.03f, 1.0f);
      break;
    case 4:
      steer(s, s.home_heading, bits(0.05f), s.course, bits(0.2f), s.weave.speed_target, s.weave.speed_rate,
            ps2f::kOne);
      break;
    case 6:
      // Again at most 0: 120 percent gives -0.4, and 160 or more gives 0.
      weave(r.cx, r.slot, ps2f::sub(min_of(percent_of(s.weave.first_percent), bits(1.6f)), bits(1.6f)));
      break;
    case 7: {
      // Tested ahead of the weave's kind, so a running timer, or an event mark while the frame is
      // hurried, brakes the foe whichever weave it has.
      const bool held = body.cond_a_timer > 0 || body.cond_d_timer > 0 || (body.event_mark != 0 && r.cx.hurry);
      if (held || s.weave.kind_word == 1) {
        ease(s, 0, bits(0.5f));
      } else if (three_or_four) {
        s.approach = bits(0.8f);
        // The cap lies above what is taken off, so this push can go either way: 100 percent gives
        // -0.5, and 300 or more gives 1.5.
        weave(r.cx, r.slot,
              ps2f::sub(min_of(percent_of(s.weave.second_percent), bits(3.0f)), bits(1.5f)));
        if (first(r.s())) r.s().weave.latch = 1;
      } else {
        weave(r.cx, r.slot, bits(-0.8f));
      }
      break;
    }
    case 8: ease(s, 0, bits(0.5f)); break;
    case 0:
    case 5:
      if (engaged(s)) {
        // States 0 and 5 differ in the rate of braking alone, 0.2 against 0.05, so state 5 comes
        // to rest more slowly.
        steer(s, s.aim_heading, bits(0.125f), s.aim_heading, bits(0.125f), 0, bits(s.state == 0 ? 0.2f : 0.05f),
              ps2f::kOne);
      } else {
        ease(s, 0, bits(0.3f));
      }
      break;
    default: break;
  }
  EnemyState& e = r.s();
  e.clip_speed_mode = e.clip_no == 7 ? 1 : e.state == 6 ? 2 : 0;
}

// Race g out of its weaving mode: a coarse aim and plain states, or in modes 5 and 6 its
// slow ones.
void race_g_direct(Routines& r) {
  EnemyState& s = r.s();
  const std::int16_t mode = s.action_kind_copy;
  const bool slow = mode == 5 || mode == 6;
  // This half ends with its own tail and returns. The slow modes below keep the aim's full
  // precision.
  if (!slow) {
    coarse_aim(s, 11);
    switch (s.state) {
      case 0:
        if (engaged(s)) turn_to(s, s.aim_heading, bits(0.125f));
        else ease(s, 0, bits(0.3f));
        break;
      case 1: roam(r.cx, r.slot, r.roam_bound); break;
      case 2:
        jitter_aim(s, r.rand(), kHalfPi);
        r.steer_to(s.aim_heading, s.aim_heading, 0.05f, 0.5f, 0.02f, 1.0f);
        break;
      case 3:
        if (engaged(s)) r.steer_to(s.aim_heading, s.aim_heading, 0.0625f, 1.0f, 0.03f, 1.0f);
        break;
      case 4: r.steer_to(s.home_heading, s.home_heading, 0.04f, 0.5f, 0.03f, 1.0f); break;
      case 5:
        ease(s, 0, bits(0.3f));
        if (engaged(s)) turn_to(s, s.aim_heading, bits(0.125f));
        break;
      case 6:
        if (engaged(s)) {
          ease(s, 0, bits(0.08f));
          turn_to(s, s.aim_heading, bits(0.125f));
        }
        break;
      case 7:
      case 8: ease(s, 0, bits(0.5f)); break;
      default: break;
    }
    standard_tail(r.s());
    return;
  }
  // Read before the state's step and the tail, so that the test near the end sees the value
  // carried into this frame.
  const std::uint8_t last_mode = s.clip_speed_mode;
  switch (s.state) {
    case 0:
      ease(s, 0, bits(0.3f));
      if (engaged(s)) turn_to(s, s.aim_heading, bits(0.08f));
      break;
    case 1:
      if (first(s)) s.coin_a = coin(r.rand()) ? 1 : 0;
      // Mode 5 passes 0 or 2 and mode 6 passes 0 or 1, from the same coin, flipped on the state's
      // first frame.
      if (mode == 5) move_about(r.cx, r.slot, static_cast<std::uint16_t>(2 * r.s().coin_a), bits(0.8f), r.roam_bound);
      else move_about(r.cx, r.slot, r.s().coin_a, bits(0.7f), r.roam_bound);
      break;
    case 2:
      jitter_aim(s, r.rand(), kHalfPi);
      if (mode == 6) r.steer_to(s.aim_heading, s.aim_heading, 0.01f, 0.5f, 0.03f, 0.6f);
      else r.steer_to(s.aim_heading, s.aim_heading, 0.02f, 0.5f, 0.03f, 0.8f);
      break;
    default: r.pursuit(0.05f); break;
  }
  EnemyState& e = r.s();
  if (last_mode == 1) {
    // The difference is normalized before its size is taken: a course of 3.0 and a heading of -3.0
    // are about 0.28 apart, not 6.0.
    const std::uint32_t d = ps2f::abs(normalize_angle(ps2f::sub(e.course, e.heading)));
    if (ps2f::lt(kQuarterPi, d)) {
      // The rate grows with the angle: about 0.056 just past a quarter of pi, 0.1 at 1.4137 and
      // 0.22 at pi. Smaller angles are left alone here.
      turn_angle(e.heading, e.course, ps2f::div(ps2f::mul(bits(0.1f), d), bits(1.4137167f)));
    }
  }
  standard_tail(e);
}

}  // namespace

void race_g(Routines& r) {
  EnemyState& s = r.s();
  // Clips, the attack count and the flinch are handled here for both halves, which is why neither
  // counts the attack itself. It must come first, as both halves look at the chosen clip when they
  // finish.
  switch (s.state) {
    case 0:
      if (first(s)) s.clip_no = 6;
      break;
    case 1: case 2: case 3: case 4: walk_clip(s); break;
    case 6: r.count_attack(); break;
    case 7: flinch(s, r.rand()); break;
    case 8:
      if (first(s)) s.clip_no = 10;
      break;
    default: break;
  }
  // think_select is read after the switch, and a nonzero value picks the weaving half whatever the
  // mode; the mode matters in the direct half alone.
  if (r.s().think_select != 0) race_g_weaving(r);
  else race_g_direct(r);
}


}  // namespace tovel::battle::enemy_motion::races::parts
