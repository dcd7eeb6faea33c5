/*
 * Carries out a party member's turn against a target: walk toward it, then attack, cast or use an
 * item once it is in reach. act_on_target first checks the target already held and the distance to
 * the leader, asks the world to move the member, and may hand over to attack_turn, which can call
 * choose_skill for something other than a plain attack. The remaining functions switch modes and
 * orders, report level changes and drop a running action. State lives in the member's AI and
 * follow records, and news goes through the message board. Distances are raw float bits and must
 * be compared with the ps2f helpers.
 */
#include "tovel/battle/party_ai/action.h"

#include "tovel/battle/party_ai/choose.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/battle/party_ai/search.h"
#include "tovel/battle/party_ai/target.h"
#include "tovel/data/error.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {
namespace {

constexpr std::uint32_t kStrayGap = 0x455AC000u;  // 3500.0
constexpr std::uint32_t kOrderedReach = 0x44ED8000u;   // 1900.0
constexpr std::uint32_t kCloseGap = 0x43160000u;           // 150.0
constexpr std::uint32_t kStride = 0x41F00000u;         // 30.0
constexpr std::uint32_t kNoReach = 0xBF800000u;       // -1.0
// Where an AI row keeps the reach of a plain attack.
constexpr std::size_t kAttackRangeAt = 12;
constexpr std::uint16_t kTooFarDelay = 40, kLevelDelay = 30;

// The follow states of a member walking in walking_beside its leader, which acts whatever else.
bool walking_beside(std::int16_t fs) { return fs == 15 || fs == 16; }

std::int16_t own_id(const MemberAi& ai) { return static_cast<std::int16_t>(ai.id); }

// The answer is float bits; without a row it is 0, which reads as 0.0 and puts a target at any
// positive distance out of reach.
std::uint32_t attack_range(const Tables& tables, std::size_t ai_class) {
  if (ai_class >= tables.ai_params.size()) return 0;
  return read_u32_at(ByteView{tables.ai_params[ai_class]}, kAttackRangeAt).value_or(0);
}

// Why a member with nothing running may not start an action now: it is on its way
// somewhere (past `bound`) or casting.
bool not_now(std::int16_t fs, const Chara& own, std::int16_t bound) {
  return !walking_beside(fs) && (fs > bound || own.skill_mode != 0);
}

}  // namespace

void set_mode(AiCtx& ctx, Slot member, std::int32_t mode, bool silent) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  // Returning here keeps previous_mode from being overwritten with the same mode.
  if (mode == ai.mode) return;
  if (!silent && ai.id != MemberAi::kNoId) {
    (void)ctx.party_ai.post(kModeChanged | static_cast<std::uint32_t>(mode), own_id(ai), own_id(ai), 0, 0, 0,
                            std::nullopt);
  }
  ai.previous_mode = ai.mode;
  ai.mode = mode;
  if (mode == 1) ai.quiet_turn = 255;
  if (mode == 3) {
    ai.quiet_turn = 1;
    ai.engage_frames = 0;
  }
}

void set_order(AiCtx& ctx, Slot member, std::int16_t order) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  ai.order = order;
  ai.order_now = order;
}

void set_order_now(AiCtx& ctx, Slot member, std::int16_t order) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  const auto f = ctx.party_ai.follow_ais.find(member);
  // Without a follow record, or with its order_gate at 0, the call changes nothing.
  if (f != ctx.party_ai.follow_ais.end() && f->second.order_gate != 0) ai.order_now = order;
}

std::uint8_t permits_of(const AiCtx& ctx, Slot member) { return member_ai(ctx.party_ai, member).permits; }

std::pair<std::int32_t, std::int16_t> watch_level(AiCtx& ctx, Slot member) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  const std::int16_t level = ctx.scene.at(ai.slot).head().level;
  const auto f = ctx.party_ai.follow_ais.find(member);
  const bool led = f != ctx.party_ai.follow_ais.end() && f->second.follow_state == 14;
  std::int32_t answer = 0;
  if (ai.chat_off == 0 && !led && level != ai.last_body) {
    answer = level < ai.last_body ? -1 : 1;
    (void)ctx.party_ai.post(answer < 0 ? kLevelDown : kLevelUp, own_id(ai), -1, 0, kLevelDelay, -1, ai.slot);
  }
  // Stored even when the change went unreported, so a change during follow state 14 is not
  // announced later. A drop from 12 to 10 answers -1, a rise 1.
  ai.last_body = level;
  return {answer, level};
}

