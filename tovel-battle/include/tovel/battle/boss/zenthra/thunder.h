#pragma once
// Zenthra's thunder strikes: a cluster of jagged bolts standing round a point for a number
// of frames, redrawn with fresh zigzags every frame. The battle's thunderstorm starts them
// as pool objects (state kind 2); the effect engine makes and steps its own with its own
// random source. A strike never hits anybody: the storm's hits are the core's. Also the
// storm's record and the helpers of act 6. Floats are console bits.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/battle/boss/pool.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {
struct BattleCtx;
struct BossPart;
class StateHash;
}  // namespace tovel::battle

namespace tovel::battle::zenthra::thunder {

inline constexpr std::int64_t kStateKind = 2;
inline constexpr std::uint8_t kObjectKind = 17;

// The shape of a strike.
struct ThunderConfig {
  std::uint32_t jitter_x = 0, jitter_y = 0, jitter_z = 0;
  std::uint32_t spare = 0;
  // Radians; each segment's tilt is the base and a random part of the range.
  std::uint32_t tilt_base = 0, tilt_range = 0;
  std::int32_t width_base = 0, width_modulus = 0;
  std::int32_t reserved = 0;
  // 1: the strike announces its start and end with effects and applies its first-frame offset.
  std::uint8_t effect_flag = 0;
  bool operator==(const ThunderConfig&) const = default;
};
void hash_value(StateHash& h, const ThunderConfig& w);

struct ThunderWords {
  std::vector<ps2f::Vec4> bolt_starts;
  std::vector<std::int16_t> segment_counts;
  // Rebuilt every frame: one matrix per segment, all bolts in order.
  std::vector<ps2f::Mat4> segments;
  ps2f::Vec4 position;
  ps2f::Vec4 first_offset;
  std::uint32_t jitter_x = 0, jitter_y = 0, jitter_z = 0, spare = 0;
  std::int32_t ring_radius = 0, reserved = 0, frame = 0;
  std::uint32_t tilt_base = 0, tilt_range = 0;
  std::int32_t width_base = 0, width_modulus = 0;
  std::int32_t life = 0;
  std::uint8_t start_flag = 0, end_flag = 0, done = 0;
  bool operator==(const ThunderWords&) const = default;
};

struct Thunder final : PoolState, ThunderWords {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<Thunder>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// A strike of `bolts` bolts (a negative count counts as 0) on a ring round the position.
Thunder make(Rand& rand, const ps2f::Vec4& position, std::int32_t life, std::int32_t ring_radius, std::int32_t bolts,
             const ThunderConfig& config);
// Regenerates the segments; true while the strike lives.
bool update(Thunder& thunder, Rand& rand);
// One segment of a bolt: the matrix of diag(width, length, width, 1.0) turned about x by
// the tilt and about z by the yaw, placed at `at`; and the step from its foot to its tip
// (w 1.0, which the step does not use).
ps2f::Mat4 segment_matrix(std::uint32_t width, std::uint32_t length, const ps2f::SinCos& tilt,
                          const ps2f::SinCos& yaw, const ps2f::Vec4& at);
ps2f::Vec4 segment_step(const ps2f::SinCos& tilt, const ps2f::SinCos& yaw);
// The pool step of state kind 2: the update with the context's source, and the start and
// end effects.
bool step_object(Thunder& thunder, BattleCtx& ctx);

}  // namespace tovel::battle::zenthra::thunder

namespace tovel::battle::zenthra {

// The storm's parameters, kept in Zenthra's state, rebuilt at act 6's start and written
// back at the end of each of its frames.
struct StormConfig {
  std::int32_t length = 0;
  thunder::ThunderConfig big, member;
  std::int32_t big_radius = 0;
  // -1 none, 0 a fade (command 13) was sent.
  std::int32_t fade_marker = 0;
  std::int16_t big_bolts = 0;
  std::uint8_t variant = 0, spare = 0;
  bool operator==(const StormConfig&) const = default;
};
void hash_value(StateHash& h, const StormConfig& w);
// The record of the fight (index 0 to 3) and variant 0 to 2; the fourth fight's final
// stage takes the third fight's rows.
StormConfig storm_config(std::uint8_t fight, std::uint8_t variant);

struct StrikeSize {
  std::int32_t length = 0, radius = 0;
  std::int16_t bolts = 0;
};
// A strike at the point from the context's source, a pool object of kind 17 with the
// bolt count as its second value: the pool index, or -1 when the pool is full.
std::int32_t thunder_at(BossPart& part, BattleCtx& ctx, const ps2f::Vec4& point, const StrikeSize& size,
                        const thunder::ThunderConfig& config, std::optional<ps2f::Vec4> first_offset);
// The countdown of flashes before the storm: true on the call that ends it (80 calls).
bool flash_countdown(BossPart& part, std::uint8_t fight, BattleCtx& ctx);
// a + the 2-D distance from the point to the slot's position.
std::uint32_t distance_plus(BattleCtx& ctx, Slot slot, const ps2f::Vec4& point, std::uint32_t a);

}  // namespace tovel::battle::zenthra
