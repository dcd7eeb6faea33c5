#pragma once
// How a party member that walks on its own finds its way past what blocks it: a ray along
// the way ahead, six probes around it when that is blocked, and the countdown that holds
// a steered heading for a while.
#include <cstdint>

#include "tovel/battle/battle_world.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::follow {

// Where the probes start and how long they reach: the member's position, the height added
// to ray origins and the probe length (the motion's step factor times the member's step).
struct SteerProbe {
  ps2f::Vec4 from;
  std::uint32_t lift = 0;
  std::uint32_t length = 0;
};

// 0 the way is clear, 1 steered, 2 steered wide, -1 boxed in (no heading then). The
// heading is in radians.
struct Steer {
  std::int32_t answer = 0;
  std::uint32_t heading = 0;
};

// The steer toward `target`: a ray of 1.5 probe lengths straight on, and when that hits,
// six probes whose results pick the turn.
Steer steer_around(BattleWorld& world, const SteerProbe& probe, const ps2f::Vec4& target);

// Whether the way ahead along `heading` (radians) is blocked: a ray from 99.0 above the
// member's position, 1.5 steps long on later volumes and a step and 1.1 extra steps on the
// first.
bool probe_ahead(BattleWorld& world, std::uint8_t volume, const ps2f::Vec4& from, std::uint32_t heading,
                 std::uint32_t step, std::uint32_t extra_step);

// What a steer's answer does to the member's hold countdown and pose heading: the heading
// is taken (and the pose stored) only when `take` is set.
struct Unstick {
  std::int16_t hold = 0;
  bool take = false;
};
Unstick unstick(std::int32_t answer, std::int16_t hold);

// The offset a heading (radians) and a length give: (r sin h, -(r cos h)).
ps2f::Vec4 heading_offset(std::uint32_t heading, std::uint32_t length);
// The 16-bit angle a direction points along (a quarter turn from atan2's).
std::int16_t direction_angle(const ps2f::Vec4& d);

}  // namespace tovel::battle::follow
