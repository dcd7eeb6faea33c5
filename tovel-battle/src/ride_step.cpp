// The ridden Moggle's frame and its movement: the stick, the walls and the charge.
#include "tovel/battle/ride_step.h"

#include "ride_detail.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::ride {
namespace detail {

std::uint32_t planar_length(const RideTables& kind, const ps2f::Vec4& v) {
  return libm::sqrtf_sel(kind.volume, ps2f::add(ps2f::mul(v.x, v.x), ps2f::mul(v.y, v.y)));
}

// Heading 0 points down the y axis: a speed of 10 gives (0, -10).
ps2f::Vec4 along(std::uint32_t speed, std::uint32_t heading) {
  return {ps2f::mul(speed, libm::sinf(heading)), ps2f::neg(ps2f::mul(speed, libm::cosf(heading))), 0, ps2f::kOne};
}

void smooth_toward(ps2f::Vec4& smooth, const ps2f::Vec4& target, std::uint32_t factor) {
  approach(smooth.x, target.x, factor);
  approach(smooth.y, target.y, factor);
}

void settle(const RideTables& kind, MoggleRide& ride, RideHost& host, std::uint32_t factor) {
  smooth_toward(ride.smooth_velocity, {0, 0, 0, ps2f::kOne}, factor);
  // The length is taken after the smoothing above, and it must exceed 10.0; at exactly 10.0 no
  // dust rises.
  if (ride.frame % 4 == 0 && ps2f::lt(kDustSpeed, planar_length(kind, ride.smooth_velocity)))
    dust(ride, host, ride.heading, kAllLegs);
}

}  // namespace detail

using namespace detail;

