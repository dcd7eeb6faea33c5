/*
 * Chooses the heal, cure or revival a party member starts, and whether it does the job itself or
 * passes it to a partner. The turn functions and heal_check pick a target, then go through
 * plan_heal, plan_item_heal or support_with, which weigh skill against item. The outcome is a
 * request filed with party_ai, through request_self for the member's own job or post_request for a
 * partner's. Open requests are looked up again while choosing targets, so that a job already asked
 * for is not filed twice. use_or_ask does the same for a skill its caller names.
 */
#include "tovel/battle/party_ai/support.h"

#include <algorithm>
#include <array>
#include <vector>

#include "tovel/battle/party_ai/requests.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {
namespace {

// A partner may take the job only while the member does not hold back and the area does
// not run the party by call.
bool may_hand_over(const AiCtx& ctx, Slot member) {
  return member_ai(ctx.party_ai, member).hold == 0 && ctx.area.call_mode != 1;
}

// The heal an item's skill gives, as the partner search weighs it.
std::int32_t item_heal(std::int32_t skill) {
  switch (skill) {
    case 150: case 153: return 150;
    case 151: case 154: return 400;
    case 152: case 155: return kFullHeal;
    case 295: return 800;
    default: return 0;
  }
}

// Floats travel as raw 32-bit patterns, so a plain * or / would work on the bits; arithmetic on
// them goes through ps2f.
constexpr std::uint32_t kHundred = 0x42C80000u;        // 100.0
constexpr std::uint32_t kLowestInt = 0xCF000000u;  // -2147483648.0

// Uses up one draw per call, so callers test it last; testing it sooner would shift the later
// results of the same generator. A draw of 8 passes, 7 and 16 do not.
bool bit3(AiCtx& ctx) { return (ctx.random.next_u32() & 8u) != 0; }

// The other members that stand, in party order: present, placed as members (modes 1 to
// 3) and standing or reviving, never the member's own character.
std::vector<Slot> others_standing(const AiCtx& ctx, Slot own) {
  const auto own_char = static_cast<std::uint32_t>(ctx.scene.at(own).head().char_id);
  std::vector<Slot> out;
  // Capped at 3, the size of the member array, so a larger count cannot index past it.
  for (std::size_t i = 0; i < std::min<std::size_t>(ctx.party.count, 3); ++i) {
    const std::optional<Slot> slot = ctx.party.members[i];
    if (!slot || ctx.party.ids[i] == own_char || !ctx.scene.contains(*slot)) continue;
    const Chara& c = ctx.scene.at(*slot);
    const std::int32_t mode = c.placement_mode();
    if (mode >= 1 && mode <= 3 && (c.state == 0 || c.state == 5)) out.push_back(*slot);
  }
  return out;
}

// A partner that casts the skill itself always takes the job of an item casting it (asked
// with the skill's family); one that carries such an item takes it on bit 3 of a draw.
bool handed_to_partner(AiCtx& ctx, Slot member, Slot target, std::int32_t skill, std::uint32_t skill_kind,
                       std::uint32_t item_kind) {
  const auto [found, partner] = find_support_partner(ctx, member, skill);
  // Read after the search has run, so that a value the search leaves there is the one used. Here
  // -1 stands for a partner that casts the skill itself, and the draw is then skipped.
  const std::int32_t helper = ctx.party_ai.support_helper_item;
  if (!found || (helper != -1 && !bit3(ctx))) return false;
  post_request(ctx.tables, ctx.party_ai, member, partner, target, skill_kind, item_kind, helper);
  return true;
}

}  // namespace

// First tells whether a request was filed, second whether the member does the heal itself. {false,
// false} comes back only when the member has no heal skill to use, which is what lets heal_check
// turn to items.
std::pair<bool, bool> plan_heal(AiCtx& ctx, Slot member, Slot target, std::int32_t missing) {
  const std::int32_t best = best_heal(ctx, member);
  if (best == 0) return {false, false};
  // A partner is looked for only when the member's best heal falls short. With 500 missing and a
  // best of 400 the search asks for 400; if it fails or the draw says no, the member still casts
  // its own 400.
  if (best < missing && may_hand_over(ctx, member)) {
    const auto [found, partner] = find_heal_partner(ctx, member, best);
    if (found && ctx.party_ai.heal_helper_item == -1 && bit3(ctx)) {
      post_request(ctx.tables, ctx.party_ai, member, partner, target, kHealBySkill, kHealBySkill, 0);
      return {true, false};
    }
  }
  request_self(ctx.tables.volume, ctx.party_ai, member, kHealBySkill, target, 0);
  return {true, true};
}

