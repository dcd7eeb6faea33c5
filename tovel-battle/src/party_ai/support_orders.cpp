/*
 * Sets the order in which a member tries the support steps and decides when it may try them at
 * all. support_turn is the gate: it checks the member's state, lets a waiting request go first,
 * judges the danger and then runs support_order. support_order walks through revivals, cures and
 * heals until one reports that it acted. Afterwards support_turn closes or narrows the member's
 * permits once the party no longer needs help.
 */
#include "tovel/battle/party_ai/support.h"

namespace tovel::battle::party_ai {
namespace {

constexpr std::uint32_t kWholePercent = 0x42C80000u;    // 100.0
constexpr std::uint32_t kThirdPercent = 0x420554FEu;  // 33.333
constexpr std::uint32_t kThreeQuartersPercent = 0x42960000u;  // 75.0

bool fallen_member(const Chara& c) { return c.state != 0 && c.state != 5; }
// Counts just these four timers; poison and sp drain do not make a member troubled.
bool has_condition(const Chara& c) {
  return c.cond_a_timer != 0 || c.cond_b_timer != 0 || c.cond_c_timer != 0 || c.cond_d_timer != 0;
}

// A heal of the party below the percent; in danger the item before the skill, as every
// support step weighs it.
std::int32_t heal_below(AiCtx& ctx, const PartyOrders& orders, Slot member, std::uint32_t percent, bool danger) {
  return heal_check(ctx, orders, member, percent, !danger).first != 0 ? 1 : 0;
}

}  // namespace

std::int32_t standing_count(const AiCtx& ctx) {
  std::int32_t fallen = 0;
  for (const std::optional<Slot> slot : ctx.party.members) {
    if (slot && fallen_member(ctx.scene.at(*slot))) ++fallen;
  }
  return static_cast<std::int32_t>(ctx.party.count) - fallen;
}

// Gives 1 for danger, 0 for none and -1 when the member itself is down or has a condition. Test
// for 1 and not for nonzero, or -1 would pass as danger.
std::int32_t party_in_danger(const AiCtx& ctx, Slot member) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const Chara& own = ctx.scene.at(ai.slot);
  if (fallen_member(own) || has_condition(own)) return -1;
  if (standing_count(ctx) == 1) return 1;
  std::int32_t troubled = 0, low = 0;
  for (const std::optional<Slot> slot : ctx.party.members) {
    if (!slot || *slot == ai.slot) continue;
    const Chara& c = ctx.scene.at(*slot);
    if (fallen_member(c) || has_condition(c)) ++troubled;
    const auto found = ctx.party_ai.member_ais.find(*slot);
    const std::int32_t alert = found == ctx.party_ai.member_ais.end() ? 0 : found->second.hp_alert;
    // Whole-number division sets the tenth: with 459 max_hp, 45 hit points are low and 46 are not.
    // Without an entry the alert is 0 and the tenth alone decides.
    if (alert >= c.hp || c.max_hp / 10 >= c.hp) ++low;
  }
  const auto others = static_cast<std::int32_t>(ctx.party.count) - 1;
  // The two counts are not added up. In a party of three, one low member and one troubled member
  // give 1 and 1 against 2, which is no danger.
  return low >= others || troubled >= others ? 1 : 0;
}

// The chains stop at the first step that returns nonzero, so their order is the priority. A cure
// or revival handed to a partner returns 0 and the later steps still run.
std::int32_t support_order(AiCtx& ctx, const PartyOrders& orders, Slot member, bool danger) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const bool later = ctx.tables.volume != 0;
  const Slot own = ai.slot;
  const std::optional<Slot> leader = ctx.area.leader;
  const auto cure_c = [&](bool d) { return cure_turn(ctx, member, &Chara::cond_c_timer, 159, &Chara::cond_b_timer, d); };
  const auto cure_d = [&](bool d) { return cure_turn(ctx, member, &Chara::cond_d_timer, 157, &Chara::cond_a_timer, d); };
  // While the party is run by call no step hands a job over, so whatever is filed here is the
  // member's own.
  if (ctx.area.call_mode == 1) {
    if (revive_turn(ctx, member, danger) || cure_c(danger)) return 1;
    if (later && cure_d(danger)) return 1;
    if (heal_below(ctx, orders, member, ai.request_kind == 2 ? kWholePercent : kThirdPercent, danger)) return 1;
    if (!later && cure_d(false)) return 1;
    if (drain_cure_turn(ctx, member, false, false)) return 1;
    if (leader && heal_target(ctx, member, *leader, 0)) return 1;
    if (heal_target(ctx, member, own, 0) || heal_turn(ctx, member, 0)) return 1;
    return heal_below(ctx, orders, member, kThreeQuartersPercent, false);
  }
  if (cure_c(danger) || revive_turn(ctx, member, danger) || drain_cure_turn(ctx, member, later, danger)) return 1;
  if (heal_below(ctx, orders, member, kWholePercent, danger) || cure_d(false)) return 1;
  if (const std::optional<Slot> first = ctx.party.members[0]; first && heal_target(ctx, member, *first, 0)) return 1;
  if (heal_target(ctx, member, own, 0)) return 1;
  return heal_turn(ctx, member, 0);
}

std::pair<bool, std::uint32_t> support_turn(AiCtx& ctx, const PartyOrders& orders, Slot member) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  const bool later = ctx.tables.volume != 0;
  if ((ai.permits & 0x4) == 0) return {false, 0};
  // Past the first volume a turn without urgency runs on every tenth tick: 20 passes, 21 waits.
  if (later && ai.urgent == 0 && ai.tick % 10 != 0) return {false, 0};
  const Chara& own = ctx.scene.at(ai.slot);
  const bool free = !has_condition(own) && (later || own.event_mark == 0) && own.state == 0 && own.skill <= 1;
  const bool following = !later || follow_state_test(ctx, ai.slot, 6) || follow_state_test(ctx, ai.slot, 7);
  if (!free || !following) return {false, 0};
  if (const std::uint32_t waiting = request_for(ctx, member); waiting != 0) return {false, waiting};
  const bool danger = later && party_in_danger(ctx, member) == 1;
  const bool acted = support_order(ctx, orders, member, danger) != 0;
  // party_needs is asked only past the first volume; in volume 0 one full turn is enough to end
  // the permit.
  if (ctx.area.call_mode != 1 && (!later || party_needs(ctx, member, kWholePercent) < 1)) {
    if (ai.order_now == 3) {
      ai.hold = 1;
      // Keeps bit 0x4, so turns go on, but with hold set the member no longer revives or cures
      // others through the turn scans. The other branch clears the bit and the next call stops at
      // its first test.
      ai.permits = 4;
    } else {
      ai.permits = 0;
    }
    if (ai.request == 16) {
      ai.request = -1;
      ai.request_kind = 0;
    }
  }
  // Reached only by a full turn. The early returns leave the urgent mark standing, so the member
  // tries again without waiting for a tenth tick.
  ctx.party_ai.clear_urgent(ai.slot);
  return {acted, 0};
}

}  // namespace tovel::battle::party_ai
