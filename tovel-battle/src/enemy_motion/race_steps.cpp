// The races' own motion: which clip each state wants and how each state steers, built
// from a few state routines with each race's rates.
#include "race_steps.h"

#include "motion_detail.h"
#include "tovel/battle/enemy_motion/race_motion.h"
#include "tovel/battle/enemy_motion/steer.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::enemy_motion::races {
namespace {

using detail::bits;
using detail::kPi;

constexpr std::uint32_t kHalfPi = 0x3FC90FDBu, kQuarterPi = 0x3F490FDBu;

enum Race : std::int32_t {
  k1 = 0, k2, k3, k4, kA, kB, kC, kD, kE, kF, kG, kH, kI, kK, kL, kP, kS, kT, kU, kV, kW, kZ
};

bool first(const EnemyState& s) { return s.timer == 0; }
bool engaged(const EnemyState& s) { return s.has_target != 0; }
std::uint32_t of_top(const EnemyState& s, float share) { return ps2f::mul(bits(share), s.top_speed); }
void walk_clip(EnemyState& s) {
  if (first(s)) s.clip_no = 7;
}
bool coin(Rand& rand) { return (rand.next_u32() & 1u) != 0; }

// The state routines.
struct Routines {
  FoeMotionCx& cx;
  Slot slot;
  std::int32_t roam_bound;

  EnemyState& s() { return enemy_state_writable(cx, slot); }
  Rand& rand() { return *cx.rand; }

  void stand() {
    if (first(s())) s().clip_no = 6;
    brake(s(), bits(0.3f));
  }
  void roaming() {
    if (first(s())) {
      s().clip_no = 7;
      coin_flips(s(), rand());
    }
    roam(cx, slot, roam_bound);
  }
  void approach(std::uint32_t jitter, float a, float share) {
    walk_clip(s());
    jitter_aim(s(), rand(), jitter);
    EnemyState& e = s();
    steer(e, e.aim_heading, bits(a), e.aim_heading, bits(a), of_top(e, share), bits(0.06f), ps2f::kOne);
  }
  void close_in(float a, float c, float g) {
    walk_clip(s());
    EnemyState& e = s();
    if (engaged(e)) steer(e, e.aim_heading, bits(a), e.aim_heading, bits(a), e.top_speed, bits(c), bits(g));
  }
  void go_home(float share, float c, float r) {
    walk_clip(s());
    EnemyState& e = s();
    ease(e, of_top(e, share), bits(c));
    turn_to(e, e.home_heading, bits(r));
  }
  // Steering toward a heading target with the facing on another, at a share of the top
  // speed: the form most states of the races take.
  void steer_to(std::uint32_t heading, std::uint32_t facing, float rate, float share, float speed_rate, float brake) {
    EnemyState& e = s();
    steer(e, heading, bits(rate), facing, bits(rate), of_top(e, share), bits(speed_rate), bits(brake));
  }
  void count_attack() {
    EnemyState& e = s();
    if (first(e)) {
      e.attack_frames = 0;
    } else {
      ++e.attack_frames;
      if (e.clip_ended != 0) e.clip_done = 1;
    }
  }
  void hold_and_aim(float r) {
    EnemyState& e = s();
    if (!engaged(e)) return;
    ease(e, 0, bits(0.3f));
    turn_to(e, e.aim_heading, bits(r));
  }
  void attack(float r) {
    count_attack();
    hold_and_aim(r);
  }
  // The lunge of a race's named row; other rows attack.
  void lunge_row(bool named, bool first_turn, std::int16_t frames, float distance, float speed, float turn, float other) {
    if (!named) {
      attack(other);
      return;
    }
    count_attack();
    EnemyState& e = s();
    if (!engaged(e)) return;
    if (first_turn && first(e)) e.course = e.heading = e.aim_heading;
    if (e.attack_frames < frames && ps2f::lt(bits(distance), e.gap)) {
      ease(e, bits(speed), bits(0.1f));
    } else {
      ease(e, 0, bits(0.3f));
    }
    turn_to(e, e.aim_heading, bits(turn));
  }
  void flinching() {
    flinch(s(), rand());
    ease(s(), 0, bits(0.5f));
  }
  void down() {
    EnemyState& e = s();
    if (!first(e)) return;
    e.clip_no = 10;
    e.speed = 0;
  }
  void coin_roam(float factor, std::uint16_t set, std::uint16_t clear) {
    EnemyState& e = s();
    if (first(e)) e.coin_a = coin(rand()) ? 1 : 0;
    move_about(cx, slot, s().coin_a != 0 ? set : clear, bits(factor), roam_bound);
  }
};

// The races whose states are the plain routines with their own rates.
struct Plain {
  float approach_jitter_quarter = 0;  // 1: pi/4, else pi/2
  float approach_a = 0.01f, approach_share = 0.6f;
  float close_a = 0.03f, close_c = 0.02f, close_g = 1.5f;
  float home_share = 0.6f, home_c = 0.06f, home_r = 0.01f;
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
        r.count_attack();
        if (first(s)) s.course = s.heading = s.aim_heading;
        const bool pressing = s.attack_frames < 32 && ps2f::lt(bits(200.0f), s.gap);
        ease(s, pressing ? bits(40.0f) : 0, bits(0.3f));
        turn_to(s, s.aim_heading, bits(0.08f));
      } else if (race == kK) {
        r.attack(0.125f);
      } else {
        r.count_attack();
        if (!engaged(s)) break;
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
        const bool clear = !coin(r.rand());
        const std::uint32_t base = engaged(s) ? s.aim_heading : s.heading;
        const std::uint32_t spin = ps2f::mul(kHalfPi, ps2f::div(s.speed, s.top_speed));
        s.weave.heading_target = normalize_angle(clear ? ps2f::sub(base, spin) : ps2f::add(base, spin));
        cue(179);
      }
      ease(s, 0, bits(0.1f));
      turn_angle(s.heading, s.weave.heading_target, bits(0.1f));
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
    case 7:
      if (first(s)) {
        s.clip_no = 8;
        s.timer = 1;
      }
      if (s.clip_ended != 0) s.clip_done = 1;
      ease(s, 0, bits(0.5f));
      break;
    case 8: r.down(); break;
    default: break;
  }
  return true;
}

