// The glide, ramp and follow steps of a part's motion record.
#include "tovel/effect/draw_motion.h"

#include "tovel/data/ps2f.h"
#include "tovel/effect/element.h"
#include "tovel/effect/host.h"

namespace tovel::effect {
namespace {

// The point relative to the subject, x and y wrapped into the window.
ps2f::Vec4 relative(const ps2f::Vec4& p, const ps2f::Vec4& s, const ps2f::Vec4& w) {
  return {wrap_range(ps2f::sub(p.x, s.x), w.x, w.z), wrap_range(ps2f::sub(p.y, s.y), w.y, w.w), p.z, p.w};
}

}  // namespace

// Returns true once the ramp is at rest. From 0 to 1 at speed 0.5 without acceleration, the value
// goes 0.5, 1.0, then 1.5, which is past the end and is set back to 1.0. Merely equalling high
// does not stop it.
bool DrawMotion::ramp_step() {
  if (ramp.running == 0) return true;
  ramp.value = ps2f::add(ramp.value, ramp.speed);
  const std::int32_t value = ordering_key(ramp.value), high = ordering_key(ramp.high);
  // The order of low and high gives the direction, so falling ramps work as well.
  const bool past = ordering_key(ramp.low) <= high ? value > high : value < high;
  if (!past) {
    ramp.speed = ps2f::add(ramp.speed, ramp.acceleration);
    return false;
  }
  ramp.value = ramp.high;
  ramp.running = 0;
  return true;
}

// The step that reaches the target still returns false; true comes only from a call that finds the
// glide already stopped.
bool DrawMotion::glide_step() {
  if (glide.moving == 0) return true;
  glide.current = ps2f::Vec4::add(glide.current, glide.velocity);
  if (reach_target(glide.current, glide.start, glide.target)) glide.moving = 0;
  glide.velocity = ps2f::Vec4::add(glide.velocity, glide.acceleration);
  return false;
}

// Ramp and glide advance in the same call. True needs the ramp finished and the glide at rest
// before the call, so a glide that arrives on call 5 is reported on call 6.
bool DrawMotion::step() {
  if (ramp.running != 0 && !ramp_step()) {
    glide_step();
    return false;
  }
  const bool was_moving = glide.moving != 0;
  if (was_moving) glide_step();
  return !was_moving;
}

void DrawMotion::aim(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t frames) {
  // The frame count is a float word. Negative, zero or denormal counts skip the division and put
  // the current value straight at the target.
  if ((frames & 0x80000000u) != 0 || ((frames >> 23) & 0xFFu) == 0) {
    glide.current = to;
    return;
  }
  glide.start = from;
  glide.target = to;
  // An even share per frame: from 0 to 30 over 10 frames is 3 a frame. Only x, y and z are set.
  for (int lane = 0; lane < 3; ++lane) glide.velocity[lane] = ps2f::div(ps2f::sub(to[lane], from[lane]), frames);
  glide.current = from;
  glide.moving = 1;
  glide.acceleration = {0, 0, 0, ps2f::kOne};
}

void DrawMotion::aim_uniform(std::uint32_t a, std::uint32_t b, std::uint32_t frames) {
  aim({a, a, a, ps2f::kOne}, {b, b, b, ps2f::kOne}, frames);
}

// Unlike glide_step, returns true only on the very call that arrives.
bool DrawMotion::follow_step(const ps2f::Vec4& s, const ps2f::Vec4& w) {
  bool arrived = false;
  if (follow.flag != 0) {
    // The path's points are all made relative to the subject's present position on each call, so
    // the arrival test holds while the subject moves and when the path crosses the window's edge.
    const ps2f::Vec4 start = relative(follow.start, s, w), end = relative(follow.end, s, w);
    ps2f::Vec4 next = ps2f::Vec4::add(relative(follow.current, s, w), follow.velocity);
    arrived = reach_target(next, start, end);
    ps2f::Vec4 r = ps2f::Vec4::add(s, next);
    r.x = wrap_toward(r.x, next.x, s.x, w.x, w.z);
    r.y = wrap_toward(r.y, next.y, s.y, w.y, w.w);
    r.w = ps2f::kOne;
    follow.current = r;
    if (arrived) follow.flag = 0;
  }
  // Runs after the move, so a changed velocity first counts on the next call. It has its own flag
  // and can go on after the position has arrived.
  if (follow.velocity_flag != 0) {
    follow.velocity = ps2f::Vec4::add(follow.velocity, follow.step);
    if (reach_target(follow.velocity, follow.lower, follow.upper)) follow.velocity_flag = 0;
  }
  return arrived;
}

}  // namespace tovel::effect
