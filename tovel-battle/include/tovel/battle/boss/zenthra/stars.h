#pragma once
// Zenthra's falling stars: stars that fall from the sky onto random points round a centre
// along curves. The battle's act 5 keeps them as one pool object (state kind 1); the
// effect engine steps its own and draws the stars where they stand. Floats are console bits.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tovel/battle/boss/pool.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel {
class Rand;
}

namespace tovel::battle {
struct BattleCtx;
struct BossPart;
}  // namespace tovel::battle

namespace tovel::battle::zenthra {
struct ZenthraSystems;
}

namespace tovel::battle::zenthra::stars {

inline constexpr std::int64_t kStateKind = 1;
inline constexpr std::uint8_t kObjectKind = 10;

struct ShowerWords {
  std::vector<ps2f::Vec4> start, second, third, landing;
  // World positions; (0, 0, 0, 1) until the first step.
  std::vector<ps2f::Vec4> positions;
  std::vector<std::uint32_t> speeds, progress;
  std::vector<std::uint8_t> landed;
  std::vector<std::int32_t> after_landing;
  ps2f::Vec4 centre;
  std::array<std::uint32_t, 3> shake{0x41F00000u, 0x42200000u, 0x42480000u};  // 30, 40, 50
  bool operator==(const ShowerWords&) const = default;
};

struct StarShower final : PoolState, ShowerWords {
  std::unique_ptr<PoolState> clone() const override { return std::make_unique<StarShower>(*this); }
  bool same(const PoolState& other) const override;
  void append_words(std::vector<std::uint32_t>& out) const override;
};

struct StarEvent {
  enum class Kind : std::uint8_t { kLanded, kShake, kStrike };
  Kind kind = Kind::kLanded;
  std::uint32_t star = 0;
  bool operator==(const StarEvent&) const = default;
};

// `count` stars landing within the radius round the centre: three draws a star.
StarShower make(Rand& rand, const ps2f::Vec4& centre, std::uint32_t radius, std::size_t count);
// One frame's move; the frame's events are appended. True while the shower lives.
bool advance(StarShower& shower, std::vector<StarEvent>& events);
// The pool step of state kind 1: the frame's sounds, effects, shakes and the core's strikes.
bool step_object(StarShower& shower, BossPart& part, std::uint8_t fight, const ZenthraSystems& systems,
                 BattleCtx& ctx);

}  // namespace tovel::battle::zenthra::stars
