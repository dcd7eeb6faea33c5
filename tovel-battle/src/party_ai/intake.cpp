// A member's command intake: the wanted command taken, refused or left waiting, and the
// command in force watched to its end.
#include "tovel/battle/party_ai/intake.h"

#include <algorithm>

#include "tovel/battle/party_ai/passes.h"
#include "tovel/battle/party_ai/search.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {
namespace {

// The gaps are written as single-precision bit patterns, the form in which they are handed to
// ps2f::lt and ps2f::le.
constexpr std::uint32_t kWaitGap = 0x44DAC000u;     // 1750.0
constexpr std::uint32_t kEngageGap = 0x455AC000u;   // 3500.0
constexpr std::uint32_t kItemAmount = 0x42C80000u;  // 100.0

// The moves the refusals are known to say: blocked, not standing, no item to choose, no
// order in force, the party item barred and the member busy.
constexpr std::uint64_t kMoveNotStanding = 3, kMoveNoItemLeft = 5, kMoveNeedsOrder = 6, kMoveItemBarred = 8,
                        kMoveItemBusy = 10;

// The four refusals whose words only a volume's trace gives stay silent: they close the
// command without touching the member's control state.
constexpr RefusalRow kRefusals[] = {
    {Refusal::NotStanding, kMoveNotStanding, true},
    {Refusal::Blocked, kMoveCannot, true},
    {Refusal::NeedsModeFlag, kMoveNeedsOrder, true},
    {Refusal::NoCastSkill, std::nullopt, false},
    {Refusal::NoItemChoice, std::nullopt, false},
    {Refusal::NoItemLeft, kMoveNoItemLeft, true},
    {Refusal::NothingChosen, std::nullopt, false},
    {Refusal::NoCureTarget, kMoveNeedsOrder, true},
    {Refusal::NothingToBuff, std::nullopt, false},
    {Refusal::PartyItemBarred, kMoveItemBarred, true},
    {Refusal::NoPartyItem, std::nullopt, false},
    {Refusal::PartyItemBusy, kMoveItemBusy, true},
};

// With these values neither run_command nor watch() does anything for the member until an order is
// taken.
void close(MemberAi& ai) {
  ai.command = -1;
  ai.command_state = 0;
}

// Says the refusal (the not-standing one only when a draw has bits 3 and 4 clear) and
// closes the command; answers 0.
std::int32_t refuse(MemberCx& cx, Slot key, Refusal check) {
  // The result is used without a check for the end of the table, so each Refusal passed in must
  // have a row there.
  const RefusalRow& row = *std::ranges::find(kRefusals, check, &RefusalRow::check);
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  const Slot slot = ai.slot;
  bool say = row.move.has_value();
  // About one draw in four passes: 0x07 has both bits clear and speaks, 0x08 stays silent. The
  // command is closed either way, and the other refusals make no draw.
  if (check == Refusal::NotStanding) say = (cx.ai.random.next_u32() & 0x18) == 0;
  if (say) send_move(cx.ai, slot, *row.move);
  if (row.refused_close) end_command(cx.ai.tables, cx.ai.party_ai, key, true);
  else close(member_ai_writable(cx.ai.party_ai, key));
  return 0;
}

bool side_changed(const Chara& c) { return c.cond_b_timer != 0 || c.cond_c_timer != 0; }

// Must run after check_command, which may have changed wanted_command and command_arg.
void take(MemberCx& cx, Slot key) {
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  ai.command = ai.wanted_command;
  ai.command_frames = 0;
  ai.command_state = kCommandTaken;
  send_move(cx.ai, ai.slot, kMoveTaken, static_cast<std::uint64_t>(static_cast<std::int64_t>(ai.command)));
  ai.regrouped = 1;
  // With released set, run_command leaves the member alone, so these two commands work by letting
  // it go and not through a handler there.
  if ((ai.command == 3 || ai.command == 9) && cx.orders.setting != 0) ai.released = 1;
  // The engage order gets its own copy, which order_target() reads in later volumes.
  if (ai.command == 11) ai.order_target_2 = ai.order_target;
  const Chara& c = cx.ai.scene.at(ai.slot);
  if (c.is_member() && c.action_word == kJoinedActionWord) ai.control_state = 2;
}

// The first volume takes again a command already in force, unless the member is down or
// blocked, which closes it. True when the command was dealt with here.
bool retake(MemberCx& cx, Slot key) {
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  // A different command answers false and goes through check_command. The same one, such as 5
  // while 5 is in force, is taken again without the skill checks of check_cast.
  if (ai.command != ai.wanted_command) return false;
  if (cx.ai.scene.at(ai.slot).state != 0) {
    if ((cx.ai.random.next_u32() & 0x18) == 0) send_move(cx.ai, ai.slot, kMoveNotStanding);
  } else if (is_blocked(cx.ai.scene, ai.slot)) {
    send_move(cx.ai, ai.slot, kMoveCannot);
  } else {
    ai.urgent = 1;
    take(cx, key);
    return true;
  }
  MemberAi& again = member_ai_writable(cx.ai.party_ai, key);
  again.command = -1;
  again.command_state = kCommandClosed;
  return true;
}

void watch(MemberCx& cx, MemberAi& ai) {
  const Chara& c = cx.ai.scene.at(ai.slot);
  switch (ai.command) {
    case 1: case 2: case 4: case 13: case 14: case 17:
      // These commands last as long as the party's order does. When it ends, a member on the
      // hold-back tactic keeps its control state and the others go back to 0.
      if (cx.orders.mode_flag == 1) return;
      close(ai);
      if (ai.tactic != kHoldBackTactic) ai.control_state = 0;
      return;
    case 3:
    case 9:
      // The count starts at 0 and grows after each watch, so with setting 0 the command still runs
      // at 899 and closes at 900. With other settings only the mode flag counts.
      if (cx.orders.setting == 0 ? ai.command_frames > 899 : cx.orders.mode_flag != 1) close(ai);
      return;
    case 5: {
      const auto f = cx.ai.party_ai.follow_ais.find(ai.slot);
      // Without an ordered target any aim will do; with one, the follow record must hold that same
      // slot before the cast counts as done.
      const bool aimed = !ai.order_target ||
                         (f != cx.ai.party_ai.follow_ais.end() && f->second.target && f->second.target == ai.order_target);
      if ((c.skill == ai.cast_skill && aimed) || side_changed(c)) close(ai);
      return;
    }
    case 11: {
      const std::optional<Slot> o = ai.order_target;
      const bool standing = o && cx.ai.scene.contains(*o) && cx.ai.scene.at(*o).state == 0;
      // Outside setting 2 a gap of exactly 3500.0 is still near and anything above it closes the
      // command. A target that has left the scene or is no longer in state 0 closes it at any
      // distance.
      const bool near = cx.orders.setting == 2 || ps2f::le(ai.leader_gap, kEngageGap) || !ps2f::lt(0, ai.leader_gap);
      if (!(standing && near)) close(ai);
      return;
    }
    default: return;
  }
}

void order_word(MemberCx& cx, MemberAi& ai) {
  switch (cx.orders.order_word) {
    case 1:
      if (ai.tactic == kHoldBackTactic) {
        ai.control_state = kControlHeldBack;
        ai.stay_back = 1;
      }
      return;
    case 3:
      // Looks at the old tactic, so it has to come before the assignment below. Leaving the
      // hold-back tactic clears the whole control state.
      if (ai.tactic == kHoldBackTactic) {
        ai.control_state = 0;
        ai.stay_back = 0;
      }
      ai.wanted_tactic = ai.tactic = static_cast<std::int16_t>(cx.orders.tactic);
      if (cx.orders.tactic == kHoldBackTactic) {
        ai.control_state = kControlHeldBack;
        ai.stay_back = 1;
      } else {
        // Clears the two low bits and keeps the rest: 7 becomes 4. The bit of value 4 is the one
        // the inbox tests before its low-health message.
        ai.control_state &= static_cast<std::uint8_t>(~3u);
        ai.stay_back = 0;
      }
      // A change of tactic ends the command in force, except 16 and 18, which run on.
      if (ai.command != 16 && ai.command != 18) close(ai);
      return;
    case 5:
      // The move is said once, since the flag is cleared with it; host_turn is cleared in either
      // case.
      if (ai.quiet_turn != 0) {
        send_move(cx.ai, ai.slot, kMoveQuietTurn);
        ai.quiet_turn = 0;
      }
      ai.host_turn = 0;
      return;
    default: return;
  }
}

// Orders 0, 13 and 14 want the party's order in force; 13 and 14 mark whom they found
// (a member with an AI record) for a cure now, else the member itself.
std::int32_t check_order(MemberCx& cx, Slot key, std::int16_t wanted) {
  if (cx.orders.mode_flag != 1) return refuse(cx, key, Refusal::NeedsModeFlag);
  std::optional<Slot> found;
  if (wanted == 13) found = cx.logic.target_search(cx.ai, key, 0, kMaskFoes);
  if (wanted == 14) {
    found = cx.logic.target_search(cx.ai, key, 1, kMaskFoes);
    if (!found) found = cx.logic.second_search(cx.ai, key);
  }
  // An empty search is no refusal: the order is accepted and the member marks itself. For 14 the
  // second search runs only when the first found nobody.
  const bool recorded = found && cx.ai.party_ai.member_ais.contains(*found);
  set_cure_now(cx.ai.party_ai, recorded ? *found : key);
  return 1;
}

std::int32_t check_cast(MemberCx& cx, Slot key) {
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  const Slot slot = ai.slot;
  const std::int32_t skill = ai.cast_skill;
  if (cx.logic.usable_skill(cx.ai, key, skill) && can_afford(cx.ai.tables, cx.ai.scene, slot, skill)) {
    ai.urgent = 1;
    return 1;
  }
  // Turns the order into command 99 with the other skill as its argument. take() then takes 99,
  // and run_command hands it to skill_on_order instead of cast.
  const std::int32_t other = cx.logic.replacement_skill(cx.ai, key, skill);
  if (other == -1) return refuse(cx, key, Refusal::NoCastSkill);
  MemberAi& again = member_ai_writable(cx.ai.party_ai, key);
  again.wanted_command = 99;
  again.command_arg = other;
  return 1;
}

std::int32_t check_party_item(MemberCx& cx, Slot key) {
  const Slot slot = member_ai(cx.ai.party_ai, key).slot;
  const bool group_empty = cx.orders.item_group[0] == 4 && cx.orders.item == -1;
  if (cx.orders.setting != 2 || group_empty) return refuse(cx, key, Refusal::PartyItemBarred);
  if (item_count(cx.ai, slot, kPartyItem).value_or(0) <= 0) return refuse(cx, key, Refusal::NoPartyItem);
  // Tested last, so a member that is both busy and without the item is refused for the missing
  // item. A count that cannot be read was already treated as 0.
  if (member_free(cx.ai, slot) && cx.ai.scene.at(slot).skill == 0) return 1;
  return refuse(cx, key, Refusal::PartyItemBusy);
}

}  // namespace