// Races 2, 3, 4 and s: the standard clips and the fallback motion, with their own roams.
void settling(Routines& r, std::int32_t race) {
  EnemyState& s = r.s();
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
        jitter_aim(s, r.rand(), kHalfPi);
        if (mode == 0 || mode == 1) r.steer_to(s.aim_heading, s.aim_heading, 0.05f, 0.5f, 0.06f, 1.0f);
        else if (mode == 2) r.steer_to(s.aim_heading, s.aim_heading, 0.02f, 0.5f, 0.02f, 1.5f);
        else if (mode == 3) r.steer_to(s.aim_heading, s.aim_heading, 0.03f, 0.5f, 0.03f, 1.2f);
        return;
      case 6: r.hold_and_aim(0.08f); return;
      default: settle(r.cx, r.slot, ps2f::kOne, r.roam_bound); return;
    }
  }
  if (s.state != 1) {
    settle(r.cx, r.slot, bits(1.5f), r.roam_bound);
    return;
  }
  if (race == k4 || mode == 0 || mode == 1 || mode == 3) {
    r.coin_roam(0.8f, 2, 0);
  } else if (mode == 2) {
    roam(r.cx, r.slot, r.roam_bound);
  }
}

// The coarse aim of races 1 and u: the float's low bits dropped, so that small changes of
// the target's direction leave the course alone.
void coarse_aim(EnemyState& s, int kept_bits) {
  s.aim_heading &= ~((1u << (32 - kept_bits)) - 1u);
}

