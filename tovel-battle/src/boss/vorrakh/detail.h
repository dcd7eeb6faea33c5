/*
 * Holds the shared reach and lock values and two lookups, one for the acting character and one for
 * the wave's motion.
 */
#pragma once
// What Vorrakh's set-up, phases and act machine share.
#include "boss/boss_detail.h"
#include "tovel/battle/boss/vorrakh.h"
#include "tovel/battle/scene.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::vorrakh::detail {

inline constexpr std::uint32_t kReach = boss_detail::bits(999999.0f);
inline constexpr std::uint16_t kHeld = 3;

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

// A missing wave is fatal, so callers use the reference without a check.
inline Motion& wave_of(BossSystems& others) {
  Motion* wave = boss::find_wave(others);
  if (wave == nullptr) tovel::fatal("Vorrakh's def has a wave");
  return *wave;
}

}  // namespace tovel::battle::vorrakh::detail
