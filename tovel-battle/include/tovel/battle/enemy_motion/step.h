#pragma once
// One foe's whole frame in a fight: its entrance, its removal, standing down, the upkeep
// of its conditions, its drain and the successor it asks for, the enemy AI's decision,
// the motion of its race, the move through the world with collision, its clips and their
// events (cues, the attack's launch and hit frames, trails, dust) and its race's effects.
#include <cstdint>

#include "tovel/battle/enemy_motion/events.h"

namespace tovel::battle::enemy_motion {

// The frame; true when the foe leaves (removed, drained or out of play).
bool step(FoeMotionCx& cx, Slot slot);

// The parts of the frame, in the order the frame runs them.
// The foe's entry motion values; the defaults for a row without one.
FoePace entry_pace(const FoeMotionCx& cx, std::int32_t row);
// The ground step: up to six probes through the world, the ray that clears the last
// target, the turn off what was hit and the speed scale's drift.
void move(FoeMotionCx& cx, Slot slot);
// Sets a changed clip, advances it at its speed and handles the frame's clip events.
void play_clips(FoeMotionCx& cx, Slot slot, std::int32_t race);
// The attack's hit frame: the target alone, or its side around the target or the
// attacker.
void strike(FoeMotionCx& cx, Slot slot, const FoeStrike& answer);
// One hit on `target` at `factor` and its effect.
void resolve_hit(FoeMotionCx& cx, Slot slot, Slot target, const SkillRow& attack, std::uint32_t factor);
// The element (2 to 7, else 0) of the action in progress.
std::int32_t action_element(const FoeMotionCx& cx, Slot slot);
// Drops the foe's conditions, modifiers and protect gauge.
void clear_conditions(FoeMotionCx& cx, Slot slot);
// The race whose row the successor of a drained foe of `row` is, and its entrance frames.
struct Successor {
  std::int32_t row = 0;
  std::uint16_t frames = 30;
  bool operator==(const Successor&) const = default;
};
Successor successor_of(const Tables& tables, std::int32_t row);

// The angle step of the move: toward `target` by at least one 16-bit unit, 16 times the
// difference over the divisor, at most 0x6000 units.
std::uint32_t angle_step(std::uint32_t from, std::uint32_t target, std::int32_t divisor);

}  // namespace tovel::battle::enemy_motion
