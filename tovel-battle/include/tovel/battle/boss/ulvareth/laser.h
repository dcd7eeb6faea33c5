#pragma once
// Ulvareth's laser, which the third form leaves in its pool as small state variant 6, and
// its reflected beams (variant 7): a head that runs from the laser's origin through a chain of
// eyes to an end point with a fading trail of sixteen segments, flashing every eye it
// passes, and shaking the camera where it lands.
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

// A trail segment's matrix kept with the two points it was worked out from. The trail
// moves down a place a frame, so most segments are drawn again between the same two
// points the frame after; the matrix is worked out anew only when a point differs.
struct SegmentMemo {
  ps2f::Vec4 from, to;
  ps2f::Mat4 matrix;
  bool kept = false;
};

struct LaserBeam final : PoolState, BeamWords {
  // Not part of the beam's state: a copy may keep or drop it and draw the same.
  std::array<SegmentMemo, kTrail> memo{};
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<LaserBeam>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// A mote of the charge: its place, its rotation (a, 0, b, 1), its age, its alpha (0 free)
// and its spin.
struct ChargeMote {
  ps2f::Vec4 position, rotation;
  std::uint32_t frames = 0, alpha = 0, spin = 0;
  bool operator==(const ChargeMote&) const = default;
};
inline constexpr std::size_t kMotes = 128;

// The main laser: the charge round its start, the flash, the beam falling onto the target
// point, the blast there with its hit, and the fade.
struct LaserWords {
  std::array<ChargeMote, kMotes> charge{};
  ps2f::Vec4 start;
  std::uint32_t charge_radius_copy = 0, respawn_clock = 0;
  bool charging = false;
  ps2f::Vec4 start_copy;
  std::uint32_t clock = 0, charge_stage = 0, charge_radius = 0;
  std::int32_t key = 0, beam_on = 0, beam_key = 0;
  ps2f::Vec4 origin, target, rotation, scale;
  std::uint32_t phase_clock = 0, phase = 0;
  std::int32_t key2 = 0;
  bool can_hit = false, alive = false;
  bool operator==(const LaserWords&) const = default;
};

struct Laser final : PoolState, LaserWords {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<Laser>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// The laser from the origin with its rotation and scale toward the target, keyed by the
// two effect keys; it pushes the start's glow and the charge effect.
Laser make(BattleCtx& ctx, const ps2f::Vec4& origin, const ps2f::Vec4& rotation, const ps2f::Vec4& scale,
           const ps2f::Vec4& target, std::int32_t key, std::int32_t key2);
// One frame of the laser in the owner's pool; whether it lives on.
bool step(Laser& laser, BattleCtx& ctx, BossPart& owner);

// A beam from the origin through the chain's points (eye numbers beside them) to the end.
LaserBeam new_beam(BattleCtx& ctx, const ps2f::Vec4& origin, const ps2f::Vec4& end, std::span<const std::uint64_t> chain,
                   std::span<const ps2f::Vec4> points);
// One frame of a beam in the owner's pool; without the form it only answers its alive byte.
bool step_beam(LaserBeam& beam, BattleCtx& ctx, BossPart& owner, third::ThirdForm* form);

}  // namespace tovel::battle::ulvareth::laser