namespace {

constexpr ps2f::Vec4 kStill{0, 0, 0, ps2f::kOne};
constexpr std::uint32_t kChargeButton = 0x10;
// A fresh charge starts at mode 40 and counts down to 1, the mode in which the button or the stick
// can break it. The two timers are the frames an interrupted charge waits before it aims again.
constexpr std::int32_t kArmedMode = 40, kChargeTimer = 40, kChargeCountdown = 20, kStickTimer = 60;
constexpr std::uint32_t kHalfTurn = 0x40490FDBu;  // pi
constexpr std::uint32_t kHalf = 0x3F000000u;

// z stays that of the first point, so callers that move over the ground must ask for the ground
// height at the new x and y afterwards.
ps2f::Vec4 planar_sum(const ps2f::Vec4& p, const ps2f::Vec4& v) {
  return {ps2f::add(p.x, v.x), ps2f::add(p.y, v.y), p.z, p.w};
}
ps2f::Vec4 planar_difference(const ps2f::Vec4& to, const ps2f::Vec4& from) {
  return {ps2f::sub(to.x, from.x), ps2f::sub(to.y, from.y), 0, ps2f::kOne};
}
ps2f::Vec4 lifted(const ps2f::Vec4& p, std::uint32_t lift) { return {p.x, p.y, ps2f::add(p.z, lift), p.w}; }

// Both ends are raised by the line height, so the test runs above the ground. distance, when
// given, receives the raw result, which is -1.0 on a clear line and must not be used as a length
// then.
bool clear_between(const MoggleRide& ride, RideHost& host, const ps2f::Vec4& to, std::uint32_t* distance = nullptr) {
  const std::uint32_t d = host.line_test(lifted(ride.position, ride.contact.line_height),
                                         lifted(to, ride.contact.line_height), kLineMode);
  if (distance) *distance = d;
  return d == kClear;
}

// The flag and the mode are cleared together: the mode sends step back to drive, and the flag
// makes arm_charge treat the next button press as a new charge. The countdown and timer stay as
// they are, since arming or interrupting sets them again.
void disarm(MoggleRide& ride) {
  ride.flags &= static_cast<std::uint8_t>(~kRideArmed);
  ride.charge_mode = 0;
}

// 4. Walls: a body at the next point pushes it out (halfway when the pushed point is
// taken too); the line test to the chosen point then decides how far the Moggle goes.
void keep_off_walls(const RideTables& kind, MoggleRide& ride, RideHost& host) {
  RideContact& contact = ride.contact;
  if (!host.body_collision(contact)) {
    // With no body in the way a blocked line stops the Moggle for this frame; there is no sliding
    // in this case.
    if (!clear_between(ride, host, contact.next)) ride.target_velocity = kStill;
    return;
  }
  // A copy, because contact.next is overwritten for the second test and the half push must start
  // from the unpushed point.
  const ps2f::Vec4 next = contact.next;
  ps2f::Vec4 chosen = planar_sum(next, contact.push);
  chosen.z = host.ground_height(chosen, kGroundMode);
  contact.next = chosen;
  if (host.body_collision(contact)) {
    chosen = planar_sum(next, {ps2f::mul(contact.push.x, kHalf), ps2f::mul(contact.push.y, kHalf), 0, 0});
    chosen.z = host.ground_height(chosen, kGroundMode);
    contact.next = chosen;
  }
  std::uint32_t hit = 0;
  // Measured from the present position, so that step's later sum of position and velocity lands on
  // the chosen point.
  const ps2f::Vec4 difference = planar_difference(chosen, ride.position);
  if (clear_between(ride, host, chosen, &hit)) {
    ride.target_velocity = difference;
  } else if (full(kind)) {
    ride.target_velocity = kStill;
  } else {
    // The plain ride slides up to the wall: the push's direction, as far as the hit
    // leaves past the look-ahead (half of it when there is room).
    std::uint32_t length = ps2f::sub(hit, contact.look_ahead);
    // With a hit at 160 and a look-ahead of 110, 50 is left and the Moggle goes 25. With a hit at
    // 90 the result is -20, which is not halved and moves it back from the chosen point.
    if (ps2f::lt(0, length)) length = ps2f::mul(length, kHalf);
    const std::uint32_t norm = planar_length(kind, difference);
    // The chosen point can coincide with the position, and the normalising below would then divide
    // by zero.
    if (ps2f::order_key(norm) == 0) {
      ride.target_velocity = kStill;
    } else {
      ride.target_velocity = {ps2f::mul(ps2f::div(difference.x, norm), length),
                              ps2f::mul(ps2f::div(difference.y, norm), length), 0, ps2f::kOne};
    }
  }
}

bool zone_allowed(const MoggleRide& ride, const RiderInput& input) {
  return !full_outside_mode(ride, input) && input.settings.zone == 0;
}

void test_zone(MoggleRide& ride, RideHost& host, const RiderInput& input) {
  // step calls this after the move and again after a wrap, since the wrapped position may lie in
  // another zone.
  if (zone_allowed(ride, input) && host.zone_test(ride.position) == 1)
    host.push_event({.kind = 1, .points = {ride.position}});
}

// 6. Arming and re-aiming the charge; 0 when it started or ended one.
std::int32_t arm_charge(const RideTables& kind, MoggleRide& ride, RideHost& host, const RiderInput& input,
                        bool stick) {
  const bool button = (input.settings.buttons & kChargeButton) != 0;
  if ((ride.flags & kRideArmed) == 0) {
    if (!button || kind.volume == 1) return 1;
    // Zero means no candidate. The results 1 and -1 both arm the charge, whatever the distance.
    if (seek_target(kind, ride, host, input) == 0) {
      say(kind, ride, host, 1, std::nullopt);
      return 1;
    }
    // The non-zero mode makes step call charge instead of drive from the next frame on; the flag
    // stays set through an interruption, when the mode drops to 0.
    ride.flags |= kRideArmed;
    ride.charge_mode = kArmedMode;
    ride.charge_countdown = kChargeCountdown;
    say(kind, ride, host, 0, ride.charge_name);
    return 0;
  }
  // Armed and yet in drive means the stick or the steering rider broke the charge off. The button
  // now drops it for good instead of aiming again.
  if (button) {
    disarm(ride);
    say(kind, ride, host, 2, std::nullopt);
    return 0;
  }
  // A held stick keeps refilling the timer, so the new search comes on the 40th frame after the
  // stick is let go.
  if (stick) {
    ride.charge_timer = kChargeTimer;
    return 1;
  }
  if (--ride.charge_timer > 0) return 1;
  if (seek_target(kind, ride, host, input) == 0) {
    disarm(ride);
    say(kind, ride, host, 1, std::nullopt);
  } else {
    // The resumed charge starts at mode 1, not 40, so it can be interrupted from its first frame,
    // even while its 20 frames of standing run.
    ride.charge_mode = 1;
    ride.charge_countdown = kChargeCountdown;
    say(kind, ride, host, 0, ride.charge_name);
  }
  return 0;
}

}  // namespace

