#pragma once
// The motion record an element-draw part carries: a glide of one vector towards a
// target (its scale, usually), a ramp of one float (its alpha), and a follow of a point
// through the wrapped world with a velocity that may glide too. The convergence parts,
// the upheaval object and the summoned bodies step theirs. Floats are console bits.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::effect {

struct DrawGlide {
  ps2f::Vec4 start, target, velocity, acceleration, current;
  std::int32_t moving = 0;
};

struct DrawRamp {
  std::uint32_t low = 0, high = 0, speed = 0, acceleration = 0;
  std::int32_t running = 0;
  std::uint32_t value = 0;
};

struct DrawFollow {
  ps2f::Vec4 velocity, start, end, current;
  std::int32_t flag = 0;
  // The follow velocity's own glide: a step a frame until it reaches `upper` from `lower`.
  ps2f::Vec4 step, lower, upper;
  std::int32_t velocity_flag = 0;
};

struct DrawMotion {
  DrawGlide glide;
  DrawRamp ramp;
  DrawFollow follow;

  // True once the ramp is not running; on the step that passes `high` it lands there.
  bool ramp_step();
  // True when the glide is not moving; otherwise one step, which may stop it.
  bool glide_step();
  // Ramp, then glide: true when the ramp has ended and the glide was not moving.
  bool step();
  // A glide over `frames` frames; a frame count that is not a positive float with a
  // non-zero exponent puts the current value on `to` at once.
  void aim(const ps2f::Vec4& from, const ps2f::Vec4& to, std::uint32_t frames);
  void aim_uniform(std::uint32_t a, std::uint32_t b, std::uint32_t frames);
  // One follow step about the subject `s` in the wrap window `w`; true on arrival.
  bool follow_step(const ps2f::Vec4& s, const ps2f::Vec4& w);
};

}  // namespace tovel::effect
