/*
 * Steps a boss's animation clip in 256ths of a frame. Setting a clip rewinds it and looks up its
 * length and loop flag; each step then moves the frame, wraps or holds it at the end, and tells
 * the caller whether the clip has ended.
 */
#include "tovel/battle/boss/motion.h"

#include <algorithm>

#include "tovel/battle/boss/ctx.h"

namespace tovel::battle {

void Motion::set(std::string_view clip, const BossAnimLookup& lookup) {
  const AnimInfo info = lookup ? lookup(clip) : AnimInfo{};
  const bool known = info.loop != 2;
  name = std::string(clip);
  frame = 0;
  reached = 0;
  length = known ? info.length : 0;
  loop = known ? info.loop : 0;
}

bool Motion::step() {
  if (!name) return false;
  const std::uint32_t last_frame = static_cast<std::uint32_t>(std::max(length - 1, 0));
  const std::uint32_t last = last_frame * 256u;
  const std::uint32_t next = frame + speed;
  const std::uint32_t clamped = std::min(last, next);
  bool ended = false;
  std::uint32_t moved = clamped;
  // With length 10 the last position is 2304. A clip without a loop reports its end on arriving
  // there and again on every later step, through this branch.
  if (clamped / 256u == frame / 256u) {
    ended = last < next;
  } else if (clamped / 256u >= last_frame) {
    if (loop != 0) {
      moved = 0;
    } else {
      ended = true;
    }
  }
  frame = moved;
  // A step cut short at the last frame leaves the reached frame where the step stopped.
  const std::uint32_t overshoot = next > last ? next - last : 0;
  if (speed != overshoot) reached = clamped;
  return ended;
}

void Motion::restart(const BattleCtx& ctx) {
  if (!name) return;
  const std::string clip = *name;
  set(clip, ctx.anim_lookup);
}

}  // namespace tovel::battle