std::span<const RefusalRow> refusal_rows() { return kRefusals; }

void set_cure_now(PartyAi& party_ai, Slot key) { member_ai_writable(party_ai, key).urgent = 1; }

void end_command(const Tables& tables, PartyAi& party_ai, Slot key, bool refused) {
  MemberAi& ai = member_ai_writable(party_ai, key);
  // Later volumes recognise holding back by a different wanted tactic than volume 0, and the
  // ordinary end below turns it back into kHoldBackTactic.
  const bool hold = tables.volume == 0 ? ai.wanted_tactic == kHoldBackTactic : ai.wanted_tactic == kHeldBackTactic;
  // A refusal goes through fall_back and leaves before the hold rule, so it does not change the
  // wanted tactic here.
  if (refused) {
    fall_back(ai);
    close(ai);
    return;
  }
  if (hold) {
    if (tables.volume != 0) ai.wanted_tactic = ai.tactic = kHoldBackTactic;
    ai.control_state = kControlHeldBack;
    ai.stay_back = 1;
  } else {
    ai.control_state = 0;
  }
  ai.command = -1;
  ai.command_state = kCommandClosed;
}

// Answers 1 when the order may be taken. 0 means that refuse() has already closed it, so the
// caller must not take it. State and blocking come first for each command.
std::int32_t check_command(MemberCx& cx, Slot key) {
  const MemberAi& ai = member_ai(cx.ai.party_ai, key);
  const Chara& c = cx.ai.scene.at(ai.slot);
  if (c.state != 0) return refuse(cx, key, Refusal::NotStanding);
  if (is_blocked(cx.ai.scene, ai.slot)) return refuse(cx, key, Refusal::Blocked);
  const std::int16_t wanted = ai.wanted_command;
  switch (wanted) {
    case 0: case 13: case 14: return check_order(cx, key, wanted);
    case 5: return check_cast(cx, key);
    case 16: {
      // The same parameter carries the integer 1 in volume 0 and the bit pattern of 100.0 in later
      // volumes.
      const std::uint32_t amount = cx.volume() == 0 ? 1 : kItemAmount;
      const std::int32_t choice = cx.logic.item_choice(cx.ai, cx.orders, key, amount);
      if (choice == -2) return refuse(cx, key, Refusal::NoItemChoice);
      if (choice == -1) return refuse(cx, key, Refusal::NoItemLeft);
      if (choice == 0) return refuse(cx, key, Refusal::NothingChosen);
      set_cure_now(cx.ai.party_ai, key);
      return 1;
    }
    case 17: {
      // The three conditions share one refusal, and slot_free is asked only after a target was
      // found.
      const bool found = cx.orders.mode_flag == 1 && cx.logic.target_search(cx.ai, key, -2, kMaskFoes) &&
                         cx.logic.slot_free(cx.ai, ai.slot, 7);
      return found ? 1 : refuse(cx, key, Refusal::NoCureTarget);
    }
    case 18:
      // Volume 0 skips the search and accepts the command as it is.
      if (cx.volume() != 0 && status_pass_search(cx, key, kBuffPass).answer == -1) {
        return refuse(cx, key, Refusal::NothingToBuff);
      }
      set_cure_now(cx.ai.party_ai, key);
      return 1;
    case 19: return check_party_item(cx, key);
    default: return 1;
  }
}

