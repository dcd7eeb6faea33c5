// A foe's steering primitives.
#include "tovel/battle/enemy_motion/steer.h"

#include "tovel/battle/enemy_motion/step.h"

#include "motion_detail.h"

#include <bit>

#include "tovel/battle/geometry.h"
#include "tovel/battle/scene.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::enemy_motion {
namespace {

using detail::bits;
using detail::kPi;

constexpr std::uint32_t kHalfPi = 0x3FC90FDBu, kQuarterPi = 0x3F490FDBu;
constexpr std::uint32_t kTwoPow31Inv = 0x30000000u;  // 2^-31
// 72 and 18 degrees in radians.
constexpr std::uint32_t kFifthTurn = bits(1.2566371f), kTenthPi = bits(0.31415927f);
// 81 degrees in radians, the angle at which align_facing reaches a rate of 0.1.
constexpr std::uint32_t kAlignSpan = bits(1.4137167f);

bool engaged(const EnemyState& s) { return s.has_target != 0; }
bool first_frame(const EnemyState& s) { return s.timer == 0; }
std::uint32_t wrap(std::uint32_t a) { return normalize_angle(a); }
bool coin(Rand& rand) { return (rand.next_u32() & 1u) != 0; }

}  // namespace

// Reads one draw as a signed integer and scales it to the range from -1 to about 1: 0x40000000
// gives 0.5 and 0x80000000 gives -1. Each call spends one draw, so adding or moving a call shifts
// every later result from the same generator.
std::uint32_t signed_draw(Rand& rand) {
  return ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(rand.next_u32())), kTwoPow31Inv);
}

// What SteerState calls facing is the foe's heading; course is the direction of travel. Both are
// copied in and back with the speed, and no other field of the foe changes.
void steer(EnemyState& s, std::uint32_t heading_target, std::uint32_t heading_rate, std::uint32_t facing_target,
           std::uint32_t facing_rate, std::uint32_t speed_target, std::uint32_t speed_rate, std::uint32_t brake) {
  SteerState st{s.course, s.heading, s.speed};
  battle::steer(st, heading_target, heading_rate, facing_target, facing_rate, speed_target, speed_rate, brake);
  s.course = st.course;
  s.heading = st.facing;
  s.speed = st.speed;
}

// Closes a fixed share of the distance each frame: from 0 toward 40 at 0.1 the speed goes 4, then
// 7.6. A rate above 1 would overshoot the target.
void ease(EnemyState& s, std::uint32_t target, std::uint32_t rate) {
  s.speed = ps2f::add(s.speed, ps2f::mul(ps2f::sub(target, s.speed), rate));
}

void turn_to(EnemyState& s, std::uint32_t target, std::uint32_t rate) {
  turn_angle(s.course, target, rate);
  turn_angle(s.heading, target, rate);
}

// Without a target the foe slows but keeps its course and heading.
void brake(EnemyState& s, std::uint32_t rate) {
  ease(s, 0, rate);
  if (engaged(s)) turn_to(s, s.aim_heading, bits(0.08f));
}

// Reads attack_frames without advancing it, so the caller must count; otherwise the push would
// last as long as the gap stays above 200.
void lunge(EnemyState& s) {
  if (s.attack_frames < 32 && ps2f::lt(bits(200.0f), s.gap)) {
    ease(s, bits(40.0f), bits(0.1f));
  } else {
    ease(s, 0, bits(0.3f));
  }
  turn_to(s, s.aim_heading, bits(0.125f));
}

// Acts on timer 0, 16, 32 and so on. The offset goes into aim_heading itself, so everything that
// reads the aim afterwards sees it: with a range of pi/2 a draw of 0.5 shifts it by 45 degrees.
void jitter_aim(EnemyState& s, Rand& rand, std::uint32_t range) {
  if (s.timer % 16 != 0) return;
  s.aim_heading = wrap(ps2f::add(s.aim_heading, ps2f::mul(signed_draw(rand), range)));
}

void coin_flips(EnemyState& s, Rand& rand) {
  s.coin_a = coin(rand) ? 1 : 0;
  s.coin_b = coin(rand) ? 1 : 0;
}

