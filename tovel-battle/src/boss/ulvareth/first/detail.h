#pragma once
// What the first form's set-up, phases and acts share: its pattern owner, the busy
// report, the wait list and the small conversions of its scripts.
#include <array>
#include <cstring>
#include <optional>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/ulvareth/first.h"
#include "tovel/battle/scene.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle::ulvareth::first::detail {

using boss_detail::bits;
inline constexpr std::uint16_t kFirstHeld = 3;
inline constexpr std::uint32_t kTwoThirdsPi = 0x40060A92u;  // 2.0943952

inline Chara& self(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }
inline ps2f::Vec4 first_unit_w() { return {0, 0, 0, ps2f::kOne}; }

using Owner = boss::FightOwner<FirstForm, pattern_step, next_pattern>;

inline void wait_list(FirstForm& form, BossPart& part, BattleCtx& ctx) {
  (void)pattern_step(form, part, ctx, boss::kWaitForGood, 0);
}
// The form stays busy through a staged act: the report with its flag, cleared after.
inline void busy_on(BossPart& part, BattleCtx& ctx, std::int32_t flag) {
  boss::leave_field(part, ctx, flag);
}
inline void busy_off(BossPart& part) {
  part.defeated = 0;
  part.defeat_state = -1;
}
// The camera preset the view and the cues read.
inline std::size_t active_preset(const Camera& camera) {
  return camera.selector <= 1 ? 0 : camera.selector == 2 ? 1 : 2;
}
// An effect start (sub-kind 11): the effect, its number, the point and the byte.
inline void push_first_effect(BattleCtx& ctx, std::uint32_t effect, const ps2f::Vec4& point, std::uint8_t byte) {
  std::array<std::uint8_t, 48> out{};
  std::memcpy(out.data(), &effect, 4);
  const std::array<std::uint32_t, 4> lanes{point.x, point.y, point.z, point.w};
  std::memcpy(out.data() + 16, lanes.data(), 16);
  out[32] = byte;
  ctx.push_effect(out, 0);
}
// Whether the slot's target is a living member.
inline bool has_living_target(BattleCtx& ctx) { return ctx.target_alive(self(ctx).target); }

// Phase 1: the act machine; phase 9: the hit reaction.
void act(BossPart& part, FirstForm& form, BattleCtx& ctx);
void react(BossPart& part, FirstForm& form, BattleCtx& ctx);
void staged_attack(BossPart& part, FirstForm& form, BattleCtx& ctx);
void defeat(BossPart& part, FirstForm& form, BattleCtx& ctx);

}  // namespace tovel::battle::ulvareth::first::detail