void take_orders(MemberCx& cx, Slot key) {
  MemberAi& ai = member_ai_writable(cx.ai.party_ai, key);
  // 1. A follow record that takes no AI tactic drops the member's.
  const auto f = cx.ai.party_ai.follow_ais.find(ai.slot);
  if (f != cx.ai.party_ai.follow_ais.end() && f->second.ai_on == 0 && ai.tactic != 0) ai.tactic = 0;
  // 2. The state of the command.
  if (ai.command_state == kCommandTaken) {
    // One step for each call: an order taken below becomes kCommandRun at a later call at the
    // earliest, and only once the member is free.
    if (member_free(cx.ai, ai.slot)) ai.command_state = kCommandRun;
  } else if (ai.command_state == kOrderWaiting) {
    // A member let go far from its leader keeps its order waiting until it comes back.
    const bool waits = ai.released == 1 && ps2f::lt(kWaitGap, ai.leader_gap);
    // The comparison is strict, so a released member waits at 1750.5 but not at exactly 1750.0.
    if (!waits) {
      // Cleared before the order is taken, because run_command skips a released member; take() may
      // set it again for commands 3 and 9.
      ai.released = 0;
      // A true from retake also covers the case where it closed the command, so check_command must
      // not run after it.
      const bool dealt = cx.volume() == 0 && retake(cx, key);
      if (!dealt && check_command(cx, key) != 0) take(cx, key);
    }
  }
  // 3. The command in force runs on or ends.
  MemberAi& now = member_ai_writable(cx.ai.party_ai, key);
  // Watches even a command taken a moment ago: command 1 taken while the mode flag is not 1 closes
  // again in this same call.
  watch(cx, now);
  // 4. Its frames, and the party's order word.
  now.command_frames = static_cast<std::int16_t>(static_cast<std::uint16_t>(now.command_frames) + 1u);
  // Comes last, so a new tactic can also end a command taken in this call.
  order_word(cx, now);
}

}  // namespace tovel::battle::party_ai
