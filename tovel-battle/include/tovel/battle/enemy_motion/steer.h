#pragma once
// The steering every race's motion is made of: the steering step on the foe's course,
// facing and speed, braking, lunging, the jittered aim, roaming, charging and the fallback
// motion of each AI state. Every operation is the console's float arithmetic in the order
// written; angles are radians, wrapped once each way.
#include <cstdint>

#include "tovel/battle/enemy_motion/events.h"

namespace tovel::battle::enemy_motion {

// The next draw as a signed value in [-1, 1).
std::uint32_t signed_draw(Rand& rand);

// The steering step on `course` (heading target, rate), `heading` (facing target, rate)
// and `speed` (target, rate, turn brake); a rate or brake of zero skips its part.
void steer(EnemyState& s, std::uint32_t heading_target, std::uint32_t heading_rate, std::uint32_t facing_target,
           std::uint32_t facing_rate, std::uint32_t speed_target, std::uint32_t speed_rate, std::uint32_t brake);
// speed += (target - speed) x rate.
void ease(EnemyState& s, std::uint32_t target, std::uint32_t rate);
// Both `course` and `heading` turn toward `target` at `rate`.
void turn_to(EnemyState& s, std::uint32_t target, std::uint32_t rate);

// Engaged: ease to 0 at the rate and turn to the aim at 0.08; else only the speed.
void brake(EnemyState& s, std::uint32_t rate);
// The attack's lunge toward a target more than 200 away in its first 32 frames.
void lunge(EnemyState& s);
// On every 16th frame of the state the aim moves by a signed draw times the range.
void jitter_aim(EnemyState& s, Rand& rand, std::uint32_t range);
void coin_flips(EnemyState& s, Rand& rand);
// Away from the target, turned off that line the less the foe's approach factor is.
std::uint32_t roam_heading(EnemyState& s, Rand& rand);
// Roaming movement of kind 0 to 2. `roam_bound` is the foe row's roaming bound; below 100
// it sets the approach factor to 0.8.
void move_about(FoeMotionCx& cx, Slot slot, std::uint16_t kind, std::uint32_t factor, std::int32_t roam_bound);
// The roaming step: a charge without roaming count, else the coins' movement kind.
void roam(FoeMotionCx& cx, Slot slot, std::int32_t roam_bound);
// The charge: 60 frames at speed, then the enemy AI is asked whether to attack.
void charge(FoeMotionCx& cx, Slot slot);
// The fallback motion of the AI state.
void settle(FoeMotionCx& cx, Slot slot, std::uint32_t factor, std::int32_t roam_bound);
// The flinch clip by a coin on the first frame; a clip's end latches `action_done`.
void flinch(EnemyState& s, Rand& rand);
// With the clip following the speed, a body turned more than a quarter off its course
// brakes and turns back toward it.
void align_facing(EnemyState& s);
// Race g's weaving: about the line away from the target, its heading target renewed every
// fourth frame and its rate a frame later, its speed pushed on (push above 0) or held back;
// answers the rate's wobble.
std::uint32_t weave(FoeMotionCx& cx, Slot slot, std::uint32_t push);

}  // namespace tovel::battle::enemy_motion
