// The races' own motion: which clip each state wants and how each state steers, built
// from a few state routines with each race's rates.
#include "race_steps.h"

#include "tovel/battle/enemy_motion/race_motion.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"

namespace tovel::battle::enemy_motion::races {
namespace {

using namespace parts;

// The races whose states are the plain routines with their own rates.
struct Plain {
  float approach_jitter_quarter = 0;  // 1: pi/4, else pi/2
  // approach_a turns course and heading alike; approach_share is the part of top_speed aimed for.
  float approach_a = 0.01f, approach_share = 0.6f;
  // Turn rate, speed rate and the brake argument of steer, in that order.
  float close_a = 0.03f, close_c = 0.02f, close_g = 1.5f;
  // Share of top_speed, the rate of easing to it, and the turn rate toward home_heading.
  float home_share = 0.6f, home_c = 0.06f, home_r = 0.01f;
  // The part of the speed shed each frame: at 0.3 a speed of 10 drops to 7, then 4.9.
  float halt_brake = 0.3f;
};

void plain_states(Routines& r, const Plain& p, std::int32_t race, std::int32_t row) {
  EnemyState& s = r.s();
  const std::int16_t mode = s.action_kind_copy;
  switch (s.state) {
    case 0: r.stand(); break;
    case 1:
      if (race != kA) {
        r.roaming();
        break;
      }
      // coin_a is kept for the whole state, so modes 1 to 3 hold one kind of movement until the
      // state starts over. In mode 0 roam flips both coins again on this frame, unless roam_count
      // is 0 and it charges instead.
      if (first(s)) {
        s.clip_no = 7;
        coin_flips(s, r.rand());
      }
      switch (mode) {
        case 0: roam(r.cx, r.slot, r.roam_bound); break;
        case 1: move_about(r.cx, r.slot, s.coin_a ? 2 : 0, bits(0.8f), r.roam_bound); break;
        case 2: move_about(r.cx, r.slot, s.coin_a ? 2 : 0, bits(0.6f), r.roam_bound); break;
        case 3: move_about(r.cx, r.slot, s.coin_a ? 2 : 1, bits(0.8f), r.roam_bound); break;
        case 4: move_about(r.cx, r.slot, 1, ps2f::kOne, r.roam_bound); break;
        default: break;
      }
      break;
    case 2: r.approach(p.approach_jitter_quarter != 0 ? kQuarterPi : kHalfPi, p.approach_a, p.approach_share); break;
    case 3: r.close_in(p.close_a, p.close_c, p.close_g); break;
    case 4: r.go_home(p.home_share, p.home_c, p.home_r); break;
    case 5: brake(s, bits(p.halt_brake)); break;
    case 6:
      // One row in each of these two races lunges and the rest attack in place. In race f, row 116
      // eases toward speed 40 while attack_frames is under 32 and the gap is above 200; at a gap
      // of exactly 200 it already slows. Race i also snaps course and heading onto the target on
      // the first frame.
      if (race == kF) r.lunge_row(row == 116, false, 32, 200, 40, 0.125f, 0.08f);
      else if (race == kI) r.lunge_row(row == 178, true, 24, 250, 40, 0.16f, 0.125f);
      else r.attack(0.08f);
      break;
    case 7: r.flinching(); break;
    case 8: r.down(); break;
    default: break;
  }
}

// Races k, p and v: their own approach by mode, the plain routines elsewhere.
void guided_states(Routines& r, std::int32_t race, std::int32_t row) {
  EnemyState& s = r.s();
  const std::int16_t mode = s.action_kind_copy;
  switch (s.state) {
    case 0: r.stand(); break;
    case 1: r.roaming(); break;
    case 2: {
      walk_clip(s);
      // An a of 0 means no steering: a mode that matches no branch below keeps its course, heading
      // and speed. Race k in mode 4 is such a case.
      float a = 0, rate = 0.06f, brake_by = 1.0f;
      if (race == kK) {
        if (mode == 3) a = 0.01f;
        else if (mode >= 0 && mode <= 2) a = 0.1f;
      } else if (race == kP) {
        rate = 0.05f;
        if (mode == 0 || mode == 1 || mode == 3) a = 0.05f;
        else if (mode == 2) a = 0.005f, rate = 0.03f;
      } else {
        if (mode == 0) a = 0.05f;
        else if (mode == 2) a = 0.005f, brake_by = 2.0f;
        else if (mode == 3) a = 0.005f, rate = 0.03f, brake_by = 0.8f;
        else if (mode == 1 || mode == 4) a = 0.02f, brake_by = 1.5f;
      }
      // The jitter comes before the mode is asked, so it draws in every mode.
      jitter_aim(s, r.rand(), kHalfPi);
      if (a != 0) r.steer_to(s.aim_heading, s.aim_heading, a, 0.5f, rate, brake_by);
      break;
    }
    case 3: r.close_in(0.03f, 0.02f, race == kV ? 1.5f : 1.0f); break;
    case 4:
      if (race == kV) {
        // go_home eases and turns directly, while the other two races pass through steer with a
        // brake of 1.
        r.go_home(0.6f, 0.06f, 0.01f);
      } else {
        walk_clip(s);
        r.steer_to(s.home_heading, s.home_heading, 0.06f, 0.5f, 0.1f, 1.0f);
      }
      break;
    case 5: brake(s, bits(race == kV ? 0.2f : 0.3f)); break;
    case 6:
      if (race == kV) {
        r.lunge_row(row == 267, false, 32, 200, 40, 0.125f, 0.08f);
      } else if (race == kK && row == 184) {
        // This lunge does not ask for a target. It eases at 0.3 in both phases, so from a
        // standstill the first frame reaches 12, where lunge_row at 0.1 would reach 4.
        r.count_attack();
        if (first(s)) s.course = s.heading = s.aim_heading;
        const bool pressing = s.attack_frames < 32 && ps2f::lt(bits(200.0f), s.gap);
        ease(s, pressing ? bits(40.0f) : 0, bits(0.3f));
        turn_to(s, s.aim_heading, bits(0.08f));
      } else if (race == kK) {
        r.attack(0.125f);
      } else {
        // Counting comes before the target check so that the attack can still end through
        // clip_ended once the target is gone.
        r.count_attack();
        if (!engaged(s)) break;
        // Row 218 pushes forward for attack_frames 0 to 15 whatever the gap, then slows; other
        // rows slow from the start.
        if (row == 218) {
          ease(s, s.attack_frames < 16 ? bits(40.0f) : 0, bits(0.3f));
          turn_to(s, s.aim_heading, bits(0.08f));
        } else {
          ease(s, 0, bits(0.3f));
          turn_to(s, s.aim_heading, bits(0.125f));
        }
      }
      break;
    case 7: r.flinching(); break;
    case 8: r.down(); break;
    default: break;
  }
}

// Race c: a spinner in mode 3, settling otherwise.
void spinner(Routines& r) {
  EnemyState& s = r.s();
  const std::int16_t mode = s.action_kind_copy;
  if (mode <= 2) {
    settle(r.cx, r.slot, ps2f::kOne, r.roam_bound);
    return;
  }
  if (mode != 3) return;
  // Queues an event at the foe's present position; it goes out with the flush that race_motion
  // makes after the step.
  auto cue = [&](std::int32_t id) {
    FoeEvent e{.kind = 18};
    e.vectors[0] = r.cx.scene->at(r.slot).pos;
    e.words[0] = id;
    push(r.cx, std::move(e));
  };
  switch (s.state) {
    case 0:
      if (engaged(s)) {
        ease(s, 0, bits(0.06f));
        turn_to(s, s.aim_heading, bits(0.03f));
      }
      break;
    case 1:
      if (first(s)) cue(179);
      move_about(r.cx, r.slot, 2, bits(1.8f), r.roam_bound);
      break;
    case 2:
      jitter_aim(s, r.rand(), kHalfPi);
      // The course is steered toward the foe's own heading while the heading turns to the aim, so
      // the path bends after the body. States 3 and 4 do the same.
      r.steer_to(s.heading, s.aim_heading, 0.03f, 0.5f, 0.06f, 1.0f);
      break;
    case 3:
      if (engaged(s)) r.steer_to(s.heading, s.aim_heading, 0.09f, 1.0f, 0.28f, 1.0f);
      break;
    case 4: r.steer_to(s.heading, s.home_heading, 0.06f, 0.5f, 0.1f, 1.0f); break;
    case 5: {
      // The spin's goal is kept in the weave's heading target, which race c does not weave
      // with.
      if (first(s)) {
        // The goal is fixed once, on the first frame, and its angle grows with speed: a quarter
        // turn at top_speed, an eighth at half of it. The coin picks the side, and the base is the
        // aim with a target or the present heading without one.
        const bool clear = !coin(r.rand());
        const std::uint32_t base = engaged(s) ? s.aim_heading : s.heading;
        const std::uint32_t spin = ps2f::mul(kHalfPi, ps2f::div(s.speed, s.top_speed));
        s.weave.heading_target = normalize_angle(clear ? ps2f::sub(base, spin) : ps2f::add(base, spin));
        cue(179);
      }
      // A tenth of the speed goes each frame, so a spin entered at 40 falls below 5 on the
      // twentieth. turn_angle is given the heading alone, which leaves the course as it was: the
      // foe slides on while its body turns.
      ease(s, 0, bits(0.1f));
      turn_angle(s.heading, s.weave.heading_target, bits(0.1f));
      // Frame 0 counts as a multiple of 8, so the first frame queues both cues.
      if (s.timer % 8 == 0) cue(36);
      // Slowed below 5 (a speed that is not positive included), the spin is over.
      if (ps2f::lt(s.speed, bits(5.0f)) || !ps2f::lt(0, s.speed)) {
        s.speed = 0;
        s.state = 0;
        s.timer = 0;
      }
      break;
    }
    case 6:
      if (engaged(s)) {
        ease(s, 0, bits(0.3f));
        turn_to(s, s.aim_heading, bits(0.24f));
      }
      break;
    case 7:
    case 8: ease(s, 0, bits(0.5f)); break;
    default: break;
  }
}

// Race t: two clips of its own in mode 1, and a roam that halts after 48 frames.
bool turtle(Routines& r) {
  EnemyState& s = r.s();
  const std::int16_t mode = s.action_kind_copy;
  if (s.state >= 1 && s.state <= 4) {
    if (mode == 1) {
      // In mode 1 clip 11 leads into the walking clip 7 and is skipped when 7 is already showing.
      // State 0 mirrors this, with 12 leading from 7 back to 6.
      if (first(s) && s.clip_shown != 7) s.clip_no = 11;
      if (s.clip_shown == 11 && s.clip_ended != 0) s.clip_no = 7;
    } else if (mode == 0) {
      walk_clip(s);
    }
  }
  switch (s.state) {
    case 0:
      if (mode == 0) {
        r.stand();
        break;
      }
      if (mode == 1) {
        if (first(s)) s.clip_no = s.clip_shown == 7 ? 12 : 6;
        if (s.clip_shown == 12 && s.clip_ended != 0) s.clip_no = 6;
      }
      brake(s, bits(0.3f));
      break;
    case 1:
      // Timer 48 still roams and 49 halts. The state is switched before any motion, so the foe
      // neither steers nor brakes on that frame.
      if (mode == 1 && s.timer > 48) {
        s.state = 5;
        s.timer = 0;
        return false;
      }
      roam(r.cx, r.slot, r.roam_bound);
      break;
    case 2:
      jitter_aim(s, r.rand(), kHalfPi);
      r.steer_to(s.aim_heading, s.aim_heading, 0.1f, 0.5f, 0.06f, 1.0f);
      break;
    case 3: r.close_in(0.03f, 0.02f, 1.0f); break;
    case 4: r.steer_to(s.home_heading, s.home_heading, 0.06f, 0.5f, 0.1f, 1.0f); break;
    case 5:
      if (mode == 1 && first(s)) s.clip_no = 12;
      brake(s, bits(0.3f));
      break;
    case 6: r.attack(0.125f); break;
    case 7: r.play_out_clip_eight(); break;
    case 8: r.down(); break;
    default: break;
  }
  return true;
}

// Races 2, 3, 4 and s: the standard clips and the fallback motion, with their own roams.
void settling(Routines& r, std::int32_t race) {
  EnemyState& s = r.s();
  // Runs ahead of every branch and already counts attack_frames, so nothing below may count them
  // again.
  standard_clips(s, r.rand());
  const std::int16_t mode = s.action_kind_copy;
  if (race == k3) {
    settle(r.cx, r.slot, bits(1.5f), r.roam_bound);
    return;
  }
  if (race == kS) {
    switch (s.state) {
      case 1:
        if (mode == 0 || mode == 1 || mode == 3) roam(r.cx, r.slot, r.roam_bound);
        else if (mode == 2) move_about(r.cx, r.slot, 2, bits(0.3f), r.roam_bound);
        return;
      case 2:
        // Jitter is applied before the mode is looked at, so the draw on every sixteenth frame is
        // spent even in a mode that does not steer.
        jitter_aim(s, r.rand(), kHalfPi);
        if (mode == 0 || mode == 1) r.steer_to(s.aim_heading, s.aim_heading, 0.05f, 0.5f, 0.06f, 1.0f);
        else if (mode == 2) r.steer_to(s.aim_heading, s.aim_heading, 0.02f, 0.5f, 0.02f, 1.5f);
        else if (mode == 3) r.steer_to(s.aim_heading, s.aim_heading, 0.03f, 0.5f, 0.03f, 1.2f);
        return;
      // hold_and_aim rather than attack: attack would raise attack_frames a second time in the
      // same frame.
      case 6: r.hold_and_aim(0.08f); return;
      default: settle(r.cx, r.slot, ps2f::kOne, r.roam_bound); return;
    }
  }
  if (s.state != 1) {
    settle(r.cx, r.slot, bits(1.5f), r.roam_bound);
    return;
  }
  // Races 2 and 4 are the ones left here. Race 4 takes the coin roam in every mode; race 2 takes
  // it in modes 0, 1 and 3, and in a mode above 3 it does not move in state 1.
  if (race == k4 || mode == 0 || mode == 1 || mode == 3) {
    r.coin_roam(0.8f, 2, 0);
  } else if (mode == 2) {
    roam(r.cx, r.slot, r.roam_bound);
  }
}


// Must follow the motion step, since it reads the clip_no that the step settled on.
void tail(FoeMotionCx& cx, Slot slot, std::int32_t race) {
  EnemyState& s = enemy_state_writable(cx, slot);
  const std::int16_t mode = s.action_kind_copy;
  if (race == k3 || race == k4) {
    s.clip_speed_mode = s.clip_no == 2 || s.clip_no == 3 ? 2 : s.clip_no == 7 ? 1 : 0;
    // align_facing does nothing unless clip_speed_mode is 1, so the mode has to be set first. The
    // same holds after standard_tail below.
    if (race == k4) align_facing(s);
    return;
  }
  standard_tail(s);
  if (race == k2 && (mode == 0 || mode == 1 || mode == 3)) align_facing(s);
}

}  // namespace

// Keep this list in step with the switch in own_step. A race named here but not there would stand
// still, and one named there but not here would get the default step. Races b, h and z are left to
// the default.
bool has_own_step(std::int32_t race) {
  switch (race) {
    case k1: case k2: case k3: case k4: case kA: case kC: case kD: case kE: case kF: case kI: case kK: case kL:
    case kP: case kS: case kT: case kU: case kV: case kW: case kG:
      return true;
    default: return false;
  }
}

void own_step(FoeMotionCx& cx, Slot slot, std::int32_t race, std::int32_t roam_bound) {
  Routines r{cx, slot, roam_bound};
  const std::int32_t row = enemy_state(cx, slot).row;
  switch (race) {
    case kA: plain_states(r, Plain{.approach_jitter_quarter = 1}, race, row); break;
    case kF: plain_states(r, Plain{.halt_brake = 0.2f}, race, row); break;
    case kI:
      plain_states(r,
                   Plain{.approach_a = 0.02f, .approach_share = 0.5f, .close_c = 0.03f, .close_g = 1.0f,
                         .home_share = 0.5f, .home_r = 0.02f, .halt_brake = 0.2f},
                   race, row);
      break;
    case kK: case kP: case kV: guided_states(r, race, row); break;
    case kC:
      // Clips must come first: the spin can set state and timer to 0, and standard_clips would
      // then read the new state.
      standard_clips(r.s(), r.rand());
      spinner(r);
      break;
    case kT:
      if (!turtle(r)) return;
      break;
    case k2: case k3: case k4: case kS: settling(r, race); break;
    // These set their own clip speed modes.
    case k1: race_one(r); return;
    case kD: race_d(r, row); return;
    case kE: race_e(r); return;
    case kL: race_l(r); return;
    case kU: race_u(r, row); return;
    case kW: race_w(r); return;
    case kG: race_g(r); return;
    default: return;
  }
  tail(cx, slot, race);
}

}  // namespace tovel::battle::enemy_motion::races