MoggleRide make(const RideTables& kind, std::int32_t number, const ps2f::Vec4& position, const ps2f::Vec4& second,
                RideHost& host, Rand& random) {
  MoggleRide ride;
  // 1. The frame counter starts anywhere, so Moggles made together do not step alike.
  ride.frame = random.next_u32() >> 3;
  // 2. The state.
  ride.position = position;
  // This holds until the first step, which replaces move with the velocity and heading.
  ride.move = second;
  ride.previous = ride.target_velocity = ride.smooth_velocity = ride.charge_velocity = ride.charge_position = kStill;
  ride.motion = 2;
  // No state has this number, so the first animate sees a change and sets the clips.
  ride.previous_motion = 0xFFFF;
  ride.idle = 440;
  ride.camera_value = ride.shown_value = ride.default_camera = ps2f::kOne;
  ride.base_scale = f32(60.0f);
  ride.message_index = number;
  ride.charge_countdown = 10;
  ride.charge_range = charge_range(kind, number);
  ride.anim_speeds = {256, 256};
  // The contact and the charge range are filled in before register_body, which is handed both.
  ride.contact.look_ahead = kLookAhead;
  ride.contact.line_height = line_height(kind);
  ride.full_ride = full(kind) ? 1 : 0;
  // 3. The body and the standing clips.
  host.register_body(ride.contact, true, ride.charge_range);
  host.set_layer(0, anim_name(kind, 2));
  host.set_layer(1, layer_name(kind, 2, number));
  // 4. The full ride announces itself.
  if (ride.full_ride) host.push_event({.kind = 7, .points = {ride.position}});
  return ride;
}

// One frame, in an order that matters: drive or charge proposes a velocity, the wall test may cut
// it, and then the position changes. The ground is read at the new position before animate and
// camera, which put it in their events.
void step(MoggleRide& ride, RideHost& host, const RideTables& kind, const RiderInput& input) {
  // 1. The stop, and no movement yet.
  ride.flags = static_cast<std::uint8_t>((ride.flags & ~kRideStopped) | (input.settings.stop ? kRideStopped : 0));
  // Paths in drive and charge that return without choosing a velocity rely on this to stand still.
  ride.target_velocity = kStill;
  // 2. Movement.
  if (full(kind) && ride.charge_mode != 0) charge(kind, ride, host, input);
  else (void)drive(kind, ride, host, input);
  // 3. The next point and how far ahead the Moggle looks.
  ride.contact.next = planar_sum(ride.position, ride.target_velocity);
  // The height is asked for after x and y are known, and the wall test needs the finished point.
  ride.contact.next.z = host.ground_height(ride.contact.next, kGroundMode);
  ride.contact.look_ahead = input.settings.mode != 0
                                ? ps2f::add(kLookAhead, ride.speed)
                                : ps2f::add(kLookAhead, planar_length(kind, ride.target_velocity));
  // 4. Walls.
  keep_off_walls(kind, ride, host);
  // 5. The move, on the ground.
  ride.previous = ride.position;
  ride.position = planar_sum(ride.position, ride.target_velocity);
  ride.position.z = host.ground_height(ride.position, kGroundMode);
  // 6. Zones.
  test_zone(ride, host, input);
  // 7. The ground, the velocity report and the field's wrap.
  ride.ground = host.ground_attribute(ride.position);
  // This is the velocity left after the wall test, not the one the stick or the charge asked for.
  host.push_event({.kind = 0, .points = {ride.target_velocity}});
  if (const RideWrap wrap = host.wrap_into(ride.position); wrap.wrapped) {
    ride.position = wrap.point;
    ride.position.z = host.ground_height(ride.position, kGroundMode);
    test_zone(ride, host, input);
  }
  // 8. The position reports.
  ride.move = {ride.target_velocity.x, ride.target_velocity.y, 0, ride.heading};
  // move packs two things: the velocity in x and y, and the heading in w.
  for (std::uint8_t sub : {0, 1}) host.push_event({.kind = 2, .sub = sub, .points = {ride.position, ride.move}});
  host.push_event({.kind = 3,
                   .points = {ride.position, ride.move},
                   .words = {static_cast<std::uint32_t>(ride.flags & kRideStopped)}});
  // 9. The rider's pose, then the Moggle's motion.
  if (host.rider_steering()) host.steered_pose(ride);
  else host.free_pose(ride);
  // The motion flags it reads were set by drive or charge earlier in this frame, so a start or
  // stop changes the clips without delay.
  animate(ride, host, kind, input);
  // 10. The camera.
  ride.camera_value = host.camera_value(ride.position, (ride.flags & kRideHold) ? 0 : ride.default_camera);
  camera(ride, host, input, ride.camera_value);
  // 11. The pending message, in the rider's mode.
  if (input.settings.mode != 0 && (ride.flags & kRideMessage)) {
    // A message raised by this frame's drive or charge goes out in the same frame. While the mode
    // is 0 it stays pending, and the latest one is sent once the mode changes.
    host.push_event({.kind = 8, .words = {ride.message_byte}, .text = ride.message});
    ride.flags &= static_cast<std::uint8_t>(~kRideMessage);
  }
  // 12.
  ++ride.frame;
}