// Skill 0 replaces the plain attack, skill 1; other skills run on. The answer is the skill read
// before the change.
std::int16_t stop_attack(AiCtx& ctx, Slot member) {
  const Slot own = member_ai(ctx.party_ai, member).slot;
  const std::int16_t skill = ctx.scene.at(own).skill;
  if (skill == 1) start_skill(ctx, own, 0, std::nullopt);
  return skill;
}

void cancel_action(AiCtx& ctx, Slot member, bool keep_order_5) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  if (ai.request != -1) {
    ai.request = -1;
    ai.request_kind = 0;
    // `order_now` can differ from the standing order, so it is set back to 5 along with it.
    if (keep_order_5 && ai.order == 5) ai.order_now = ai.order = 5;
  }
  ai.engaged = 0;
  ai.target.reset();
  release_follow_target(ctx, member);
}

void act_on_target(AiCtx& ctx, Slot member, Slot target) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  const Slot own = ai.slot;
  const Chara& self = ctx.scene.at(own);
  const bool later = ctx.tables.volume != 0;
  const bool afflicted = self.cond_b_timer != 0 || self.cond_c_timer != 0;
  if (ai.target) {
    const std::uint32_t flags = ctx.scene.at(*ai.target).flags();
    // An afflicted member judges the target it holds by other flags, and only while cond_c_timer
    // runs. Dropping ends the engagement, but this branch does not reset ai.target.
    const bool drop = afflicted ? self.cond_c_timer != 0 && (flags & 0xE0) != 0 : (flags & 0x0700000Fu) != 0;
    if (drop) {
      ai.engaged = 0;
      if (self.skill == 1) stop_attack(ctx, member);
      return;
    }
  }
  // Beside the leader a member that strayed too far in the open says so once and waits.
  if ((self.party_bits & 7) == 1 && !(afflicted && later)) {
    if (ai.too_far != 0) return;
    if (!any_boss_like(ctx.scene) && ctx.area.area_kind == 1 && ps2f::lt(kStrayGap, ai.leader_gap)) {
      ai.too_far = 1;
      // An earlier notice still waiting is cancelled first, so that just one is pending.
      ctx.party_ai.cancel(kTooFar, own_id(ai), own_id(ai));
      (void)ctx.party_ai.post(kTooFar, own_id(ai), own_id(ai), 0, kTooFarDelay, -1, own);
      ai.told_too_far = 1;
      ai.engaged = 0;
      ai.target.reset();
      release_follow_target(ctx, member);
      return;
    }
  }
  bool walk = true;
  // Under order 6 a target within 1900.0, the limit included, is acted on from where the member
  // stands; route_dirty makes the next walk start with approach().
  if (!afflicted && later && ai.order_now == 6 &&
      !ps2f::lt(kOrderedReach, body_gap(ctx.tables.volume, ctx.scene, own, target))) {
    ai.route_dirty = 1;
    FollowAi& follow = FollowAi::entry(ctx.party_ai, member);
    if (follow.moving == 1) follow.moving = 0;
    walk = false;
  }
  if (walk) {
    if (ai.route_dirty != 0) {
      approach(ctx, own, target);
    } else {
      (void)world_event(ctx, kCloseIn, own, std::nullopt);
      const std::uint32_t gap = body_gap(ctx.tables.volume, ctx.scene, own, target);
      // Farther than 150.0, the member is sent a fresh point every 90 ticks of its own counter; at
      // 150.0 or nearer the route is marked for renewal instead.
      if (ps2f::lt(kCloseGap, gap)) {
        if (ai.tick % 90 == 0) {
          if (send_point(ctx, kWalkToPoint, own, ctx.scene.at(target).pos) != 0) ai.route_dirty = 1;
        }
      } else {
        ai.route_dirty = 1;
      }
    }
  }
  const std::uint32_t flags = self.flags();
  if ((flags & 0x01) != 0) {
    StageCommand acts;
    acts.kind = kPlayerActs;
    acts.slot = own;
    // The cast to 16 unsigned bits keeps a negative order from filling the upper bits: -1 travels
    // as 65535.
    acts.words = {1, target, static_cast<std::uint64_t>(static_cast<std::uint16_t>(ai.order_now)), 0};
    (void)world_request(ctx, acts);
    return;
  }
  if ((flags & 0x04) != 0) (void)attack_turn(ctx, member, target);
}

