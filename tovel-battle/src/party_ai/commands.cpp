// A member's commands as its mode step carries them out.
#include "tovel/battle/party_ai/commands.h"

namespace tovel::battle::party_ai {
namespace {

constexpr std::int16_t kGuardTactic = 6;
// The party item's moves: used with some left (or in the first volume), the last used.
constexpr std::uint64_t kMovePartyItem = 13, kMoveLastPartyItem = 39;
constexpr std::uint32_t kItemUsedMessage = 6, kItemDoneMessage = 7;
// How long a used party item keeps the others from using one.
constexpr std::int32_t kItemWindow = 90;

// The slot may be commanded: on its side, neither stopped nor bound.
bool commandable(const Chara& c) {
  // One running timer of the four is enough to refuse. run_command then answers 0 without touching
  // command_state, so the order is still there at a later call.
  return c.cond_a_timer == 0 && c.cond_b_timer == 0 && c.cond_c_timer == 0 && c.cond_d_timer == 0;
}

// The number of a mode depends on the volume, so it is looked up at each change; in_mode is given
// the volume for the same reason.
void set_mode(MemberCx& cx, Slot key, Mode mode) {
  cx.logic.set_mode(cx.ai, key, mode_number(cx.volume(), mode), false);
}

// Drops the member's target and its follow flags, as coming back or guarding does.
void drop_target(MemberCx& cx, MemberAi& ai) {
  ai.target_set = 0;
  ai.returning = 0;
  ai.target = std::nullopt;
  FollowAi& f = follow_of(cx.ai, ai.slot);
  f.moving = 0;
  f.running = 0;
}

// Clears the member's own target when the leader is on another one that qualifies. The leader's
// target is not copied here, and false means there was nothing to change.
bool join_leader(MemberCx& cx, Slot key) {
  const std::optional<Slot> leader = cx.ai.area.leader;
  if (!leader) return false;
  const auto lf = cx.ai.party_ai.follow_ais.find(*leader);
  if (lf == cx.ai.party_ai.follow_ais.end()) return false;
  const std::optional<Slot> t = lf->second.target;
  if (!t || !cx.ai.scene.contains(*t)) return false;
  const Chara& tc = cx.ai.scene.at(*t);
  // The low byte of the flags must be at least 32 and the state 0 or 1: a byte of 0x1F is refused,
  // 0x20 passes.
  if ((tc.flags() & 0xFFu) < 32 || tc.state > 1) return false;
  const Slot slot = member_ai(cx.ai.party_ai, key).slot;
  // Without this test a member already on the leader's target would lose it again at each run of
  // the command.
  if (member_ai(cx.ai.party_ai, key).target == t) return false;
  cancel_start(cx.ai, slot);
  // A skill still set after cancel_start keeps the target for now. The answer is true and the
  // command stays as it is, so a later run can finish the job.
  if (cx.ai.scene.at(slot).skill != 0) return true;
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  ai.target_set = 0;
  ai.target = std::nullopt;
  return true;
}

bool come_back(MemberCx& cx, Slot key) {
  if (cx.orders.mode_flag != 1) return false;
  cancel_start(cx.ai, member_ai(cx.ai.party_ai, key).slot);
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  if (in_mode(cx.volume(), ai, Mode::Gather)) return true;
  if (ai.returning == 0 || ai.released != 1) drop_target(cx, ai);
  // The mode is set only from outside Follow and Chase, so repeated runs of the command do not
  // restart either of them.
  if (!in_mode(cx.volume(), ai, Mode::Follow) && !in_mode(cx.volume(), ai, Mode::Chase)) set_mode(cx, key, Mode::Follow);
  return true;
}

void aim_order(MemberCx& cx, Slot key) {
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  ai.regrouped = 1;
  const std::optional<Slot> o = ai.order_target;
  cx.logic.offer_target(cx.ai, key, o);
  // Later volumes use the order up here, so the next run of cast() finds none and does not aim
  // again. Volume 0 keeps it, and cast() compares it with the target at each run.
  if (cx.volume() != 0) member_ai_writable(cx.ai.party_ai, key).order_target = std::nullopt;
}

// Works over several runs: the first with a free slot enters Cast mode and aims, later ones hold
// while the target is in the scene, and the last closes the command and returns to Follow.
bool cast(MemberCx& cx, Slot key) {
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  const Slot slot = ai.slot;
  if (!in_mode(cx.volume(), ai, Mode::Cast)) {
    cancel_start(cx.ai, slot);
    if (cx.ai.scene.at(slot).skill != 0) return true;
    set_mode(cx, key, Mode::Cast);
    aim_order(cx, key);
    return true;
  }
  // In volume 0 an empty order counts as a difference too: with no order and slot 3 as target, the
  // empty order is offered. In a later volume the same member keeps slot 3.
  if ((ai.order_target || cx.volume() == 0) && ai.order_target != ai.target) aim_order(cx, key);
  MemberAi& now = member_ai_writable(cx.ai.party_ai, key);
  if (now.target && cx.ai.scene.contains(*now.target)) return true;
  now.regrouped = 1;
  now.target_set = 0;
  now.target = std::nullopt;
  cx.logic.free_reservation(cx.ai, slot);
  now.command = -1;
  now.command_state = 0;
  set_mode(cx, key, Mode::Follow);
  return true;
}

// Answers false when the member already engages the ordered target. Otherwise a skill still set
// after cancel_start delays both the new target and the mode change.
bool engage(MemberCx& cx, Slot key) {
  const MemberAi& ai = member_ai(cx.ai.party_ai, key);
  const std::optional<Slot> o = order_target(cx.ai.tables, cx.ai.party_ai, key);
  if (in_mode(cx.volume(), ai, Mode::Engage) && o == ai.target) return false;
  const Slot slot = ai.slot;
  cancel_start(cx.ai, slot);
  if (cx.ai.scene.at(slot).skill != 0) return true;
  cx.logic.offer_target(cx.ai, key, o);
  set_mode(cx, key, Mode::Engage);
  return true;
}

bool guard(MemberCx& cx, Slot key) {
  if (cx.volume() == 0 || cx.orders.mode_flag != 1) return false;
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  if (ai.tactic != kGuardTactic) return false;
  cancel_start(cx.ai, ai.slot);
  const bool guarding = in_mode(cx.volume(), ai, Mode::Guard);
  if (ai.returning != 0 && (guarding || ai.released != 0)) {
    if (!guarding) set_mode(cx, key, Mode::Guard);
    return true;
  }
  // Together with the test above, this leaves a guarding member alone whether it is returning or
  // not, so its target and follow flags are dropped on entry and not at each run.
  if (ai.returning == 0 && guarding) return true;
  drop_target(cx, ai);
  set_mode(cx, key, Mode::Guard);
  return true;
}

// The party item for all: once per use, with the others kept from theirs for a while.
bool party_item(MemberCx& cx, Slot key) {
  PartyAi& p = cx.ai.party_ai;
  auto closed = [&] {
    MemberAi& ai = member_ai_writable(p, key);
    ai.command = -1;
    ai.command_state = 0;
    return true;
  };
  // Each exit goes through closed(), so the command ends after one attempt, used or not, and the
  // answer is true either way.
  if (p.party_block != 0 || cx.orders.item_lock == 1 || p.recent_kind(kItemDoneMessage, kItemWindow) ||
      p.kind7_pending()) {
    return closed();
  }
  const Slot slot = member_ai(p, key).slot;
  cancel_start(cx.ai, slot);
  // These tests must stay ahead of consume_item, or a busy member would spend the item without
  // using it.
  if (cx.orders.item != -1 || cx.ai.scene.at(slot).skill != 0 || !cx.logic.slot_free(cx.ai, slot, 0)) return closed();
  send_word_event(cx.ai, kPartyItemEvent, slot, kPartyItem);
  const std::int32_t left = consume_item(cx.ai, slot, kPartyItem);
  // In a later volume, 1 left sends move 13 and 0 left sends move 39 with its two extra words;
  // volume 0 sends 13 in both cases.
  if (left > 0 || cx.volume() == 0) send_move(cx.ai, slot, kMovePartyItem);
  else send_move(cx.ai, slot, kMoveLastPartyItem, 3, kPartyItem);
  if (const std::optional<Slot> focus = cx.orders.focus) {
    const auto f = p.member_ais.find(*focus);
    if (f != p.member_ais.end() && f->second.wants_host_turn == 0) send_word_event(cx.ai, kFocusEvent, *focus);
  }
  const auto id = static_cast<std::int16_t>(p.member_id(slot));
  p.post_short(kItemUsedMessage, 0, id, -1, 1);
  p.post_short(kItemDoneMessage, 0, id, -1, 50);
  // While this is not zero, the first test above closes another party_item at once, and the inbox
  // passes over family 1 and the requests.
  p.party_block = cx.ai.scene.at(slot).head().char_id;
  return closed();
}

bool skill_on_order(MemberCx& cx, Slot key) {
  const MemberAi& ai = member_ai(cx.ai.party_ai, key);
  const Slot slot = ai.slot;
  cancel_start(cx.ai, slot);
  if (cx.ai.scene.at(slot).skill != 0) return true;
  // An answer of 0 leaves the order target in place for another try. Any other answer moves the
  // message id on and, in later volumes, clears that target.
  if (cx.logic.use_skill(cx.ai, key, ai.command_arg, ai.order_target) == 0) return true;
  cx.logic.next_message_id(cx.ai, key);
  if (cx.volume() != 0) member_ai_writable(cx.ai.party_ai, key).order_target = std::nullopt;
  return true;
}

}  // namespace

// Acts only on a skill value of 1. Callers that need a free slot read the value again afterwards
// and wait while it is not zero.
void cancel_start(AiCtx& ctx, Slot slot) {
  if (ctx.scene.at(slot).skill == 1) send_word_event(ctx, kStartEvent, slot, 0);
}

// Later volumes read order_target_2, which intake's take() fills for command 11, so aim_order can
// clear order_target without losing the one to engage.
std::optional<Slot> order_target(const Tables& tables, const PartyAi& party_ai, Slot key) {
  const MemberAi& ai = member_ai(party_ai, key);
  return tables.volume == 0 ? ai.order_target : ai.order_target_2;
}

std::int32_t run_command(MemberCx& cx, Slot key) {
  const MemberAi& ai = member_ai(cx.ai.party_ai, key);
  // 1. A command to carry out, on a slot the battle AI drives.
  if (ai.command_state != 1 && ai.command_state != 2) return 0;
  const Chara& c = cx.ai.scene.at(ai.slot);
  if (!ai_driven(c)) return 0;
  // 2. A down, turned, stopped or released member keeps its command for later.
  if (in_mode(cx.volume(), ai, Mode::Down) || !commandable(c) || ai.released != 0) return 0;
  // 3. By kind.
  bool acted = false;
  // Kinds without a case answer 0 here even when intake has taken them, 3 and 16 for example.
  switch (ai.command) {
    case 2: case 8: acted = join_leader(cx, key); break;
    case 4: case 10: acted = come_back(cx, key); break;
    case 5: acted = cast(cx, key); break;
    case 11: acted = engage(cx, key); break;
    case 14: acted = guard(cx, key); break;
    case 19: acted = party_item(cx, key); break;
    case 99: acted = skill_on_order(cx, key); break;
    default: break;
  }
  return acted ? 1 : 0;
}

}  // namespace tovel::battle::party_ai