// A hover's bob: a phase stepped in 16-bit units and a height about its middle.
void bob(EnemyState& s, std::int32_t units) { s.bob_phase = angle_to_radians(radians_to_angle(s.bob_phase) + units); }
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

// Race 1: a coarse aim while walking in its modes, and a body that turns back to its
// course.
void race_one(Routines& r) {
  EnemyState& s = r.s();
  const std::int16_t mode = s.action_kind_copy;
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
  EnemyState& e = r.s();
  if (e.clip_no == 7) {
    e.clip_speed_mode = 1;
    align_facing(e);
  } else {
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
      case 3:
        if (engaged(s)) r.steer_to(s.aim_heading, s.aim_heading, 0.0625f, 1.0f, 0.3f, 1.0f);
        break;
      case 4: r.steer_to(s.home_heading, s.home_heading, 0.04f, 0.6f, 0.3f, 1.0f); break;
      case 5:
        ease(s, 0, bits(0.3f));
        if (engaged(s)) turn_to(s, s.aim_heading, bits(0.125f));
        break;
      case 6: r.hold_and_aim(0.125f); break;
      case 7:
      case 8: ease(s, 0, bits(0.5f)); break;
      default: break;
    }
  } else if (s.state == 6) {
    if (engaged(s)) {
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
  coarse_aim(s, 14 - static_cast<int>(r.rand().next_u32() & 3u));
  const std::int16_t mode = s.action_kind_copy;
  switch (s.state) {
    case 1:
      if (mode <= 2) {
        roam(r.cx, r.slot, r.roam_bound);
        break;
      }
      if (first(s)) coin_flips(s, r.rand());
      if (r.s().coin_a != 0) {
        move_about(r.cx, r.slot, 1, bits(0.8f), r.roam_bound);
        break;
      }
      if (first(r.s())) {
        // A trial step tells which way the roam would turn; the foe then sets off that way
        // at once.
        EnemyState& e = r.s();
        const std::uint32_t course = e.course, facing = e.heading, speed = e.speed;
        move_about(r.cx, r.slot, 2, bits(0.8f), r.roam_bound);
        EnemyState& t = r.s();
        const bool grew = ps2f::lt(ps2f::abs(course), ps2f::abs(t.course));
        t.course = course, t.heading = facing, t.speed = speed;
        const std::uint32_t turn = ps2f::abs(ps2f::mul(signed_draw(r.rand()), bits(3 * 0.78539819f)));
        t.course = normalize_angle(grew ? ps2f::add(t.course, turn) : ps2f::sub(t.course, turn));
      }
      move_about(r.cx, r.slot, 2, bits(0.8f), r.roam_bound);
      break;
    case 2: {
      jitter_aim(s, r.rand(), kHalfPi);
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
        if (first(s)) s.course = s.heading = s.aim_heading;
        const bool rush = s.attack_frames < 32 && ps2f::lt(ps2f::from_i32(r.roam_bound), s.gap);
        ease(s, rush ? of_top(s, 1.5f) : 0, bits(0.3f));
      } else {
        ease(s, 0, bits(0.3f));
      }
      turn_to(s, s.aim_heading, bits(0.08f));
      break;
    default: settle(r.cx, r.slot, ps2f::kOne, r.roam_bound); break;
  }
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
      if (mode > 1 || s.ai_phase != 0) r.hold_and_aim(0.08f);
      else r.steer_to(s.aim_heading, s.aim_heading, 0.08f, 1.2f, 0.2f, 1.0f);
      break;
    case 7:
      if (first(s)) {
        s.clip_no = 8;
        s.timer = 1;
      }
      if (s.clip_ended != 0) s.clip_done = 1;
      ease(s, 0, bits(0.5f));
      break;
    case 8: r.down(); break;
    default: break;
  }
  if (mode == 0 || mode == 1) hover_bob(r.s(), 0.1f, 100, 60, 1);
  standard_tail(r.s());
}

