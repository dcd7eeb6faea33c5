// The travel of a boss part the player steers: the pad's speed changes, the easing of the
// speed toward its goals, the bounded turn toward the goal point and the move along the
// heading, with the look point ahead of it.
#include <algorithm>
#include <cstdlib>

#include "tovel/battle/boss/travel.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle {

namespace {

constexpr std::uint32_t kTravelFour = 0x40800000u, kTravelEight = 0x41000000u;
// As numbers these are 0.015, 0.08 and 0.0008, and the stick gain below is 0.00023, all in radians
// of turn a step.
constexpr std::uint32_t kTravelPressStep = 0x3C75C28Fu, kTravelPressFull = 0x3DA3D70Au, kTravelPressGain = 0x3A51B717u;
constexpr std::uint32_t kTravelStickGain = 0x39712C28u;
constexpr std::uint32_t kTravelHalf = 0x3F000000u, kTravelNegHalf = 0xBF000000u;
// The values are pi/4 and 3*pi/4. A stick angle within 45 degrees of zero on either side speeds up
// through part_travel_accel, one beyond 135 degrees takes the branch held at the base speed, and
// the band between leaves the speed alone.
constexpr std::uint32_t kTravelQuarterTurn = 0x3F490FDBu, kTravelThreeQuarterTurn = 0x4016CBE4u;
constexpr std::uint32_t kTravelAhead = 0xC47A0000u;  // -1000.0

std::uint32_t top_speed(const PartTravel& t) { return ps2f::add(t.base_speed, t.speed_bonus); }

// This bounds the speed from above only, and raise_to_base from below only; callers pick the side
// their change can cross.
void cap_at_top(PartTravel& t) {
  if (ps2f::lt(top_speed(t), t.speed())) t.speed() = top_speed(t);
}

void raise_to_base(PartTravel& t) {
  if (ps2f::lt(t.speed(), t.base_speed)) t.speed() = t.base_speed;
}

// A difference that is negative, counts as 0 or is below 8.0 ends the easing.
bool close_enough(std::uint32_t e) { return ps2f::lt(e, kTravelEight); }

std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The turn of one pressure button: a light press turns slowly, none at all turns fast,
// a hard press faster the harder.
std::uint32_t pressure_step(std::uint8_t p) {
  if (p == 0) return ps2f::add(kTravelPressStep, kTravelPressFull);
  if (p <= 155) return kTravelPressStep;
  // A full press of 255 gives 0.015 + 100 * 0.0008 = 0.095, the same turn as a reading of 0, while
  // 156 gives 0.0158.
  return ps2f::add(kTravelPressStep, ps2f::mul(kTravelPressGain, ps2f::from_i32(p - 155)));
}

void free_travel(PartTravel& t, const CameraInputConfig& config, const CameraInput& input) {
  t.input_kind = config.mode;
  const std::uint32_t kind = t.input_kind;
  if (kind == 2 || kind == 3) {
    if (input.buttons & 0x02u) {
      t.speed() = ps2f::add(t.speed(), camera_input(config, input));
      cap_at_top(t);
    }
    if (input.buttons & 0x08u) {
      t.speed() = ps2f::add(t.speed(), camera_input(config, input));
      raise_to_base(t);
    }
    // These are separate tests, so with both buttons down mode 2 wins; for kinds 0 and 1 below,
    // the else lets mode 1 win. Either mode takes effect on the next step, as this one was already
    // dispatched as mode 0.
    if (input.buttons & 0x04u) t.mode = 1;
    if (input.buttons & 0x01u) t.mode = 2;
  } else if ((kind == 0 || kind == 1) && input.stick > 1) {
    const std::uint32_t a = ps2f::abs(input.angle);
    if (ps2f::lt(a, kTravelQuarterTurn)) {
      part_travel_accel(config, input, t);
    } else if (ps2f::lt(kTravelThreeQuarterTurn, a)) {
      t.speed() = ps2f::add(t.speed(), camera_input(config, input));
      raise_to_base(t);
    }
    if (input.buttons & 0x02u) {
      t.mode = 1;
    } else if (input.buttons & 0x01u) {
      t.mode = 2;
    }
  }
  // Without steering the turn keeps its value, and the bounds at the end are not applied either.
  if (t.steering == 0) return;
  // Only the sideways part of the stick counts. Above 1 in size it decides the turn alone, and the
  // pressure buttons are not looked at.
  const std::uint32_t s = ps2f::mul(ps2f::from_i32(input.stick), libm::sinf(input.angle));
  const bool adds = kind == 0 || kind == 2;
  if (ps2f::lt(ps2f::kOne, ps2f::abs(s))) {
    const std::uint32_t d = ps2f::mul(s, kTravelStickGain);
    t.turn = adds ? ps2f::add(t.turn, d) : ps2f::sub(t.turn, d);
  } else if (kind == 0 || kind == 1) {
    if (input.buttons & 0x04u) {
      const std::uint32_t d = pressure_step(input.pressure_a);
      // Kind 1 mirrors kind 0, and the second button turns opposite to the first. The first wins
      // when both are down.
      t.turn = kind == 0 ? ps2f::add(t.turn, d) : ps2f::sub(t.turn, d);
    } else if (input.buttons & 0x08u) {
      const std::uint32_t d = pressure_step(input.pressure_b);
      t.turn = kind == 0 ? ps2f::sub(t.turn, d) : ps2f::add(t.turn, d);
    }
  }
  // The turn adds up from step to step, so it is held within half a radian either way.
  if (ps2f::lt(t.turn, kTravelNegHalf)) t.turn = kTravelNegHalf;
  if (ps2f::lt(kTravelHalf, t.turn)) t.turn = kTravelHalf;
}

void ease(PartTravel& t, const ps2f::Vec4& goal) {
  // Easing takes two stages: the first call only picks held_speed and sets the flag, and later
  // calls close a quarter of the gap each until the speed snaps to it and mode goes back to 0.
  if (t.easing != 0) {
    const std::uint32_t target = ps2f::from_i32(t.held_speed);
    std::uint32_t d = 0;
    if (ps2f::lt(target, t.speed())) {
      d = ps2f::sub(t.speed(), target);
      t.speed() = ps2f::sub(t.speed(), ps2f::div(d, kTravelFour));
    } else {
      d = ps2f::sub(target, t.speed());
      t.speed() = ps2f::add(t.speed(), ps2f::div(d, kTravelFour));
    }
    if (close_enough(d)) {
      t.speed() = target;
      t.mode = 0;
      t.easing = 0;
    }
    return;
  }
  if (t.mode == 3) {
    // The position here is still the one left by the previous step, since part_travel_step sets
    // the current one after this. The gap is 64 bits wide so that taking off held_speed cannot
    // overflow before saturate.
    const std::int64_t gap = ps2f::to_i32(ps2f::abs(ps2f::sub(t.position.y, goal.y)));
    const std::uint32_t h = ps2f::from_i32(saturate(std::abs(gap - t.held_speed)));
    const bool above = ps2f::lt(ps2f::abs(t.position.y), ps2f::from_i32(t.held_speed));
    // With y 500, goal y 200, held_speed 350 and speed 100, the gap is 300 and h is 50. As 500 is
    // not below 350, the new target is 100 - 50 = 50.
    t.held_speed = ps2f::to_i32(above ? ps2f::add(t.speed(), h) : ps2f::sub(t.speed(), h));
    t.saved_speed = t.speed();
  } else {
    // Mode 4 goes back to the speed mode 3 saved. It is cleared after use, and when nothing was
    // saved held_speed stays the target.
    if (ps2f::order_key(t.saved_speed) != 0) t.held_speed = ps2f::to_i32(t.saved_speed);
    t.saved_speed = 0;
  }
  t.easing = 1;
}

// Folding to 16 signed bits makes differences go the short way round: from -32000 to 32000 is
// 64000, which becomes -1536.
std::int32_t angle16(std::int32_t a) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(a) & 0xFFFFu); }

