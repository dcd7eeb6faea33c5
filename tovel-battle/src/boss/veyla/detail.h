#pragma once
// What Veyla's set-up, phases and act machine share.
#include "tovel/battle/boss/veyla.h"
#include "tovel/battle/scene.h"

namespace tovel::battle::veyla::detail {

inline constexpr std::uint16_t kHeld = 3;

inline Chara& me(BattleCtx& ctx) { return ctx.scene->at(ctx.current); }

// Her pattern owner: her own step and resume for the shared interpreter.
using Owner = boss::FightOwner<VeylaSystem, pattern_step, restart_pattern>;

}  // namespace tovel::battle::veyla::detail
