#pragma once
// A boss's shot, one of the small effect tasks its fight steps once a frame. It travels
// along its velocity, drawn and tested against riv everi's hit geometry, until it hits;
// as a burst it grows and fades where it stands while throwing sparks. It draws only
// through effect starts of effect kind 9 (variants 1 to 4): the position, two words and a
// flag as the placement, the variant as the value.
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

struct BattleCtx;

// The variants of effect kind 9 a shot shows.
inline constexpr std::int32_t kShotBody = 1, kShotHit = 2, kShotBurst = 3, kShotSpark = 4;
// The hit geometry a travelling shot is stopped by.
inline constexpr std::uint32_t kShotHitMask = 0x20000000u;

struct ShotTask {
  static constexpr std::int32_t kBurst = 1;

  // 1 a burst; any other value travelling.
  std::int32_t mode = 0;
  ps2f::Vec4 position;
  // Travelling: where it left from (the hit test starts there), the point its drawn
  // direction aims at, and what each frame adds to the position.
  ps2f::Vec4 start, aim, velocity;
  // Burst: lives while the fade is not below zero; the size grows; sparks fly when the
  // countdown runs out.
  std::uint32_t fade = 0, size = 0;
  std::int32_t countdown = 0;
  bool operator==(const ShotTask&) const = default;

  // One frame; whether the task lives on.
  bool step(BattleCtx& ctx);
};

}  // namespace tovel::battle
