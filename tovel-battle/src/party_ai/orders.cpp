// The field menu's orders as the party AI sets a member up for them.
#include "tovel/battle/party_ai/orders.h"

namespace tovel::battle::party_ai {
namespace {

// The tactics the orders choose between: 3 holds the member back, 4 the one order 11
// puts in force, 6 a held-back variant the later volumes keep.
constexpr std::int16_t kHoldBack = 3, kOrder11Tactic = 4, kHeldBackVariant = 6;
// The control states the orders leave for the member's frame: orders 0, 13 and 14 have
// their own, a held-back member 4, and 8 and 16 let the cure and the buff pass run.
constexpr std::uint8_t kControlOrder0 = 3, kControlOrder13 = 1, kControlOrder14 = 2, kControlHeld = 4,
                       kControlFree = 0, kControlCure = 8, kControlBuff = 16;
// The action word of a member record whose own action the order 11 joins.
constexpr std::int16_t kJoinedAction = 5;

void both(MemberAi& ai, std::int16_t tactic) { ai.wanted_tactic = ai.tactic = tactic; }

// The later volumes keep the held-back variant apart; an order other than a tactic turns
// it back into the plain hold.
void plain_hold(MemberAi& ai, bool first_volume) {
  if (!first_volume && ai.wanted_tactic == kHeldBackVariant) ai.wanted_tactic = kHoldBack;
}

void set_up(const AiCtx& ctx, MemberAi& ai, std::int32_t kind) {
  const bool first_volume = ctx.tables.volume == 0;
  const std::int16_t wanted = ai.wanted_tactic;
  switch (kind) {
    case 0:
    case 13:
    case 14:
      if (first_volume) {
        if (wanted == 0 || wanted == 2 || wanted == 3) both(ai, 0);
        ai.control_state = kind == 0 ? kControlOrder0 : kind == 13 ? kControlOrder13 : kControlOrder14;
      } else if (kind != 14) {
        if (wanted == 1 || wanted == 4) ai.tactic = wanted;
        else both(ai, 0);
        ai.control_state = kind == 0 ? kControlOrder0 : kControlOrder13;
      } else {
        if (wanted == 0 || wanted == 2) both(ai, ai.tactic == kHoldBack ? kHeldBackVariant : 0);
        else if (wanted == kHoldBack) both(ai, kHeldBackVariant);
        ai.control_state = kControlOrder14;
      }
      return;
    case 1: case 2: case 3: case 4: case 7: case 8: case 9: case 10: {
      plain_hold(ai, first_volume);
      const auto tactic = static_cast<std::int16_t>(kind <= 4 ? kind - 1 : kind - 7);
      both(ai, tactic);
      if (tactic == kHoldBack) {
        ai.control_state = kControlHeld;
        ai.stay_back = 1;
      } else {
        ai.control_state = kControlFree;
      }
      return;
    }
    case 5:
    case 12:
    case 19: return;
    case 11: {
      plain_hold(ai, first_volume);
      ai.tactic = kOrder11Tactic;
      const Chara& slot = ctx.scene.at(ai.slot);
      if (slot.is_member() && slot.action_word == kJoinedAction) ai.control_state = kControlOrder0;
      return;
    }
    case 15:
    case 16:
    case 17:
    case 18: {
      // Orders 15 to 18 free the member, hold it, or open the cure or the buff pass; the
      // hold and the buff also bring a held-back member forward.
      constexpr std::uint8_t kControls[] = {kControlFree, kControlHeld, kControlCure, kControlBuff};
      plain_hold(ai, first_volume);
      ai.control_state = kControls[kind - 15];
      if (kind == 16 || kind == 18) ai.stay_back = 0;
      return;
    }
    default:
      ai.tactic = 0;
      ai.control_state = kControlFree;
      return;
  }
}

}  // namespace

bool is_blocked(const Scene& scene, Slot slot) {
  const Chara& c = scene.at(slot);
  return c.cond_d_timer != 0 || c.cond_a_timer != 0 || c.cond_b_timer != 0 || c.cond_c_timer != 0;
}

std::uint32_t give_order(AiCtx& ctx, Slot key, std::int32_t kind, std::optional<Slot> target, std::int16_t skill) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, key);
  if (is_blocked(ctx.scene, ai.slot)) {
    StageCommand cannot;
    cannot.kind = kMoveEvent;
    cannot.slot = ai.slot;
    cannot.words[0] = kMoveCannot;
    return world_request(ctx, cannot);
  }
  set_up(ctx, ai, kind);
  ai.wanted_command = static_cast<std::int16_t>(kind);
  ai.cast_skill = skill;
  ai.order_target = target;
  ai.command_state = kOrderWaiting;
  return 0;
}

}  // namespace tovel::battle::party_ai
