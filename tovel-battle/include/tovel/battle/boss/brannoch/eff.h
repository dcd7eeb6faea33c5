#pragma once
// Brannoch's timed effects: a storm of lightning bolts falling round a point, a field of
// sparks rising out of the ground, and the particle a trail is made of. Each is a plain
// record made once and stepped once a frame through a small host, so the same code runs
// in a boss fight (the battle context) and in the effect engine (the effect world).
//
// Every random value is one 32-bit draw read as signed, times 2^-31 times a scale in
// double precision, kept as a float: a value in [-scale, scale). Each draw counts, since
// the two sides share their generator with everything else that frame.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::brannoch::eff {

// rand, wrap_point, near_image (`unwrap_point`), distance_2d (`plane_distance`), push.
using Host = BattleHost;

enum class BoltState : std::uint8_t { waiting = 0, active = 1, finished = 255 };

struct Bolt {
  static constexpr std::size_t kPoints = 8, kFlickers = 9;
  ps2f::Vec4 ground;
  // Segments grown so far, 0 to 9.
  std::int32_t growth = 0;
  // 0 growing, 1 the strike, 2 and 3 fading.
  std::int32_t phase = 0;
  std::uint32_t brightness = ps2f::kOne;
  std::int32_t dark_frames = 0;
  // Straight above the ground at 1000.0.
  ps2f::Vec4 top;
  std::array<ps2f::Vec4, kPoints> points{};
  ps2f::Vec4 base;
  // This frame's random values for the drawing, and the brightness it draws them at.
  std::int32_t flicker_count = 0;
  std::uint32_t flicker_level = 0;
  std::array<std::uint32_t, kFlickers> flicker{};
  bool alive = true;
  BoltState state = BoltState::waiting;
  std::int32_t delay = 0;
  bool operator==(const Bolt&) const = default;
};

struct BoltStorm final : PoolState {
  std::vector<Bolt> bolts;
  ps2f::Vec4 centre;
  std::int32_t rumble = 0, events = 0;

  std::unique_ptr<PoolState> clone() const override { return std::make_unique<BoltStorm>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// One frame of the storm: whether it runs on, and on the frame its first bolt finished,
// first_done 1 and the storm's centre (where the fight leaves its scorch).
struct StormStep {
  bool running = false;
  std::int32_t first_done = 0;
  ps2f::Vec4 centre;
  bool operator==(const StormStep&) const = default;
};

// `count` bolts `radius` from the centre in random directions, in threes 5 frames apart.
// Eleven draws a bolt. A count past what the console could hold stops the process.
BoltStorm make_rings(Host& host, const ps2f::Vec4& centre, std::uint32_t radius, std::uint64_t count);
StormStep step(BoltStorm& storm, Host& host);

enum class SparkState : std::int32_t { waiting = 0, rising = 1, fading = 2, finished = 3 };

struct Spark {
  ps2f::Vec4 position;
  std::uint32_t angle = 0, one = ps2f::kOne;
  ps2f::Vec4 previous;
  std::uint32_t scale = ps2f::kOne, alpha = ps2f::kOne;
  std::int32_t delay = 0;
  SparkState state = SparkState::waiting;
  std::uint32_t previous_alpha = ps2f::kOne;
  bool operator==(const Spark&) const = default;
};

struct SparkField final : PoolState {
  std::vector<Spark> sparks;
  // Two sizes for the caller (50.0 to 150.0), between a zero word and before a 1.0.
  std::uint32_t first = 0, zero = 0, second = 0, one = ps2f::kOne;
  std::int32_t frames = 0;

  std::unique_ptr<PoolState> clone() const override { return std::make_unique<SparkField>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// `count` sparks within 400.0 of the centre, 1000.0 under the ground, rising one after
// another (five every four frames). Four draws a spark and two for the field.
SparkField make_sparks(Host& host, const ps2f::Vec4& centre, std::int32_t count);
// One frame; true while some spark has not finished. An empty field still counts its frame.
bool step_sparks(SparkField& field, Host& host);

// One particle of a trail, flying from its start toward an end point.
struct TrailParticle {
  ps2f::Vec4 start, velocity, second;
  std::uint32_t pad0 = 0, pitch = 0, yaw = 0, one = ps2f::kOne, pad1 = 0, end_z = 0, pad2 = 0;
  bool operator==(const TrailParticle&) const = default;
};

// The particle's velocity (`speed` along its line) and second vector (`second` along it,
// or none unless `second` is a positive normal float), aimed from start to end across
// the wrapped field.
TrailParticle make_particle(Host& host, const ps2f::Vec4& start, const ps2f::Vec4& end, std::uint32_t speed,
                            std::uint32_t second);

// A trail: particles fired one after another from an origin, each raining down on a point
// scattered round the target, the last one on the target itself.
struct TrailEntry {
  TrailParticle particle;
  std::int32_t delay = 0;
  // Moving, arrived, moved this frame, and its every-eighth cue sent.
  bool active = false, done = false, drawn = false, sounded = false;
  bool operator==(const TrailEntry&) const = default;
};

struct Trail final : PoolState {
  std::vector<TrailEntry> particles;
  bool alive = true;

  std::unique_ptr<PoolState> clone() const override { return std::make_unique<Trail>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

struct TrailStep {
  bool running = false;
  // The last particle's position 200.0 up, on the frames it moved: what a camera follows.
  bool reported = false;
  ps2f::Vec4 head;
  bool operator==(const TrailStep&) const = default;
};

// `count` particles from the origin at `speed`: the first count - 1 aimed within
// `amplitude` of the target with accelerations from 2.0 to 4.0 and waits of 31 to 62
// frames, the last at the target itself with 3.0 after 31 frames. Four draws a scattered
// particle.
Trail make_trail(Host& host, const ps2f::Vec4& origin, const ps2f::Vec4& target, std::uint32_t count,
                 std::uint32_t amplitude, std::uint32_t speed);
// One frame: waiting particles count down, moving ones fly on and speed up, and one that
// has come down to its aim's height arrives with a burst and two cues there (and every
// eighth with a third cue).
TrailStep step_trail(Trail& trail, Host& host);

// The kind-6 pool steps over the records above: sub-kind 0 the trail (its head while it
// reports one), 1 the storm (its centre on the frame the first bolt finished), 2 the
// sparks. A record of another type is a broken invariant.
EffectStepAnswer step_trail_record(PoolState& record, BattleHost& host);
EffectStepAnswer step_storm_record(PoolState& record, BattleHost& host);
EffectStepAnswer step_spark_record(PoolState& record, BattleHost& host);
// The steps a boss's pool and the effect engine's holder run Brannoch's pieces with.
EffectRecordSteps record_steps();

}  // namespace tovel::battle::brannoch::eff
