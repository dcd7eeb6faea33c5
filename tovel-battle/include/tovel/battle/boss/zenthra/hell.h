#pragma once
// Zenthra's hell: a path thrown out from a point in the camera's direction, up to five
// rings travelling along it, a closing clip and a stream of effect requests. The same state
// and step run as the battle's pool object (state kind 4) and as the effect engine's own
// element; everything it wants done goes through its `BossEffectHost`, so the step never
// touches the battle itself. Floats are console bits.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/boss/motion.h"
#include "tovel/battle/boss/pool.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {
struct BattleCtx;
struct BossPart;
}  // namespace tovel::battle

namespace tovel::battle::zenthra::hell {

inline constexpr std::int64_t kStateKind = 4;
inline constexpr std::uint8_t kObjectKind = 19;
inline constexpr std::size_t kRings = 5;
inline constexpr const char* kClip = "ANM_ex31lhit";

struct HellWords {
  // Handed to the host's `inflict` when the attack finishes.
  std::uint64_t owner = 0;
  std::int32_t reference = 0;
  Motion motion;
  // P0 (the start) to P3, the rings' path; the far point the view looks from.
  std::array<ps2f::Vec4, 4> path{};
  ps2f::Vec4 far;
  std::array<ps2f::Vec4, kRings> rings{};
  ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  ps2f::Vec4 scale{0x41000000u, 0x41000000u, 0x41000000u, ps2f::kOne};  // 8.0
  std::int32_t variant = 0;
  std::array<std::uint32_t, kRings> progress{};
  std::array<std::int32_t, kRings> stage{};
  std::int32_t countdown = 70, ring_count = 3, phase = 0;
  // Set once the last ring has finished the attack: the closing clip runs from the next frame.
  std::uint32_t closing = 0;
  std::int32_t frames = 0;
  // `finished` marks the frame the attack finished; `clipless` a closing without its clip.
  std::uint8_t alive = 1, finished = 0, clipless = 0;
  bool operator==(const HellWords&) const = default;
};

struct Hell final : PoolState, HellWords {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<Hell>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

// A hell from the start point under the camera's angles (yaw the third): six draws from
// the source for its path, the clip looked up. Variant 3 throws the far point 1000.0 up,
// variant 2 lifts the path's first two legs.
Hell make(Rand& rand, const ps2f::Vec4& start, const ps2f::Vec4& camera_angles, std::uint64_t owner,
          std::int32_t reference, std::int32_t variant, const BossAnimLookup& lookup);
// The effect layers the attack draws into: nine for three layers of three slots, then one.
void announce(BossEffectHost& host);
// One frame; true while the attack lives.
bool step(Hell& hell, BossEffectHost& host);

// The fight's start at a point: the hell made from the boss context's camera, its layers
// announced, the tint and scale pushed, the camera in mode 5 with the view saved and the
// object of kind 19 in the part's pool. The pool index, or -1 when the pool was full (the
// hell is then dropped, the rest still done).
std::int32_t start_hell(BossPart& part, BattleCtx& ctx, const ps2f::Vec4& start, std::uint64_t owner,
                        std::int32_t reference, std::int32_t variant);
// Whether a hell lives in the pool.
bool alive_in(const ObjectPool& pool);

}  // namespace tovel::battle::zenthra::hell
