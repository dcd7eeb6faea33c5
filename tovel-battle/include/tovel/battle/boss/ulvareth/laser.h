#pragma once
// Ulvareth's reflected beams: a head that runs from the laser's origin through a chain of
// eyes to an end point with a fading trail of sixteen segments, flashing every eye it
// passes, and shaking the camera where it lands. Each lives as a small pool state of
// variant 7 in the third form's pool.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tovel/battle/boss/motion.h"
#include "tovel/battle/boss/ulvareth/third.h"

namespace tovel::battle::ulvareth::laser {

inline constexpr std::size_t kTrail = 16;

struct TrailSegment {
  ps2f::Vec4 position;
  std::uint32_t alpha = 0;
  bool done = false;
  bool operator==(const TrailSegment&) const = default;
};

struct BeamWords {
  // The origin, the chain points and the end point.
  std::vector<ps2f::Vec4> path;
  // For every chain point, the number of the eye it belongs to.
  std::vector<std::uint64_t> chain;
  Motion clip;
  // Segment 0 is the head, the others its last fifteen places.
  std::array<TrailSegment, kTrail> trail{};
  std::uint64_t pos = 1;
  std::uint32_t speed = 0;
  std::int32_t shake = 0;
  bool alive = true;
  bool operator==(const BeamWords&) const = default;
};

struct LaserBeam final : PoolState, BeamWords {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<LaserBeam>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// A beam from the origin through the chain's points (eye numbers beside them) to the end.
LaserBeam new_beam(BattleCtx& ctx, const ps2f::Vec4& origin, const ps2f::Vec4& end, std::span<const std::uint64_t> chain,
                   std::span<const ps2f::Vec4> points);
// One frame of a beam in the owner's pool; without the form it only answers its alive byte.
bool step_beam(LaserBeam& beam, BattleCtx& ctx, BossPart& owner, third::ThirdForm* form);

}  // namespace tovel::battle::ulvareth::laser
