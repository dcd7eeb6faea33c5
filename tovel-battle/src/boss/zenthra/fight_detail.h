#pragma once
// What Zenthra's set-up, systems and acts share.
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"

namespace tovel::battle::zenthra {

// The boss reports itself busy (command 9) while an act must not be cut short.
inline void busy_on(BossPart& part, BattleCtx& ctx) {
  boss::leave_field(part, ctx, 0);
}
inline void busy_off(BossPart& part) {
  part.defeated = 0;
  part.defeat_state = -1;
}

}  // namespace tovel::battle::zenthra
