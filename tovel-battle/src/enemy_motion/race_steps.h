#pragma once
// The races' own motion steps and the state routines they are made of.
#include <cstdint>

#include "motion_detail.h"
#include "tovel/battle/enemy_motion/events.h"
#include "tovel/battle/enemy_motion/steer.h"
#include "tovel/data/mt19937.h"

namespace tovel::battle::enemy_motion::races {

namespace parts {
using detail::bits;
using detail::kPi;

inline constexpr std::uint32_t kHalfPi = 0x3FC90FDBu, kQuarterPi = 0x3F490FDBu;

enum Race : std::int32_t {
  k1 = 0, k2, k3, k4, kA, kB, kC, kD, kE, kF, kG, kH, kI, kK, kL, kP, kS, kT, kU, kV, kW, kZ
};

inline bool first(const EnemyState& s) { return s.timer == 0; }
inline bool engaged(const EnemyState& s) { return s.has_target != 0; }
inline std::uint32_t of_top(const EnemyState& s, float share) { return ps2f::mul(bits(share), s.top_speed); }
inline void walk_clip(EnemyState& s) {
  if (first(s)) s.clip_no = 7;
}
inline bool coin(Rand& rand) { return (rand.next_u32() & 1u) != 0; }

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
      if (e.clip_ended != 0) e.action_done = 1;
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
  // Clip 8 played through once while the foe eases to a stop.
  void play_out_clip_eight() {
    EnemyState& e = s();
    if (first(e)) {
      e.clip_no = 8;
      e.timer = 1;
    }
    if (e.clip_ended != 0) e.action_done = 1;
    ease(e, 0, bits(0.5f));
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
  // Closing in, going home, halting and holding at a target, and braking when hit or
  // down: the later states two races share, turning at `turn` while they halt or hold.
  void pursuit(float turn) {
    EnemyState& e = s();
    switch (e.state) {
      case 3:
        if (engaged(e)) steer_to(e.aim_heading, e.aim_heading, 0.0625f, 1.0f, 0.3f, 1.0f);
        break;
      case 4: steer_to(e.home_heading, e.home_heading, 0.04f, 0.6f, 0.3f, 1.0f); break;
      case 5:
        ease(e, 0, bits(0.3f));
        if (engaged(e)) turn_to(e, e.aim_heading, bits(turn));
        break;
      case 6: hold_and_aim(turn); break;
      case 7:
      case 8: ease(e, 0, bits(0.5f)); break;
      default: break;
    }
  }
  void coin_roam(float factor, std::uint16_t set, std::uint16_t clear) {
    EnemyState& e = s();
    if (first(e)) e.coin_a = coin(rand()) ? 1 : 0;
    move_about(cx, slot, s().coin_a != 0 ? set : clear, bits(factor), roam_bound);
  }
};

// The races whose states change most with their mode (race_modes.cpp).
void race_one(Routines& r);
void race_d(Routines& r, std::int32_t row);
void race_e(Routines& r);
void race_l(Routines& r);
void race_u(Routines& r, std::int32_t row);
void race_w(Routines& r);
void race_g(Routines& r);
}  // namespace parts

// Whether the race has a step of its own here; the others take the default step.
bool has_own_step(std::int32_t race);
// The race's step for this frame; the caller flushes after it.
void own_step(FoeMotionCx& cx, Slot slot, std::int32_t race, std::int32_t roam_bound);

}  // namespace tovel::battle::enemy_motion::races