// Answers 1 when the member is busy or went ahead, 0 when it cannot act now, and -1 when the
// target is out of reach or the skill has no row.
std::int32_t attack_turn(AiCtx& ctx, Slot member, Slot target) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const Slot own = ai.slot;
  const Chara& self = ctx.scene.at(own);
  if (self.skill > 1) return 1;
  FollowAi& follow = FollowAi::entry(ctx.party_ai, member);
  const std::int16_t fs = follow.follow_state;
  std::int32_t code = 1;
  bool item = false;
  const bool may_choose = (ai.urgent != 0 || follow.clock % 180 == 0) && self.cond_b_timer == 0 &&
                          self.cond_c_timer == 0 && (walking_beside(fs) || (fs <= 8 && self.skill_mode == 0)) &&
                          (ai.permits & 0x3) != 0;
  if (may_choose) {
    const std::int32_t chosen = choose_skill(ctx, member, target);
    if (chosen == 1 || chosen == 2) {
      // `choice` holds a skill number after 1 and an item code after 2; any other answer leaves
      // the plain attack.
      code = ctx.party_ai.choice;
      item = chosen == 2;
    }
  }
  follow.target = target;
  const std::uint32_t gap = body_gap(ctx.tables.volume, ctx.scene, own, target);
  const Chara& t = ctx.scene.at(target);
  std::int32_t skill = code;
  if (code == 1 && !item) {
    if (not_now(fs, self, 6)) return 0;
    if (self.skill == 1) {
      if (t.state == 1) start_skill(ctx, own, 0, target);
      return 1;
    }
    if (t.state == 1) return 0;
    if (follow.moving != 0) {
      // A moving member counts this step's speed as already covered: 50 away at speed 25 leaves
      // 25, under 30, and it strikes; 60 away at speed 20 leaves 40 and it does not.
      if (!ps2f::lt(ps2f::sub(gap, follow.speed), kStride)) return -1;
    } else {
      // A gap of exactly -1.0 stands for no measurement, so the last known reach is used.
      const std::uint32_t measured = gap == kNoReach ? ai.last_reach : gap;
      if (ps2f::lt(attack_range(ctx.tables, ai.ai_class), measured)) return -1;
    }
    start_skill(ctx, own, 1, follow.target);
  } else {
    if (not_now(fs, self, 8)) return 0;
    // From here `skill` serves for range and damage, while `code` stays the item's own code.
    if (item) skill = item_skill(ctx.tables, static_cast<std::uint32_t>(code));
    const SkillRow* row = ctx.tables.skill(skill);
    if (!row) return -1;
    const bool short_reach = ps2f::lt(row->range(), gap);
    if (t.state == 1) return short_reach ? -1 : 0;
    if (short_reach) return -1;
    if (!item) {
      ctx.party_ai.clear_urgent(own);
      start_skill(ctx, own, skill, follow.target);
    } else if (use_item(ctx, member, static_cast<std::uint32_t>(code), true, target) == 1) {
      ctx.party_ai.clear_urgent(own);
    }
  }
  MemberAi& writable = member_ai_writable(ctx.party_ai, member);
  writable.attacks += 1;
  if (code == 1 && !item) return 1;
  const std::int32_t dealt = follow.target ? damage_estimate(ctx.tables, ctx.scene, own, *follow.target, skill) : 0;
  (void)ctx.party_ai.post(kDamageDealt, own_id(writable), own_id(writable), 0, 0, dealt, follow.target);
  return 1;
}

}  // namespace tovel::battle::party_ai
