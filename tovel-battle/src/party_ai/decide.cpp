/*
 * Runs one decision step for one member and answers for it. The context, orders and request logic
 * travel together in one MemberCx, and the gap and heading are measured first. The inbox is then
 * read and orders are taken before the mode step, so that step works on their results. A member in
 * mode 0 answers -1 and a held one only asks for its turn and answers 0; both leave before the
 * counters move. Otherwise the answer comes from the host event sent, or is 0.
 */
#include "tovel/battle/party_ai/decide.h"

#include "tovel/battle/party_ai/action.h"
#include "tovel/battle/party_ai/inbox.h"
#include "tovel/battle/party_ai/intake.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/battle/party_ai/target.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {

std::int32_t decide(AiCtx& ctx, const PartyOrders& orders, Slot key) {
  RequestLogic logic;
  return decide(ctx, orders, key, logic);
}

std::int32_t decide(AiCtx& ctx, const PartyOrders& orders, Slot key, RequestLogic& logic) {
  MemberCx cx{ctx, orders, logic};
  MemberAi& ai = member_ai_writable(ctx.party_ai, key);
  if (ai.mode == 0) return -1;
  const Slot s = ai.slot;
  const std::uint8_t volume = ctx.tables.volume;
  {
    const Chara& me = ctx.scene.at(s);
    if ((me.flags() & 0xFFFF) != 1) {
      ai.leader_gap = body_gap(volume, ctx.scene, s, ctx.party.members[0]);
      if (ai.target) {
        const Chara& t = ctx.scene.at(*ai.target);
        // The y difference is negated, so a target straight towards smaller y has heading 0:
        // differences of 0 and -5 give atan2f(0, 5).
        ai.target_heading = libm::atan2f(ps2f::sub(t.pos.x, me.pos.x), ps2f::neg(ps2f::sub(t.pos.y, me.pos.y)));
      }
    }
  }
  if (ai.holding != 0) {
    StageCommand turn;
    turn.kind = kEventTurn;
    turn.value = static_cast<std::uint16_t>(ai.hold_angle);
    turn.slot = s;
    (void)world_request(ctx, turn);
    return 0;
  }
  // A member without an id gets one now and has its inbox read from a later call on.
  if (ai.id == MemberAi::kNoId) (void)ctx.party_ai.add_member(key);
  else (void)read_inbox(cx, key);
  (void)watch_level(ctx, key);
  if ((ctx.scene.at(s).party_bits & 7) == 1) take_orders(cx, key);
  else member_ai_writable(ctx.party_ai, key).control_state = 3;
  const std::uint16_t w = ctx.scene.at(s).state;
  const std::int32_t down = mode_number(volume, MemberMode::Down);
  bool step = false;
  // States 4 and 5 step only with a follow record whose lit is 1, and state 0 leaves Down for
  // Follow. Any other state takes no step, yet the frame-over event and the counters still run.
  if (w == 4 || w == 5) {
    const auto f = ctx.party_ai.follow_ais.find(s);
    if (f != ctx.party_ai.follow_ais.end() && f->second.lit == 1) {
      if (ai.mode != down) set_mode(ctx, key, down, false);
      step = true;
    }
  } else if (w == 0) {
    if (ai.mode == down) set_mode(ctx, key, mode_number(volume, MemberMode::Follow), false);
    step = true;
  }
  std::int32_t answer = 0;
  if (step) {
    if (member_ai(ctx.party_ai, key).wants_host_turn != 0) {
      answer = static_cast<std::int32_t>(send_event(ctx, kEventHostTurn, s));
    } else if (orders.setting == 0 && orders.phase != 13) {
      answer = static_cast<std::int32_t>(send_event(ctx, kEventHostStep, s));
    } else if (orders.setting >= 0 && orders.setting <= 2) {
      (void)run_mode(ctx, orders, key, orders.setting == 2, logic);
    }
  }
  (void)send_event(ctx, kEventFrameOver, s);
  MemberAi& after = member_ai_writable(ctx.party_ai, key);
  ++after.decision_count;
  if (after.cooldown > 0) --after.cooldown;
  return answer;
}

}  // namespace tovel::battle::party_ai
