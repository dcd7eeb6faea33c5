// Riv everi's engage request for the player under the party AI: the attack or skill the
// AI picks for him on the target it names, started through riv everi's own requests.
#include "coryl_detail.h"
#include "tovel/battle/fellow.h"
#include "tovel/battle/party_ai/action.h"
#include "tovel/battle/party_ai/choose.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/data/error.h"

namespace tovel::battle::coryl {
namespace {

constexpr std::uint8_t kNotNow = 0, kStarted = 1, kOutOfReach = 255;
// While walking he swings only when his next stride closes the gap within 30.0.
constexpr std::uint32_t kEngageStride = 0x41F00000u;
// The AI weighs a skill or an item once every 180 frames of his follow clock.
constexpr std::int32_t kChoiceFrames = 180;

bool in_swing(std::int16_t act) { return act == 15 || act == 16; }
// Free to start a skill: mid-swing, or on his feet with no command of his own.
bool free_for_skill(const Chara& c) { return in_swing(c.motion) || (c.motion <= 8 && c.skill_mode == 0); }

// The AI's attack of the frame: the plain attack, or what the ranked choice left (an item
// code when `item`).
std::pair<std::int32_t, bool> choice(AiCtx& ctx, const Chara& c, Slot slot, Slot target) {
  const auto follow = ctx.party_ai.follow_ais.find(slot);
  const bool weigh = follow == ctx.party_ai.follow_ais.end() || follow->second.clock % kChoiceFrames == 0;
  if (!weigh || c.cond_b_timer != 0 || c.cond_c_timer != 0 || !free_for_skill(c) ||
      (party_ai::permits_of(ctx, slot) & 0x3u) == 0) {
    return {kPlainAttack, false};
  }
  const std::int32_t chosen = party_ai::choose_skill(ctx, slot, target);
  if (chosen < 0) return {kPlainAttack, false};
  return {ctx.party_ai.choice, chosen == 2};
}

std::uint8_t plain_attack(AiCtx& ctx, Chara& c, Slot slot, Slot target, std::uint32_t gap, bool withdrawn) {
  if (!in_swing(c.motion) && (c.motion > 6 || c.skill_mode != 0)) return kNotNow;
  if (c.skill == kPlainAttack) {
    if (withdrawn) (void)party_ai::start_skill(ctx, slot, 0, target);
    return kStarted;
  }
  if (withdrawn) return kNotNow;
  MemberAi& ai = party_ai::member_ai_writable(ctx.party_ai, slot);
  if ((c.motion_flags & kMovingBit) != 0) {
    const FollowAi& follow = FollowAi::entry(ctx.party_ai, slot);
    if (!ps2f::lt(ps2f::sub(gap, follow.speed), kEngageStride)) return kOutOfReach;
  } else if (ps2f::lt(attack_reach(ctx.tables, ai.ai_class), gap == kMinusOne ? ai.last_reach : gap)) {
    return kOutOfReach;
  }
  (void)party_ai::start_skill(ctx, slot, kPlainAttack, target);
  ai.attacks += 1;
  return kStarted;
}

std::uint8_t skill_attack(AiCtx& ctx, Chara& c, Slot slot, Slot target, std::int32_t code, bool item,
                          std::uint32_t gap, bool withdrawn) {
  if (!free_for_skill(c)) return kNotNow;
  const std::int32_t skill = item ? party_ai::item_skill(ctx.tables, static_cast<std::uint32_t>(code)) : code;
  if (skill < 0) return kOutOfReach;
  const SkillRow* row = ctx.tables.skill(skill);
  if (row == nullptr || ps2f::lt(row->range(), gap)) return kOutOfReach;
  if (withdrawn) return kNotNow;
  if (item) {
    // The item's use reads and writes the follow record, so both sides agree around it.
    (void)FollowAi::find(ctx.scene, ctx.party_ai, slot);
    (void)party_ai::use_item(ctx, slot, static_cast<std::uint32_t>(code), true, target);
    sync_follow_to_chara(ctx.scene, ctx.party_ai, slot);
  } else {
    (void)party_ai::start_skill(ctx, slot, skill, target);
  }
  MemberAi& ai = party_ai::member_ai_writable(ctx.party_ai, slot);
  ai.attacks += 1;
  const auto id = static_cast<std::int16_t>(ai.id);
  (void)ctx.party_ai.post(party_ai::kDamageDealt, id, id, 0, 0,
                          party_ai::damage_estimate(ctx.tables, ctx.scene, slot, target, skill), target);
  return kStarted;
}

std::uint8_t engage_synced(AiCtx& ctx, Slot slot, Slot target) {
  Chara& c = ctx.scene.at(slot);
  if (c.skill >= 2) return kStarted;
  const auto [code, item] = choice(ctx, c, slot, target);
  c.target = target;
  const std::uint32_t gap = party_ai::body_gap(ctx.tables.volume, ctx.scene, slot, target);
  const bool withdrawn = ctx.scene.at(target).state == 1;
  if (code == kPlainAttack && !item) return plain_attack(ctx, c, slot, target, gap, withdrawn);
  return skill_attack(ctx, c, slot, target, code, item, gap, withdrawn);
}

}  // namespace

std::uint8_t engage(AiCtx& ctx, Slot slot, Slot target) {
  sync_follow_to_chara(ctx.scene, ctx.party_ai, slot);
  const std::uint8_t answer = engage_synced(ctx, slot, target);
  (void)FollowAi::find(ctx.scene, ctx.party_ai, slot);
  return answer;
}

}  // namespace tovel::battle::coryl