// Returns 1, except in the rider's mode of the full ride, where arm_charge's answer is passed on
// and 0 means a charge was started, resumed or dropped this frame.
std::int32_t drive(const RideTables& kind, MoggleRide& ride, RideHost& host, const RiderInput& input) {
  // 1. The stick's response.
  const std::int32_t m = (ride.flags & kRideStopped) ? 0 : stick_response(input.stick);
  const bool limited = full(kind) && input.settings.mode == 0 && input.has_limits;
  if (m != 0) {
    // 2. Walking or running, toward the camera's heading for the stick.
    const std::uint32_t factor = ps2f::div(ps2f::from_i32(m), ps2f::k255);
    // A response of 200 walks: 200 / 140 is about 1.43, capped to 1.3, for a speed of 8.06. A full
    // 255 runs at factor 1.0 and speed 60 with the base scale from make.
    const bool walking = m <= 240;
    ride.flags |= walking ? kRideMoving : static_cast<std::uint8_t>(kRideMoving | kRideRunning);
    if (walking) ride.flags &= static_cast<std::uint8_t>(~kRideRunning);
    std::uint32_t stick_angle = input.stick_angle;
    if (const auto lock = host.lock_angle()) {
      // The cast to 16 bits wraps the difference into the signed range, so two angles on either
      // side of the wrap still compare as close. Within 2048 either way the stick counts as
      // straight ahead; beyond that the lock is told to follow.
      const auto difference = static_cast<std::int16_t>(static_cast<std::uint32_t>(radians_to_angle(stick_angle)) -
                                                        static_cast<std::uint32_t>(radians_to_angle(*lock)));
      if (difference >= -2048 && difference <= 2048) stick_angle = 0;
      else host.lock_follow(difference);
    }
    const std::uint32_t heading = normalize_angle(ps2f::add(host.camera_heading(stick_angle), kHalfTurn));
    // 3. The speed and the velocity.
    std::uint32_t smoothing = kFollow;
    // Read before the branches overwrite it, because the limited ride accelerates from last
    // frame's speed.
    const std::uint32_t before = ride.speed;
    if (walking) {
      const std::uint32_t walk = ps2f::div(ps2f::from_i32(m), f32(140.0f));
      ride.speed_factor = ps2f::lt(kFullFactor, walk) ? kFullFactor : walk;
      ride.speed = ps2f::mul(f32(6.2f), ride.speed_factor);
    } else {
      ride.speed_factor = factor;
      ride.speed = ps2f::mul(ride.base_scale, factor);
    }
    if (limited) {
      // The speed chosen above is discarded and only its factor is used: from 10, with
      // acceleration 2 and factor 1.0, the new speed is 12, or max_speed if that is lower.
      const std::uint32_t grown = ps2f::add(before, ps2f::mul(input.limits.acceleration, ride.speed_factor));
      ride.speed = ps2f::lt(input.limits.max_speed, grown) ? input.limits.max_speed : grown;
      smoothing = input.limits.smoothing;
    }
    // The move uses this velocity at once; the smoothing acts on smooth_velocity alone and does
    // not delay the position.
    ride.target_velocity = along(ride.speed, heading);
    smooth_toward(ride.smooth_velocity, ride.target_velocity, smoothing);
    // 5. The heading follows the stick unless the rider steers.
    if (!host.rider_steering()) ride.heading = heading;
  } else {
    // 4. Coasting to a stop.
    ride.flags &= static_cast<std::uint8_t>(~kRideMoving);
    settle(kind, ride, host, limited ? input.limits.smoothing : kSettle);
    // The target velocity is still zero, so the Moggle itself stands. What fades is the stored
    // speed, which can fall here but not rise: a smoothed (6, -4) caps it at 5. A limited ride
    // that starts again accelerates from what is left.
    const std::uint32_t half = ps2f::mul(
        kHalf, ps2f::add(ps2f::abs(ride.smooth_velocity.x), ps2f::abs(ride.smooth_velocity.y)));
    if (ps2f::lt(half, ride.speed)) ride.speed = half;
  }
  // 6. The charge, in the rider's mode of the full ride.
  if (full(kind) && input.settings.mode == 1) return arm_charge(kind, ride, host, input, m != 0);
  return 1;
}

