#pragma once
// The area fireflies' swarms: small groups of lights that loop along a smooth closed path
// around a drifting centre, leave a trail of fading copies and, in the ordinary kind,
// throw off short-lived sparks. The digital kind (fields of ground 3) loops twice as
// slowly, keeps a longer trail and throws no sparks. Every number comes from the area's
// generator in a fixed order and every position is a console float, so a seed gives the
// same swarms everywhere.
//
// On a real disc: the table of field types the console kept dark is not known, so every
// type shows fireflies, and the area fireflies make no swarms on a night field (which
// fields are at night is that same table). No field or story-map list carries a fireflies
// record (the count and the places), so none is made there; a digital field gets its five
// swarms. Their flag byte is 0, so no room brings any, and a room's own swarm records are
// not read. What they draw goes to the effect host, whose drawing of them is not built, so
// none shows on screen yet.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/rng.h"
#include "tovel/world/systems/fireflies.h"

namespace tovel::field {

// One piece of a curve: the cubic a3 t^3 + a2 t^2 + a1 t + a0 over t in [0, 1], which
// starts at frame `start` and lasts `duration` frames (f32).
struct CurveSegment {
  std::uint32_t knot = 0, a3 = 0, a2 = 0, a1 = 0, a0 = 0, duration = 0;
  std::int32_t start = 0;
  friend bool operator==(const CurveSegment&, const CurveSegment&) = default;
};

// A looping curve through its knots: it comes back to its first value at the loop's end,
// holds a 10-frame tail there and starts again, `looped` being set for that one frame.
struct Curve {
  std::vector<CurveSegment> segments;
  std::uint64_t index = 0;
  std::int32_t time = 0;
  std::uint8_t looped = 0;
  std::int32_t length = 0;
};

// Knot k of n starts at k * (length / (n - 1)), the last at the length itself.
Curve build_curve(std::span<const std::uint32_t> knots, std::int32_t length);
// One frame on; answers the curve's value there.
std::uint32_t curve_step(Curve& c);

// A swarm's spark. How it moves is ours: it flies from where it was thrown along its
// course, turning a little each time its timer runs out, as a resting firefly does; it
// shows at full strength until its last ten frames, then fades out. A spark of the fast
// kind (size 0.7) is carried along with its swarm.
struct SwarmSpark {
  ps2f::Vec4 lift{0, 0, ps2f::kOne, 0}, glow{0, ps2f::kOne, 0, ps2f::kOne};
  std::uint32_t range = 0, counter = 0;
  std::int32_t timer = 0;
  ps2f::Vec4 position, course, travelled;
  std::uint32_t size = 0, speed = 0;
  std::int32_t life = 0;
};
struct SparkPoint {
  ps2f::Vec4 position;
  std::uint32_t scale = 0, third = 0;
  std::uint16_t frame = 0;
};
void spark_particle_step(SwarmSpark& s, Rng& rng);
// The points a spark draws: its own light, once.
std::array<SparkPoint, 1> spark_points(const SwarmSpark& s);

inline constexpr std::size_t kTrailSlots = 16, kSparkSlots = 3;

struct Swarm {
  std::array<Curve, 3> offsets;  // x, y, z from the centre
  std::string head, trail_name;
  std::array<std::uint32_t, kTrailSlots> trail_sizes{};
  std::uint32_t head_size = 0;
  std::array<std::optional<SwarmSpark>, kSparkSlots> sparks;
  std::uint64_t trail_length = 0, trail_capacity = 0;
  ps2f::Vec4 position, centre, previous;
  std::array<ps2f::Vec4, kTrailSlots> trail{};
  std::uint32_t fade = 0;
  std::int32_t counter = 0;
  std::int32_t active_sparks = 0;
  std::int32_t trail_countdown = 0, trail_period = 0;
  std::uint8_t digital = 0;
};

// A swarm at a random place of a world `width` by `depth` (f32 words), over the ground.
Swarm spawn_swarm(bool digital, std::uint32_t width, std::uint32_t depth, const systems::GroundSource& ground,
                  Rng& rng);
// A swarm over `at` (z the ground's height), which it raises by 100 to 299.
Swarm make_swarm(bool digital, std::uint64_t counter, const ps2f::Vec4& at, Rng& rng);
// One frame of motion, trail and sparks; `c.viewer` is the camera.
void step_swarm(Swarm& s, const systems::AmbientContext& c, Rng& rng);
// Appends the swarm's head, trail and spark requests; `effect` is the field type's.
void swarm_requests(Swarm& s, const systems::AmbientContext& c, std::string_view effect, Rng& rng,
                    std::vector<systems::EffectDraw>& out);

// The swarms the area fireflies hand their frames to.
class SwarmList final : public systems::SwarmElements {
 public:
  explicit SwarmList(std::string effect) : effect_(std::move(effect)) {}
  void spawn(bool digital, std::uint32_t width, std::uint32_t depth, const systems::GroundSource& ground,
             Rng& rng) override;
  void step(const systems::AmbientContext& c, Rng& rng) override;
  std::size_t collect(const systems::AmbientContext& c, Rng& rng) override;
  void rebuild(std::span<const std::uint8_t> data, Rng& rng) override;
  const std::vector<systems::EffectDraw>* requests() const override { return &requests_; }
  const std::vector<Swarm>& swarms() const { return swarms_; }

 private:
  std::string effect_;
  std::vector<Swarm> swarms_;
  std::vector<systems::EffectDraw> requests_;
};

}  // namespace tovel::field