// Returns 1 once a request is filed, even one handed to a partner, and 0 only when no item fits.
// support_with differs: there a handed job counts as 0.
std::int32_t plan_item_heal(AiCtx& ctx, Slot member, Slot target, std::int32_t missing) {
  const std::int32_t item = heal_item_for(ctx, member, missing);
  if (item == -1) return 0;
  if (may_hand_over(ctx, member)) {
    // The partner is measured against what the chosen item would give, not against the missing hit
    // points. An item whose skill is 151 makes the search ask for 400.
    const std::int32_t need = item_heal(item_skill(ctx.tables, static_cast<std::uint32_t>(item)));
    const auto [found, partner] = find_heal_partner(ctx, member, need);
    const std::int32_t helper = ctx.party_ai.heal_helper_item;
    if (found && helper == -1) {
      post_request(ctx.tables, ctx.party_ai, member, partner, target, kHealBySkill, kHealBySkill, helper);
      return 1;
    }
    if (found && ctx.random.next_u32() >= 8) {
      post_request(ctx.tables, ctx.party_ai, member, partner, target, kHealByItem, kHealByItem, helper);
      return 1;
    }
  }
  request_self(ctx.tables.volume, ctx.party_ai, member, kHealByItem, target, item);
  return 1;
}

// Picks the member with the fewest hit points below the percent and heals it. The slot comes back
// even when no heal could be filed, so a caller must read the first value to know whether anything
// was done.
std::pair<std::int32_t, std::optional<Slot>> heal_check(AiCtx& ctx, const PartyOrders& orders, Slot member,
                                                        std::uint32_t percent, bool prefer_skill) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  std::array<std::optional<Slot>, 3> tested{};
  // A member told to stay back looks after itself alone.
  if (ai.stay_back != 0) tested[0] = ai.slot;
  else tested = ctx.party.members;
  std::optional<Slot> found;
  std::int32_t fewest = 9999;
  for (const std::optional<Slot> slot : tested) {
    if (!slot || !ctx.scene.contains(*slot)) continue;
    const Chara& c = ctx.scene.at(*slot);
    if (c.party_bits == 0 || (c.state != 0 && c.state != 5)) continue;
    // The percent is applied in float and cut to a whole number before the test: 75.0 of 400 gives
    // 300, so 299 hit points qualify and 300 do not. At 100.0 a member with full hit points is
    // passed over. The give-up test below leaves the whole check, not just this member.
    const std::uint32_t limit_f = ps2f::div(ps2f::mul(percent, ps2f::from_i32(c.max_hp)), kHundred);
    // Past the lowest whole number the console gave up on the check.
    if ((limit_f >> 31) != 0 && (limit_f & 0x7FFFFFFFu) > (kLowestInt & 0x7FFFFFFFu)) return {0, std::nullopt};
    if (c.hp >= ps2f::to_i32(limit_f) || request_open(ctx, kHealBySkill, *slot)) continue;
    const bool fewer = c.hp < fewest;
    // On equal hit points the earlier member stays, unless mode_flag is 1 and the later one has
    // more sp. With 100 hp each and 10 against 30 sp, the second then replaces the first.
    const bool tie_with_more_sp = c.hp == fewest && orders.mode_flag == 1 && found && c.sp > ctx.scene.at(*found).sp;
    if (fewer || tie_with_more_sp) {
      found = slot;
      fewest = c.hp;
    }
  }
  if (!found) return {0, std::nullopt};
  const Chara& c = ctx.scene.at(*found);
  const std::int32_t missing = c.max_hp - c.hp;
  const auto by_skill = [&] { return plan_heal(ctx, member, *found, missing).first ? 1 : 0; };
  const auto by_item = [&] { return plan_item_heal(ctx, member, *found, missing); };
  std::int32_t acted = prefer_skill ? by_skill() : by_item();
  // The other way is tried only if the first filed nothing. A heal already given to a partner
  // counts as acted, so the same wound never gets both a skill and an item request here.
  if (acted == 0) acted = prefer_skill ? by_item() : by_skill();
  return {acted, found};
}

