#pragma once
// The small records bosses and effects keep for their moving pieces: a three-phase level
// ramp with a burst of random orientations, the breathing pulse of a boss's drawn layers,
// a burst of random angle pairs, a trail of 60 points, the travel of a part the player
// steers, and putting a part's slot to rest. Every float step is the console's.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/battle/camera.h"
#include "tovel/battle/note.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {

struct BattleCtx;
struct Boss;

struct Ramp {
  // Three random angles and w = 1.0 per burst element.
  std::vector<ps2f::Vec4> spins;
  ps2f::Vec4 origin;
  std::uint32_t last_level = 0, last_value = 0;
  std::int32_t steps = 0;
  std::uint32_t value = 0, speed = 0, level = 0, rise = 0, hold_frames = 0, fall = 0;
  // 0 rising, 1 holding, 2 falling.
  std::uint32_t phase = 0;
  std::uint8_t done = 0;
  bool operator==(const Ramp&) const = default;

  static Ramp make(Rand& rand, const ps2f::Vec4& position, std::uint32_t start_value, std::uint32_t speed,
                   std::uint32_t start_level, std::uint32_t burst, std::int32_t rise_frames,
                   std::int32_t hold_frames);
  // One frame; true on the frame the level reaches 1.0.
  bool step();
};

struct LayerPulse {
  std::uint32_t scale = 0, rate = 0, tilt = 0, tilt_rate = 0;
  std::uint32_t colour = 0;
  std::uint8_t done = 0, kind = 0, mode = 0;
  bool operator==(const LayerPulse&) const = default;
};
// Shared by the layers of one boss.
struct PulsePhases {
  std::uint8_t started = 0;
  std::uint32_t phase_a = 0, phase_b = 0, phase_c = 0;
  bool operator==(const PulsePhases&) const = default;
};
struct PulseOutput {
  bool shown = false;
  std::uint32_t scale = 0, tilt = 0, colour = 0;
  bool operator==(const PulseOutput&) const = default;
};
PulseOutput layer_pulse(LayerPulse& layer, PulsePhases& phases);

// A burst of eight random angle pairs at a point.
struct SparkBurst {
  std::int32_t counter = 0;
  // Each: the two angles, 1.0, then zero.
  std::array<ps2f::Vec4, 8> angles{};
  ps2f::Vec4 position;
  std::int32_t last = 0;
  bool operator==(const SparkBurst&) const = default;
};
SparkBurst spark_burst_new(BattleCtx& ctx, const ps2f::Vec4& position);

// 60 points, each (0, 0, 0, 1.0).
std::vector<ps2f::Vec4> trail_points_new();

struct TravelPose {
  ps2f::Vec4 position, aim;
  bool operator==(const TravelPose&) const = default;
};

struct PartTravel {
  ps2f::Vec4 offset;
  // The goal on entry, the look point on exit.
  ps2f::Vec4 look_point;
  ps2f::Vec4 position;
  // x and y turn by `turn` each frame; z is the travel heading.
  ps2f::Vec4 direction;
  std::uint32_t base_speed = 0;
  // y is the speed.
  ps2f::Vec4 travel;
  std::uint32_t mode = 0;
  std::uint32_t speed_bonus = 0, pitch = 0;
  std::int32_t limited_frames = 0;
  std::uint32_t turn = 0, pitch_base = 0, pitch_gain = 0;
  std::uint32_t input_kind = 0;
  std::int32_t held_speed = 0;
  std::uint32_t saved_speed = 0, top_lift = 0;
  std::uint16_t angle_now = 0, angle_goal = 0;
  std::uint16_t turn_limit = 0, turn_limit_reset = 0;
  std::uint8_t locks = 0, frozen = 0, hold_heading = 0, offset_set = 0, pitch_switch = 0, steering = 0, easing = 0,
               lift_switch = 0;
  bool operator==(const PartTravel&) const = default;

  std::uint32_t& speed() { return travel.y; }
  std::uint32_t& travel_heading() { return direction.z; }
};

// The pad's amount added to the speed, capped at the base speed plus the bonus.
void part_travel_accel(const CameraInputConfig& config, const CameraInput& input, PartTravel& travel);
// One frame of a part the player steers toward the goal.
void part_travel_step(PartTravel& travel, TravelPose& pose, const CameraInputConfig& config, const CameraInput& input,
                      const ps2f::Vec4& current, const ps2f::Vec4& goal);

// Puts part i's slot to rest: withdrawn, its pending byte kept as its resting word.
struct RestRecord {
  std::int32_t resting = 0;
  std::uint8_t pending = 0;
  std::uint8_t rested = 0;
  bool operator==(const RestRecord&) const = default;
};
struct RestingPart {
  Slot slot = 0;
  RestRecord record;
};
void boss_part_rest(std::vector<RestingPart>& parts, std::size_t index, BattleCtx& ctx);

}  // namespace tovel::battle