std::uint32_t percent_of(std::uint16_t p) { return ps2f::div(ps2f::from_i32(p), bits(100.0f)); }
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
        push = ps2f::sub(min_of(second, bits(2.5f)), bits(2.5f));
      } else {
        const std::uint32_t q = ps2f::div(s.gap, bits(500.0f));
        // The divisor is kept as an integer and read as a float's bits.
        const auto n = static_cast<std::uint32_t>(s.weave.divisor);
        const std::uint32_t p = ps2f::lt(q, ps2f::kOne)
                                    ? ps2f::add(bits(2.5f), ps2f::div(ps2f::div(ps2f::mul(q, q), bits(30.0f)), n))
                                    : ps2f::sub(bits(2.5f), ps2f::mul(ps2f::div(q, bits(30.0f)), n));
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
      weave(r.cx, r.slot, ps2f::sub(min_of(percent_of(s.weave.first_percent), bits(1.6f)), bits(1.6f)));
      break;
    case 7: {
      const bool held = body.cond_a_timer > 0 || body.cond_d_timer > 0 || (body.event_mark != 0 && r.cx.hurry);
      if (held || s.weave.kind_word == 1) {
        ease(s, 0, bits(0.5f));
      } else if (three_or_four) {
        s.approach = bits(0.8f);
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
  const std::uint8_t last_mode = s.clip_speed_mode;
  switch (s.state) {
    case 0:
      ease(s, 0, bits(0.3f));
      if (engaged(s)) turn_to(s, s.aim_heading, bits(0.08f));
      break;
    case 1:
      if (first(s)) s.coin_a = coin(r.rand()) ? 1 : 0;
      if (mode == 5) move_about(r.cx, r.slot, static_cast<std::uint16_t>(2 * r.s().coin_a), bits(0.8f), r.roam_bound);
      else move_about(r.cx, r.slot, r.s().coin_a, bits(0.7f), r.roam_bound);
      break;
    case 2:
      jitter_aim(s, r.rand(), kHalfPi);
      if (mode == 6) r.steer_to(s.aim_heading, s.aim_heading, 0.01f, 0.5f, 0.03f, 0.6f);
      else r.steer_to(s.aim_heading, s.aim_heading, 0.02f, 0.5f, 0.03f, 0.8f);
      break;
    case 3:
      if (engaged(s)) r.steer_to(s.aim_heading, s.aim_heading, 0.0625f, 1.0f, 0.3f, 1.0f);
      break;
    case 4: r.steer_to(s.home_heading, s.home_heading, 0.04f, 0.6f, 0.3f, 1.0f); break;
    case 5:
      ease(s, 0, bits(0.3f));
      if (engaged(s)) turn_to(s, s.aim_heading, bits(0.05f));
      break;
    case 6: r.hold_and_aim(0.05f); break;
    case 7:
    case 8: ease(s, 0, bits(0.5f)); break;
    default: break;
  }
  EnemyState& e = r.s();
  if (last_mode == 1) {
    const std::uint32_t d = ps2f::abs(normalize_angle(ps2f::sub(e.course, e.heading)));
    if (ps2f::lt(kQuarterPi, d)) {
      turn_angle(e.heading, e.course, ps2f::div(ps2f::mul(bits(0.1f), d), bits(1.4137167f)));
    }
  }
  standard_tail(e);
}

void race_g(Routines& r) {
  EnemyState& s = r.s();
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
  if (r.s().think_select != 0) race_g_weaving(r);
  else race_g_direct(r);
}

void tail(FoeMotionCx& cx, Slot slot, std::int32_t race) {
  EnemyState& s = enemy_state_writable(cx, slot);
  const std::int16_t mode = s.action_kind_copy;
  if (race == k3 || race == k4) {
    s.clip_speed_mode = s.clip_no == 2 || s.clip_no == 3 ? 2 : s.clip_no == 7 ? 1 : 0;
    if (race == k4) align_facing(s);
    return;
  }
  standard_tail(s);
  if (race == k2 && (mode == 0 || mode == 1 || mode == 3)) align_facing(s);
}

}  // namespace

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
