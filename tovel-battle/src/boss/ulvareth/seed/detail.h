#pragma once
// What the seed's spawn, hit reaction and acts share: the glow, the removal and the
// 48-byte effect placements they push.
#include <array>
#include <cstdint>
#include <cstring>

#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/ulvareth/seed.h"

namespace tovel::battle::ulvareth::seed::detail {

// An effect start (sub-kind 11): its word, then the slot, a point and a byte.
inline void push_seed_effect(BattleCtx& ctx, std::uint32_t word, Slot slot, const ps2f::Vec4* point, std::uint8_t byte) {
  std::array<std::uint8_t, 48> placement{};
  std::memcpy(placement.data(), &word, 4);
  std::memcpy(placement.data() + 8, &slot, 8);
  if (point != nullptr) {
    const std::array<std::uint32_t, 4> lanes{point->x, point->y, point->z, point->w};
    std::memcpy(placement.data() + 16, lanes.data(), 16);
  }
  placement[32] = byte;
  ctx.push_effect(placement, 0);
}
// The glow attached to the seed switched off, when it is on.
void glow_off(Seed& seed, BattleCtx& ctx);
// The seed gone dormant: stopped, hidden, off the lists.
void remove(BossPart& part, Seed& seed, BattleCtx& ctx);

}  // namespace tovel::battle::ulvareth::seed::detail