// Files a cure by skill 178 or 179; a skill other than 178 is filed under the kinds of 179.
// Returns 1 only when the member does the job itself. A job handed to a partner gives 0, so
// callers carry on with their next target or step.
std::int32_t support_with(AiCtx& ctx, Slot member, Slot target, std::int32_t skill, bool heed_hold, bool danger) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const Slot own = ai.slot;
  const bool by_skill = knows_skill(ctx, own, skill) && can_afford(ctx.tables, ctx.scene, own, skill);
  const std::int32_t item = item_for_skill(ctx, own, skill);
  const std::uint32_t skill_kind = skill == 178 ? kCureBySkill178 : kCureBySkill179;
  const std::uint32_t item_kind = skill == 178 ? kCureByItem178 : kCureByItem179;
  const std::uint8_t volume = ctx.tables.volume;
  const auto with_skill = [&] {
    request_self(volume, ctx.party_ai, member, skill_kind, target, 0);
    return 1;
  };
  const auto with_item = [&] {
    // Posting the request and drawing are side effects of handed_to_partner, so the hold and call
    // tests must come before it. The member's hold counts here only if the caller asks for it with
    // heed_hold.
    if (!(heed_hold && ai.hold != 0) && ctx.area.call_mode != 1 &&
        handed_to_partner(ctx, member, target, skill, skill_kind, item_kind)) {
      return 0;
    }
    request_self(volume, ctx.party_ai, member, item_kind, target, item);
    return 1;
  };
  // In danger the item goes first and the skill is the fallback for having no item; otherwise the
  // skill goes first and the item is kept.
  if (danger) {
    if (item != -1) return with_item();
    return by_skill ? with_skill() : 0;
  }
  if (by_skill) return with_skill();
  return item != -1 ? with_item() : 0;
}

// Cures one target and leaves its hit points alone. A limit of 0 is replaced by -3 before
// cure_code sees it.
std::int32_t heal_target(AiCtx& ctx, Slot member, Slot target, std::int32_t limit) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  if (ai.hold == 1 && target != ai.slot) return 0;
  const std::int32_t code = cure_code(ctx, member, true, target, limit != 0 ? limit : -3);
  if (code == 0) return 0;
  // Sorts the code into one of two cures: 156 to 158, 163 to 165 and anything above 168 go to
  // skill 178, the rest to 179. So 157 leads to 178, while 159 and 166 lead to 179.
  const bool first_cure = code > 168 || code == 156 || code == 157 || code == 158 || (code >= 163 && code <= 165);
  if (request_open(ctx, first_cure ? kCureBySkill178 : kCureBySkill179, target)) return 0;
  return support_with(ctx, member, target, first_cure ? 178 : 179, true, false);
}

std::int32_t revive_turn(AiCtx& ctx, Slot member, bool /*danger*/) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  if (ai.hold != 0) return 0;
  const Slot own = ai.slot;
  const std::int32_t item = item_for_skill(ctx, own, 180);
  const bool by_skill = knows_skill(ctx, own, 180) && can_afford(ctx.tables, ctx.scene, own, 180);
  if (item == -1 && !by_skill) return 0;
  const auto own_char = static_cast<std::uint32_t>(ctx.scene.at(own).head().char_id);
  std::optional<Slot> target;
  // Stops at the first fallen member in party order that has no revival under way; hit points or
  // role play no part.
  for (std::size_t i = 0; i < std::min<std::size_t>(ctx.party.count, 3) && !target; ++i) {
    const std::optional<Slot> slot = ctx.party.members[i];
    if (!slot || ctx.party.ids[i] == own_char) continue;
    const Chara& c = ctx.scene.at(*slot);
    if (c.state != 0 && c.state != 5 && !request_open(ctx, kReviveBySkill, *slot)) target = slot;
  }
  if (!target) return 0;
  const std::uint8_t volume = ctx.tables.volume;
  if (by_skill) {
    request_self(volume, ctx.party_ai, member, kReviveBySkill, target, 0);
    return 1;
  }
  // The hold was already ruled out at the top, so the call mode is the one test left before asking
  // a partner. Handing over returns 0, as in support_with.
  if (ctx.area.call_mode != 1 && handed_to_partner(ctx, member, *target, 180, kReviveBySkill, kReviveByItem)) return 0;
  request_self(volume, ctx.party_ai, member, kReviveByItem, target, item);
  return 1;
}

std::int32_t heal_turn(AiCtx& ctx, Slot member, std::int32_t limit) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  if (ai.hold != 0) return 0;
  for (const Slot slot : others_standing(ctx, ai.slot)) {
    // A cure handed to a partner gives 0, so the scan goes on and one turn can give out several
    // jobs.
    if (heal_target(ctx, member, slot, limit) == 1) return 1;
  }
  return 0;
}