void turn_heading(PartTravel& t, const ps2f::Vec4& goal) {
  t.direction = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), t.turn), t.direction);
  const std::int32_t g16 = angle16(radians_to_angle(heading(t.position, goal)));
  const std::int32_t c16 = angle16(radians_to_angle(t.travel_heading()));
  t.angle_now = static_cast<std::uint16_t>(c16);
  t.angle_goal = static_cast<std::uint16_t>(g16);
  std::int32_t f = angle16(g16 - c16);
  const std::int32_t g = std::abs(f);
  // 1. A wide turn is bounded, and counts the frames it stays bounded.
  if (t.hold_heading == 0 && g > t.turn_limit) {
    f = f < 0 ? -static_cast<std::int32_t>(t.turn_limit) : t.turn_limit;
    ++t.limited_frames;
  }
  // 2. Bounded too long: turn twice as fast.
  if (t.limited_frames >= 21) f *= 2;
  std::int32_t n = 0;
  if (g >= 113 && g <= 127) {
    // 3. Nearly there: a fixed small turn.
    t.limited_frames = 2;
    if (t.hold_heading != 0) {
      t.hold_heading = 0;
      n = g16;
    } else {
      n = f > 0 ? c16 + 32 : c16 - 32;
    }
  } else if (g <= 111) {
    // 4. There.
    t.limited_frames = 0;
    t.hold_heading = 0;
    n = g16;
  } else if (f == 0 || t.hold_heading != 0) {
    // 5. A quarter of the way.
    t.hold_heading = 0;
    // A held heading skips the bound and jumps straight to the goal's heading; clearing the flag
    // makes that last one step.
    n = g16;
  } else {
    // The shift rounds downward, so -1001 gives -251 where 1001 gives 250.
    n = c16 + (f >> 2);
  }
  // 6. Close to the goal's heading: snap to it and let the turn limit go back.
  if (std::abs(angle16(g16 - n)) <= 128) {
    t.limited_frames = 0;
    t.turn_limit = t.turn_limit_reset;
    n = g16;
  }
  t.travel_heading() = angle_to_radians(n);
}