// Starts from straight away from the aim and bends by approach. From 0.8 up there is no bend; from
// 0.4 it is 72 degrees times approach, 36 at 0.5; below that it is 72 times (1 - approach) give or
// take 18, so 54 and its spread at 0.25. The lowest band is the one that spends a draw.
std::uint32_t roam_heading(EnemyState& s, Rand& rand) {
  const std::uint32_t base = wrap(ps2f::add(s.aim_heading, kPi));
  const std::uint32_t m = s.approach;
  const bool side = (s.side_bit & 2u) != 0;
  std::uint32_t offset = 0;
  if (ps2f::le(bits(0.8f), ps2f::abs(m))) {
    offset = 0;
  } else if (ps2f::le(bits(0.4f), ps2f::abs(m))) {
    offset = ps2f::mul(kFifthTurn, m);
    if (!side) offset = ps2f::neg(offset);
  } else {
    offset = ps2f::add(ps2f::mul(kFifthTurn, ps2f::sub(ps2f::kOne, m)), ps2f::mul(signed_draw(rand), kTenthPi));
    if (side) offset = ps2f::neg(offset);
  }
  return wrap(ps2f::add(base, offset));
}

void move_about(FoeMotionCx& cx, Slot slot, std::uint16_t kind, std::uint32_t factor, std::int32_t roam_bound) {
  EnemyState& s = enemy_state_writable(cx, slot);
  // Stored in the foe, not just used here. At 0.8 roam_heading takes its first branch, so the foe
  // heads straight away from the aim.
  if (roam_bound < 100) s.approach = bits(0.8f);
  if (s.roam_count == 0) {
    charge(cx, slot);
    return;
  }
  // factor scales the turn rates and the speed rate and is also the brake, so a marked foe
  // responds more slowly in all of them: 0.6 becomes 0.4.
  if (cx.scene->at(slot).event_mark != 0) factor = ps2f::div(factor, bits(1.5f));
  const std::uint32_t m = s.approach;
  const std::uint32_t ten_m = ps2f::mul(bits(10.0f), m);
  // Comes to top_speed times (1 + approach squared): 1.25 times at 0.5, 1.64 times at 0.8.
  const std::uint32_t target = ps2f::add(s.top_speed, ps2f::mul(s.top_speed, ps2f::div(ps2f::mul(ten_m, ten_m), bits(100.0f))));
  const std::uint32_t h = roam_heading(s, *cx.rand);
  const std::uint32_t speed_rate = ps2f::mul(ps2f::div(m, bits(10.0f)), factor);
  std::uint32_t heading_target = h, heading_rate = 0, facing_target = 0, facing_rate = 0;
  // Kind 1 travels along the roam heading while facing the aim. Kind 2 turns its facing to the
  // roam heading and lets the course follow the facing. Any other kind turns both to the roam
  // heading, the facing at its own rate.
  if (kind == 1) {
    facing_target = s.aim_heading;
    heading_rate = ps2f::mul(ps2f::div(m, bits(5.0f)), factor);
    facing_rate = ps2f::mul(bits(0.05f), factor);
  } else if (kind == 2) {
    heading_target = s.heading;
    facing_target = h;
    heading_rate = facing_rate = ps2f::mul(bits(0.05f), factor);
  } else {
    facing_target = h;
    heading_rate = ps2f::mul(ps2f::div(m, bits(5.0f)), factor);
    facing_rate = ps2f::mul(bits(0.1f), factor);
  }
  steer(s, heading_target, heading_rate, facing_target, facing_rate, target, speed_rate, factor);
}

void roam(FoeMotionCx& cx, Slot slot, std::int32_t roam_bound) {
  EnemyState& s = enemy_state_writable(cx, slot);
  // Checked before the coins are flipped, so a foe that charges leaves coin_a and coin_b
  // untouched.
  if (s.roam_count == 0) {
    charge(cx, slot);
    return;
  }
  // Foes sized after a larger row sweep wider.
  std::uint32_t factor = bits(0.4f);
  if (s.size_ref) {
    const std::int32_t size = entry_pace(cx, *s.size_ref).size_class;
    if (size == 3) factor = bits(0.8f);
    if (size == 4) factor = ps2f::kOne;
  }
  if (first_frame(s)) coin_flips(s, *cx.rand);
  // coin_a at 0 gives kind 0, half of the time; otherwise coin_b splits the rest evenly between
  // kinds 1 and 2.
  const std::uint16_t kind = s.coin_a == 1 ? static_cast<std::uint16_t>(s.coin_b + 1) : 0;
  move_about(cx, slot, kind, factor, roam_bound);
}

