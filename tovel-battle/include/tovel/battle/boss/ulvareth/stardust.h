#pragma once
// Ulvareth's stardust, which the second form's act 5 leaves in its pool as small object
// type 4: sixty-four motes round the boss shrink, rise into the sky and fly one by one into
// a star, each joined to it by a flickering bolt (type 5); the screen flashes, the star falls
// onto the target point and a rain of thirty-two shards bursts over the ground while the
// camera shakes. It is all show: the act that starts it lands the damage once it has ended.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tovel/battle/boss/motion.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::ulvareth::stardust {

inline constexpr std::size_t kMotes = 64, kShards = 32, kShardTrail = 16, kBoltPoints = 8;

struct Mote {
  ps2f::Vec4 position, start;
  std::uint32_t alpha = ps2f::kOne;
  // To the star when it set out.
  std::uint32_t distance = 0;
  std::uint32_t size = 0x42200000u;  // 40.0
  std::uint32_t word = 0;
  // 0 waiting to shrink, 1 shrinking, 3 rising, 4 waiting at the star, 5 waiting its bolt,
  // 6 flying in, 7 absorbed.
  std::int16_t state = 0;
  std::int16_t delay = 0;
  bool operator==(const Mote&) const = default;
};

struct TrailPoint {
  ps2f::Vec4 position;
  std::uint32_t alpha = 0;
  bool done = false;
  bool operator==(const TrailPoint&) const = default;
};

inline constexpr std::int32_t kShardFalling = 0, kShardLanded = 1, kShardWaiting = 3;

struct Shard {
  std::array<TrailPoint, kShardTrail> trail{};
  ps2f::Vec4 start, end, velocity;
  std::uint32_t fall_pitch = 0, fall_heading = 0, back_pitch = 0, back_heading = 0;
  std::int32_t state = kShardWaiting;
  bool operator==(const Shard&) const = default;
};

struct Burst {
  std::array<Shard, kShards> shards{};
  Motion clip;
  ps2f::Vec4 origin;
  std::uint32_t clock = 0;
  std::uint8_t active = 1;
  bool operator==(const Burst&) const = default;
};

inline constexpr std::uint32_t kGather = 0, kFlash = 1, kFall = 2, kBurstStage = 3, kOver = 4;

struct StardustWords {
  std::array<Mote, kMotes> motes{};
  ps2f::Vec4 centre, target, star;
  std::optional<Burst> burst;
  std::uint32_t clock = 0, stage = kGather, gathered = 0;
  std::uint32_t fall_speed = 0xC0A00000u;  // -5.0
  std::uint32_t fall_accel = 0xC09CCCCDu;  // -4.9
  std::uint32_t glow = 0, spin = 0;
  bool all_waiting = false;
  bool operator==(const StardustWords&) const = default;
};

struct Stardust final : PoolState, StardustWords {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<Stardust>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

struct BoltWords {
  // Set while the start follows its mote.
  std::uint8_t follow = 1;
  std::int32_t stardust = -1;
  std::uint32_t mote = 0;
  std::array<ps2f::Vec4, kBoltPoints> points{};
  ps2f::Vec4 start, end;
  std::uint32_t width = ps2f::kOne, second = ps2f::kOne;
  std::uint32_t shown = 0, hold = 15;
  bool operator==(const BoltWords&) const = default;
};

struct StardustBolt final : PoolState, BoltWords {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<StardustBolt>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// The stardust round the centre (raised by 200.0) falling onto the target.
Stardust make(BattleCtx& ctx, const ps2f::Vec4& centre, const ps2f::Vec4& target);
// One frame of the stardust at its pool index in the owner's pool; whether it lives on.
bool step(Stardust& stardust, BattleCtx& ctx, BossPart& owner, std::int32_t index);
// One frame of a bolt in the owner's pool; whether it lives on.
bool step_bolt(StardustBolt& bolt, BattleCtx& ctx, BossPart& owner);

// The shard rain over the origin, shard 0 launched at once.
Burst new_burst(BattleCtx& ctx, const ps2f::Vec4& origin);
void aim_shard(Burst& burst, BattleCtx& ctx, std::size_t i);
void launch_shard(Burst& burst, BattleCtx& ctx);

}  // namespace tovel::battle::ulvareth::stardust
