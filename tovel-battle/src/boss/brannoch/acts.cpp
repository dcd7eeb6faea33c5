// Brannoch's act machine: the idle turns, the settle, the wave, the drain's list switch and
// the defeat, with his great attack, prediction, curse, random skill, spell and moves
// beside it.
#include "boss/boss_detail.h"
#include "boss/brannoch/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/brannoch.h"
#include "tovel/battle/boss/ctx.h"

namespace tovel::battle::brannoch {

namespace {

using namespace detail;
using boss_detail::bits;
constexpr std::uint32_t kSettleStep = bits(5.0f), kDefeatReach = bits(2000.0f);

// Acts 1 and 2: back to his idle act, slowing down.
void settle(BossPart& part, BattleCtx& ctx) {
  if (!ps2f::le(part.speed, 0)) {
    const std::uint32_t s = ps2f::sub(part.speed, kSettleStep);
    part.speed = ps2f::le(s, 0) ? 0 : s;
  }
  part.set_act(ctx, part.second_phase != 0 ? 12 : 0, 1, true);
}

// Act 11: drained, he walks the epitaph list.
void drain(BrannochState& state, BossPart& part, BattleCtx& ctx) {
  part.tough = 0;
  part.pattern_set = 3;
  part.pattern_position = 0;
  state.list = 2;
  start_list(state, part, ctx, 3);
  part.set_act(ctx, 12, kHeld, true);
  part.speed = 0;
}

// Act 14: off the lists, the remains left, and once the clip has ended the body stops.
void defeat(BrannochState& state, BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    part.speed = 0;
    part.act_vector = {0, 0, 0, ps2f::kOne};
    ctx.scene->delist(ctx.current);
    ctx.push_command(cmd::Kind17{});
    state.defeat_object = boss::ObjectRef::to(part.defeat(ctx, kDefeatReach, kDefeatReach));
    boss::set_stage(part, 1, part.act_counter());
    return;
  }
  if (state.defeat_object.presence != 0 && state.defeat_object.live(part.pool)) return;
  if (part.motion_ended != 0) part.hold = 1;
}

}  // namespace

void run_act(BrannochState& state, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  switch (part.act) {
    case 0: idle_turn(part, state, ctx); return;
    case 1:
    case 2: settle(part, ctx); return;
    case 4: wave_step(part, state, wave_of(others), ctx, false); return;
    case 11: drain(state, part, ctx); return;
    case 12:
      (void)boss::count_up(part);
      idle_turn(part, state, ctx);
      return;
    case 13: wave_step(part, state, wave_of(others), ctx, true); return;
    case 14: defeat(state, part, ctx); return;
    case 20: (void)restart_pattern(state, part, ctx); return;
    case 23: return;
    case 3: prediction(state, part, ctx); return;
    case 5: great_attack(state, part, ctx); return;
    case 6: curse(state, part, ctx); return;
    case 24: random_skill(state, part, ctx); return;
    case 25: spell(state, part, ctx); return;
    case 7: charge(state, part, ctx); return;
    case 16: walk(state, part, ctx); return;
    case 18: rush(state, part, ctx); return;
    case 21: leap(state, part, ctx); return;
    case 22: spin_shots(state, part, ctx); return;
    default:
      part.set_act(ctx, 0, 0, true);
      return;
  }
}

}  // namespace tovel::battle::brannoch