void charge(FoeMotionCx& cx, Slot slot) {
  EnemyState& s = enemy_state_writable(cx, slot);
  // Through timer 60 the foe runs along its roam heading. r lies between about 0.9 and 1.3, so
  // with approach 0.5 and r 1.1 the speed target is 1.275 times top_speed. The speed draw comes
  // before any draw in roam_heading.
  if (s.timer <= 60) {
    const std::uint32_t m = s.approach;
    const std::uint32_t r = ps2f::add(bits(1.1f), ps2f::mul(signed_draw(*cx.rand), bits(0.2f)));
    const std::uint32_t target = ps2f::mul(s.top_speed, ps2f::add(ps2f::kOne, ps2f::mul(r, ps2f::mul(m, m))));
    const std::uint32_t h = roam_heading(s, *cx.rand);
    steer(s, h, bits(0.2f), h, bits(0.5f), target, m, bits(2.0f));
    return;
  }
  const bool attack = cx.ai != nullptr && cx.ai->choose_action(cx, slot);
  // Events from the choice go out before the state request can add its own.
  flush_events(cx, slot);
  if (cx.ai != nullptr) cx.ai->request_state(cx, slot, attack ? 6 : 5);
  flush_events(cx, slot);
  if (attack) {
    // Fetched again because the calls above were handed cx and the slot since s was taken.
    EnemyState& now = enemy_state_writable(cx, slot);
    ease(now, 0, bits(0.3f));
    turn_to(now, now.aim_heading, bits(0.3f));
  }
}

void settle(FoeMotionCx& cx, Slot slot, std::uint32_t factor, std::int32_t roam_bound) {
  EnemyState& s = enemy_state_writable(cx, slot);
  const std::uint32_t top = s.top_speed;
  const std::uint32_t half_top = ps2f::mul(bits(0.5f), top);
  std::uint16_t state = s.state;
  // State 0 borrows the motion of 6 or 5 through the local copy; s.state itself stays 0.
  if (state == 0) state = engaged(s) ? 6 : 5;
  switch (state) {
    case 1: roam(cx, slot, roam_bound); break;
    case 2:
      jitter_aim(s, *cx.rand, kHalfPi);
      steer(s, s.aim_heading, bits(0.01f), s.aim_heading, bits(0.01f), half_top, bits(0.06f), ps2f::kOne);
      break;
    case 3:
      // The one use of factor in this function's own steps; roam works out its own.
      if (engaged(s)) steer(s, s.aim_heading, bits(0.03f), s.aim_heading, bits(0.03f), top, bits(0.02f), factor);
      break;
    case 4:
      steer(s, s.home_heading, bits(0.06f), s.home_heading, bits(0.06f), half_top, bits(0.1f), ps2f::kOne);
      break;
    case 5:
      if (engaged(s)) {
        steer(s, s.aim_heading, bits(0.08f), s.aim_heading, bits(0.08f), 0, bits(0.3f), ps2f::kOne);
      } else {
        ease(s, 0, bits(0.3f));
      }
      break;
    case 6:
      if (engaged(s)) {
        ease(s, 0, bits(0.3f));
        turn_to(s, s.aim_heading, bits(0.08f));
      }
      break;
    case 7:
    case 8: ease(s, 0, bits(0.5f)); break;
    default: break;
  }
}

void flinch(EnemyState& s, Rand& rand) {
  if (first_frame(s)) s.clip_no = coin(rand) ? 9 : 8;
  if (s.clip_ended != 0) s.action_done = 1;
}