// Takes the two timers to look at as member pointers. With code 159 either timer leads to skill
// 179; with another code the first leads to 178 and the second to 179. If both run, the first wins
// and the second is left for a later turn.
std::int32_t cure_turn(AiCtx& ctx, Slot member, std::int16_t Chara::* a, std::int32_t code, std::int16_t Chara::* b,
                       bool danger) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  if (ai.hold != 0) return 0;
  for (const Slot slot : others_standing(ctx, ai.slot)) {
    const Chara& c = ctx.scene.at(slot);
    std::int32_t skill = 0;
    if (code == 159) skill = c.*a != 0 || c.*b != 0 ? 179 : 0;
    else if (c.*a != 0) skill = 178;
    else if (c.*b != 0) skill = 179;
    if (skill == 0 || request_open(ctx, skill == 178 ? kCureBySkill178 : kCureBySkill179, slot)) continue;
    if (support_with(ctx, member, slot, skill, false, danger) == 1) return 1;
  }
  return 0;
}

// Cures poison, and sp drain too when both is set. A held member may treat only itself; otherwise
// the lowest hit points win and a tie stays with the earlier member.
std::int32_t drain_cure_turn(AiCtx& ctx, Slot member, bool both, bool danger) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const auto eligible = [&](Slot slot) {
    const Chara& c = ctx.scene.at(slot);
    const bool poison_open = request_open(ctx, kCureBySkill178, slot);
    if (c.poison_timer != 0 && !poison_open) return true;
    // A poisoned target whose poison cure is already open must be refused even if its sp drains:
    // the last line picks 178 whenever poison runs, so letting it through would file that cure a
    // second time.
    return both && c.sp_drain_timer != 0 && !request_open(ctx, kCureBySkill179, slot) &&
           !(c.poison_timer != 0 && poison_open);
  };
  std::optional<Slot> target;
  if (ai.hold != 0) {
    if (eligible(ai.slot)) target = ai.slot;
  } else {
    std::int32_t fewest = 9999;
    for (const std::optional<Slot> slot : ctx.party.members) {
      if (!slot) continue;
      const Chara& c = ctx.scene.at(*slot);
      const std::int32_t mode = c.placement_mode();
      if (mode < 1 || mode > 3 || (c.state != 0 && c.state != 5) || !eligible(*slot) || c.hp >= fewest) continue;
      target = slot;
      fewest = c.hp;
    }
  }
  if (!target) return 0;
  return support_with(ctx, member, *target, ctx.scene.at(*target).poison_timer != 0 ? 178 : 179, false, danger);
}

namespace {

// The skill that stands in for one the member cannot use. No rule of the party's says
// which it is, so there is none.
std::int32_t stand_in_skill(const AiCtx&, Slot, std::int32_t) { return -1; }

}  // namespace

std::uint32_t skill_family(std::int32_t skill) {
  if (skill >= 150 && skill <= 155) return kHealBySkill;
  switch (skill) {
    case 178: return kCureBySkill178;
    case 179: return kCureBySkill179;
    case 180: return kReviveBySkill;
    default: return 0x60000;
  }
}

// Both outcomes without an own request start with false, so the second value tells them apart: -1
// means the skill could not be used, a skill number means a partner was asked.
std::pair<bool, std::int32_t> use_or_ask(AiCtx& ctx, const PartyOrders& orders, Slot member, std::int32_t skill,
                                         bool ask, Slot target) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const Slot own = ai.slot;
  std::int32_t used = skill;
  if (!knows_skill(ctx, own, used) || !can_afford(ctx.tables, ctx.scene, own, used)) {
    used = stand_in_skill(ctx, member, skill);
    if (used == -1) return {false, -1};
  }
  const std::uint32_t family = skill_family(used);
  if (ask && ai.stay_back == 0 && orders.mode_flag != 1) {
    const auto [found, partner] = find_support_partner(ctx, member, used);
    if (found && ctx.party_ai.request_slot == -1 && bit3(ctx)) {
      post_request(ctx.tables, ctx.party_ai, member, partner, target, family, family, used);
      return {false, used};
    }
  }
  request_self(ctx.tables.volume, ctx.party_ai, member, family, target, used);
  return {true, used};
}

}  // namespace tovel::battle::party_ai
