#pragma once
// What Tessik's set-up, phases, acts, leaves and laser share.
#include <cstdint>

#include "boss/boss_detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/tessik.h"
#include "tovel/battle/scene.h"

namespace tovel::battle::tessik::detail {

using boss_detail::bits;
inline constexpr std::uint16_t kHeld = 3;
inline constexpr std::uint32_t kReach = boss_detail::bits(999999.0f);

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

// Speed 0 and no act vector.
inline void still(BossPart& part) {
  part.speed = 0;
  part.act_vector = {0, 0, 0, ps2f::kOne};
}
inline std::int16_t idle_act(const TessikState& state) { return state.drained != 0 ? 12 : 0; }

// `angle` turned toward `target` by 1/16 (shift 8) or 1/32 (shift 9) of the way through
// 16-bit angles.
std::uint32_t turned_toward(std::uint32_t angle, std::uint32_t target, unsigned shift);
// The speed rises to `top` in one step unless it is already there.
void rise_to(BossPart& part, std::uint32_t top);
// The attack takes Tessik off the field, hits off; and its return.
void withdraw(BossPart& part, BattleCtx& ctx);
void come_back(BossPart& part, BattleCtx& ctx);
// The leaf's flags as Tessik reads them: out while armed, halted while its body holds.
bool leaf_out(boss::LentPart& leaf);
bool leaf_halted(const boss::LentPart& leaf);
std::size_t leaves_out(TessikLeaves& leaves);
// The acts of the attacks, the leaf orders and the defeat.
void wave_act(BossPart& part, TessikState& state, Motion& wave, BattleCtx& ctx);
void drained_wave_act(BossPart& part, TessikState& state, Motion& wave, BattleCtx& ctx);
void grab_act(BossPart& part, BattleCtx& ctx);
void camera_grab_act(BossPart& part, TessikState& state, BattleCtx& ctx);
void drain_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx);
void defeat_act(BossPart& part, TessikState& state, BattleCtx& ctx);
void laser_act(BossPart& part, TessikState& state, TessikLaser& laser, BattleCtx& ctx);
void recall_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx);
void rise_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx);
void landing_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx);
void deploy_act(BossPart& part, TessikState& state, TessikLeaves& leaves, BattleCtx& ctx);
// Phase 8's special views while `camera_mode` is 3.
void place_views(BossPart& part, TessikState& state, BattleCtx& ctx);

}  // namespace tovel::battle::tessik::detail