void move_along(PartTravel& t) {
  const ps2f::Vec4 ahead{0, kTravelAhead, 0, ps2f::kOne};
  const ps2f::Mat4 along = ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), t.travel_heading());
  // From mode 5 up the part follows the heading alone, with no pitch, lift or extra turn.
  if (t.mode >= 5) {
    t.position = ps2f::Vec4::add(t.position, ps2f::Mat4::apply(along, t.travel));
    t.look_point = ps2f::Vec4::add(t.position, ps2f::Mat4::apply(along, ahead));
    return;
  }
  const std::uint32_t left = ps2f::sub(top_speed(t), t.speed());
  std::uint32_t w = ps2f::div(left, t.speed_bonus);
  // w is the share of the bonus not yet used: base 60, bonus 40 and speed 70 give 30/40 = 0.75. It
  // is 0 at or above top speed, but nothing caps it at 1 when the speed is below base.
  if (ps2f::order_key(left) < 0 || ps2f::order_key(w) <= 0) w = 0;
  const std::uint32_t pitch =
      t.pitch_switch == 1 ? ps2f::mul(t.pitch, ps2f::add(t.pitch_base, ps2f::mul(w, t.pitch_gain))) : t.pitch;
  const ps2f::Mat4 turned = ps2f::Mat4::rotate_z(along, t.turn);
  t.position = ps2f::Vec4::add(t.position, ps2f::Mat4::apply(turned, t.travel));
  if (t.lift_switch != 0) {
    // The lift grows with speed, from none at w = 1 to all of top_lift at w = 0. The product is
    // taken in double and rounded once to single.
    const double lift = static_cast<double>(std::bit_cast<float>(t.top_lift)) *
                        static_cast<double>(std::bit_cast<float>(ps2f::sub(ps2f::kOne, w)));
    t.position.z = ps2f::add(t.position.z, std::bit_cast<std::uint32_t>(static_cast<float>(lift)));
    t.position.w = ps2f::kOne;
  }
  // Pitch enters only here, so it moves the look point and not the part's own path.
  const ps2f::Mat4 look = ps2f::Mat4::rotate_z(
      ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_x(ps2f::Mat4::identity(), pitch), t.travel_heading()), t.turn);
  t.look_point = ps2f::Vec4::add(t.position, ps2f::Mat4::apply(look, ahead));
}

}  // namespace

void part_travel_accel(const CameraInputConfig& config, const CameraInput& input, PartTravel& travel) {
  travel.speed() = ps2f::add(travel.speed(), camera_input(config, input));
  cap_at_top(travel);
}

void part_travel_step(PartTravel& t, TravelPose& pose, const CameraInputConfig& config, const CameraInput& input,
                      const ps2f::Vec4& current, const ps2f::Vec4& goal) {
  if (t.frozen == 0) {
    t.look_point = goal;
    switch (t.mode) {
      case 0:
        // Bits 0x0E of the locks do not stop the pad; any of the others does.
        if ((t.locks & 0xF1u) == 0) free_travel(t, config, input);
        break;
      case 1: {
        const std::uint32_t e = ps2f::sub(t.speed(), t.base_speed);
        // The gap is measured before the step. From 100 toward a base of 60 the speed goes 90,
        // 82.5, 76.9 and so on, and snaps once a gap under 8 is found. A speed already below base
        // snaps to it at once.
        t.speed() = ps2f::sub(t.speed(), ps2f::div(e, kTravelFour));
        if (close_enough(e)) {
          t.speed() = t.base_speed;
          t.mode = 0;
        }
        break;
      }
      case 2: {
        const std::uint32_t e = ps2f::sub(top_speed(t), t.speed());
        t.speed() = ps2f::add(t.speed(), ps2f::div(e, kTravelFour));
        if (close_enough(e)) {
          t.speed() = top_speed(t);
          t.mode = 0;
        }
        break;
      }
      case 3:
      case 4:
        ease(t, goal);
        break;
      default:
        break;
    }
    t.position = current;
    // The turn must come before the move, which goes along the heading set here.
    turn_heading(t, goal);
    move_along(t);
    if (t.offset_set != 0) {
      // The offset shifts only the pose handed out, so it does not build up in the part's own
      // position.
      pose.position = ps2f::Vec4::add(t.position, t.offset);
      pose.aim = ps2f::Vec4::add(t.look_point, t.offset);
    } else {
      pose.position = t.position;
      pose.aim = t.look_point;
    }
  }
  // The offset serves one step and is dropped even when the part is frozen, so it cannot show up
  // later.
  t.offset = {0, 0, 0, ps2f::kOne};
  t.offset_set = 0;
}

}  // namespace tovel::battle
