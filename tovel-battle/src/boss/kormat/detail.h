#pragma once
// What Kormat's set-up, phases and act machine share.
#include "boss/boss_detail.h"
#include "tovel/battle/boss/kormat.h"
#include "tovel/battle/scene.h"

namespace tovel::battle::kormat::detail {

inline constexpr std::uint16_t kHeld = 3;
inline constexpr std::uint32_t kReach = boss_detail::bits(999999.0f);

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

// His pattern owner: his own step and resume for the shared interpreter.
using Owner = boss::FightOwner<KormatState, pattern_step, restart_pattern>;

}  // namespace tovel::battle::kormat::detail