void charge(const RideTables& kind, MoggleRide& ride, RideHost& host, const RiderInput& input) {
  // 1. What ends a running charge; an armed one counts down to it.
  if (ride.charge_mode == 1) {
    // The button is tested before the stick, so pressing it while steering cancels the charge
    // instead of just interrupting it.
    if (input.settings.buttons & kChargeButton) {
      disarm(ride);
      ride.charge_countdown = kChargeCountdown;
      say(kind, ride, host, 2, std::nullopt);
      return;
    }
    const bool stick = ((ride.flags & kRideStopped) ? 0 : stick_response(input.stick)) != 0;
    if (stick ||
        (host.rider_steering() && ((input.settings.buttons & 0x0C) != 0 || input.settings.value >= 64))) {
      // The armed flag is kept on purpose of resuming: drive takes over, and arm_charge counts the
      // 60 frames down before aiming again. A stick still held there resets the count to 40.
      ride.charge_mode = 0;
      ride.charge_timer = kStickTimer;
      return;
    }
  } else if (ride.charge_mode > 1) {
    // A fresh charge enters at 40 and reaches 1 after 39 frames, during which the button and stick
    // are not looked at. It stands for the first 20 of them and runs from the 21st.
    --ride.charge_mode;
  }
  // 2. Standing while the countdown runs.
  if (ride.charge_countdown > 0) {
    --ride.charge_countdown;
    // Clearing both flags lets animate fall back to the standing clips while the countdown runs.
    ride.flags &= static_cast<std::uint8_t>(~(kRideMoving | kRideRunning));
    ride.speed_factor = ps2f::kOne;
    ride.target_velocity = kStill;
    settle(kind, ride, host, kSettle);
    return;
  }
  // 3. Running at the target where it stands now.
  ride.flags |= kRideMoving | kRideRunning;
  ride.speed_factor = kFullFactor;
  // A Moggle armed at a run keeps its speed, while one below 5.0 is set to 78, which is 60 times
  // 1.3.
  if (ps2f::lt(ride.speed, f32(5.0f))) ride.speed = ps2f::mul(ride.base_scale, kFullFactor);
  // When the host no longer finds the target, the last known position stays the goal.
  if (const auto at = host.target_position(ride.charge_name)) ride.charge_position = *at;
  ride.heading = heading(ride.position, ride.charge_position);
  // The heading is set before this test, so the Moggle faces the target when it arrives. The
  // target velocity is still zero, so it stops here.
  if (ps2f::lt(host.distance(ride.position, ride.charge_position), ride.charge_range)) {
    disarm(ride);
    say(kind, ride, host, 3, ride.charge_name);
    return;
  }
  ride.target_velocity = along(ride.speed, ride.heading);
  ride.charge_velocity = ride.target_velocity;
  smooth_toward(ride.smooth_velocity, ride.target_velocity, kFollow);
}

// Picks the nearest usable candidate and returns 0 for none, -1 for one closer than 100 plus the
// charge range, and 1 for one farther off. The name and position are written on success, so a
// failed search leaves the earlier target in place.
std::int32_t seek_target(const RideTables& kind, MoggleRide& ride, RideHost& host, const RiderInput&) {
  // The Moggle's number chooses what it looks for; an unmapped one looks for food.
  std::int32_t type = 0;
  if (kind.seek && ride.message_index >= 0 &&
      static_cast<std::size_t>(ride.message_index) < kind.seek->types.size())
    type = kind.seek->types[static_cast<std::size_t>(ride.message_index)];
  const std::vector<ChargeCandidate> candidates = host.charge_candidates(type);
  const ChargeCandidate* best = nullptr;
  std::uint32_t best_distance = 0;
  for (const ChargeCandidate& c : candidates) {
    if (!c.usable || c.done) continue;
    const std::uint32_t d = host.distance(ride.position, c.position);
    // The comparison is strict, so of two candidates at the same distance the earlier one in the
    // list wins. best points into candidates, which must stay unchanged until the name and
    // position are taken.
    if (!best || ps2f::lt(d, best_distance)) {
      best = &c;
      best_distance = d;
    }
  }
  if (!best) return 0;
  ride.charge_name = best->name;
  ride.charge_position = best->position;
  return ps2f::lt(best_distance, ps2f::add(kLookAhead, ride.charge_range)) ? -1 : 1;
}

}  // namespace tovel::battle::ride