// Differences up to 45 degrees are left alone. Beyond that the rate grows with the difference: at
// 90 degrees it is about 0.11, so the foe loses that share of its speed while its heading turns
// toward the course.
void align_facing(EnemyState& s) {
  if (s.clip_speed_mode != 1) return;
  const std::uint32_t d = ps2f::abs(wrap(ps2f::sub(s.course, s.heading)));
  if (!ps2f::lt(kQuarterPi, d)) return;
  const std::uint32_t r = ps2f::div(ps2f::mul(bits(0.1f), d), kAlignSpan);
  ease(s, 0, r);
  turn_angle(s.heading, s.course, r);
}

std::uint32_t weave(FoeMotionCx& cx, Slot slot, std::uint32_t push) {
  EnemyState& s = enemy_state_writable(cx, slot);
  Rand& rand = *cx.rand;
  // 1. and 2. Away from the target, wavering the less the nearer the foe's mood is to 1.
  std::uint32_t base = wrap(ps2f::add(s.aim_heading, kPi));
  const std::uint32_t m = s.approach;
  const std::uint32_t rest = ps2f::sub(ps2f::kOne, m);
  if (s.weave.kind == 0) {
    base = ps2f::add(base, ps2f::mul(ps2f::mul(signed_draw(rand), bits(0.94247788f)), rest));
  } else if (s.weave.kind == 1) {
    // The draw spans half a turn each way but is clamped to a tenth of that, so about nine draws
    // in ten land on a bound. With approach 0.5 the bounds are 9 degrees to either side.
    std::uint32_t w = ps2f::mul(ps2f::mul(signed_draw(rand), kPi), rest);
    const std::uint32_t bound = ps2f::mul(kTenthPi, rest);
    if (ps2f::lt(bound, w)) w = bound;
    if (ps2f::lt(w, ps2f::neg(bound))) w = ps2f::neg(bound);
    base = ps2f::add(base, w);
  } else if (ps2f::lt(m, bits(0.3f)) || !ps2f::lt(0, m)) {
    // The value is dropped, but the draw still moves the generator on.
    rand.next_u32();
  }
  // 3. The heading target every fourth frame.
  if (s.timer % 4 == 2) s.weave.heading_target = base;
  // 4. and 5. The turning rate with its wobble, a frame later.
  std::uint32_t w = 0, r = 0;
  if (s.weave.variant != 0) {
    const std::uint32_t v = ps2f::add(bits(0.1f), ps2f::mul(signed_draw(rand), bits(0.1f)));
    w = ps2f::mul(ps2f::mul(signed_draw(rand), v), m);
    // From a gap of 1200 on, just a tenth of v is held back, so a distant foe turns faster: with
    // approach 0.5, v 0.1 and no wobble the rate is 0.09 instead of 0.
    const std::uint32_t kept = ps2f::le(bits(1200.0f), s.gap) ? ps2f::div(v, bits(10.0f)) : v;
    r = ps2f::sub(ps2f::div(m, bits(5.0f)), ps2f::add(kept, w));
  } else {
    w = ps2f::mul(ps2f::mul(signed_draw(rand), bits(0.2f)), rest);
    r = ps2f::add(w, ps2f::mul(bits(0.5f), w));
  }
  if (cx.scene->at(slot).event_mark != 0) r = ps2f::mul(r, bits(0.25f));
  if (s.timer % 4 == 1) s.weave.heading_rate = r;
  // 6. The speed, pushed by the mood.
  std::uint32_t target = 0, rate = 0;
  if (s.weave.kind_word == 1) {
    // A negative push bites harder at low approach: -0.5 gives half of top_speed at 0.1 but nine
    // tenths of it at 0.9.
    const std::uint32_t k = ps2f::lt(push, 0) ? ps2f::sub(bits(1.1f), m) : m;
    target = ps2f::add(s.top_speed, ps2f::mul(ps2f::mul(push, s.top_speed), k));
    rate = ps2f::div(m, bits(10.0f));
  } else {
    const std::uint32_t m2 = ps2f::mul(m, m);
    target = ps2f::add(s.top_speed, ps2f::mul(ps2f::mul(push, s.top_speed), m2));
    rate = m2;
  }
  // 7. The step.
  steer(s, s.weave.heading_target, s.weave.heading_rate, s.course, bits(0.2f), target, rate, ps2f::kOne);
  // This frame's wobble, returned even on frames that do not store a new rate.
  return w;
}

}  // namespace tovel::battle::enemy_motion
