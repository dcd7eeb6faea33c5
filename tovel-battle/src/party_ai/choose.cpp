/*
 * Decides what a party member uses against a target and turns the decision into world requests or
 * messages. choose_skill sorts skills within the budget and carried items into a short ranking,
 * best first, and answers with the best or, by a random draw, a lower place; the number chosen is
 * left in party_ai.choice for the caller. cast_on and use_item act at once on a given target,
 * while request_skill only posts a message to the member itself, after checking that the same one
 * is neither waiting nor recent. tables.volume switches several of the rules.
 */
#include "tovel/battle/party_ai/choose.h"

#include <algorithm>
#include <array>
#include <vector>

#include "tovel/battle/party_ai/action.h"
#include "tovel/battle/party_ai/passes.h"
#include "tovel/battle/party_ai/requests.h"
#include "tovel/battle/party_ai/search.h"
#include "tovel/data/error.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::party_ai {
namespace {

constexpr std::uint32_t kHundredPercent = 0x42C80000u;      // 100.0
constexpr std::uint32_t kFourHundred = 0x43C80000u;  // 400.0
// Where an AI row keeps whether a member spares a target it already finishes, and the
// percent of its most skill points below which it rations them.
constexpr std::size_t kFinishRuleAt = 30, kSpReserveAt = 32;
constexpr std::int32_t kReviveSkill = 180, kLastSupportSkill = 303;
// A damage report stays in the predicted hit points for five frames.
constexpr std::int32_t kReportWindow = 5;
constexpr std::uint32_t kDamageReport = 0x10008;
// The member record's class that never takes class-0 skills nor spares a target.
constexpr std::uint16_t kCasterClass = 5;

std::uint16_t ai_row_u16(const Tables& tables, std::size_t ai_class, std::size_t at) {
  if (ai_class >= tables.ai_params.size()) return 0;
  return read_u16_at(ByteView{tables.ai_params[ai_class]}, at).value_or(0);
}

std::uint16_t member_class(const Chara& c) {
  const Param* p = c.member();
  return p ? p->weapon_class : 0;
}

bool attack_skill(const SkillRow& row) { return (row.flags & 0x70003) == 2; }

bool afflicted_any(const Chara& c) {
  return c.cond_a_timer != 0 || c.cond_b_timer != 0 || c.cond_c_timer != 0 || c.cond_d_timer != 0;
}

std::int16_t follow_state_of(const AiCtx& ctx, Slot slot) {
  const auto f = ctx.party_ai.follow_ais.find(slot);
  return f == ctx.party_ai.follow_ais.end() ? 0 : f->second.follow_state;
}

bool flagged_foe_present(const Scene& scene) {
  return std::ranges::any_of(scene.foes, [&](Slot s) { return (scene.at(s).flags() & 0x80) != 0; });
}

// The target's hit points less what the party reported dealing it in the last frames.
std::int32_t predicted_hp(const AiCtx& ctx, Slot target) {
  // The test never matches, so the search visits each entry in the window and the sum builds up on
  // the way. It captures nothing; the sum comes in through the const context, which is why `dealt`
  // is mutable. With 100 hit points and reports of 30 and 20, the answer is 50.
  struct Sum {
    Slot target;
    mutable std::int32_t dealt = 0;
  } sum{target};
  (void)ctx.party_ai.recent_where(
      kReportWindow,
      [](const BoardMessage& m, const void* context) {
        const auto& s = *static_cast<const Sum*>(context);
        if (m.kind == kDamageReport && m.about == s.target) s.dealt += m.value;
        return false;
      },
      &sum);
  return ctx.scene.at(target).hp - sum.dealt;
}

// The chance in percent of taking a lower place: a target well above the member is met
// with its best, one well below with anything.
std::uint32_t lower_pick_chance(const AiCtx& ctx, const Chara& own, const Chara& target) {
  if (ctx.tables.volume == 0) return 22;
  const std::int32_t diff = target.head().level - own.head().level;
  if (diff < -3) return 42;
  if (diff > 3) return 2;
  // Between -3 and 3 the chance falls by 5 for each level the target is ahead: 37 at -3, 22 when
  // equal, 7 at 3. The fixed 42 and 2 continue the same line by one more step.
  return static_cast<std::uint32_t>(22 - 5 * diff);
}

std::uint32_t next_draw(AiCtx& ctx) { return ctx.random.next_u32() >> 3; }

std::int32_t reserve_share(std::int32_t r, std::uint32_t by) { return ps2f::to_i32(ps2f::div(ps2f::from_i32(r), by)); }

}  // namespace

// Finds the highest place a skill of damage `d` and cost `c` may take; nullopt means it ranks
// nowhere. Equal damage alone does not stop a newcomer, which then pushes the earlier entry down.
std::optional<std::size_t> skill_place(const Ranking& places, std::int32_t d, std::int32_t c, const RankRules& rules) {
  for (std::size_t k = 0; k < places.size(); ++k) {
    const RankPlace& p = places[k];
    if (d < p.damage) continue;
    // Dearer than the place's skill, it must hurt that many times more (whole quotients).
    if (p.damage > 0 && p.cost < c && p.cost != 0 && d / p.damage < c / p.cost) continue;
    if (rules.later && d == 0 && p.damage == 0 && p.cost < c) continue;
    // A place that already deals more than the target has left is not displaced by a stronger
    // skill: with 80 left, 100 stays above 150.
    if (!rules.urgent && rules.finish_applies && rules.predicted < p.damage) continue;
    return k;
  }
  return std::nullopt;
}

void rank_at(Ranking& places, std::size_t k, const RankPlace& p) {
  for (std::size_t i = places.size() - 1; i > k; --i) places[i] = places[i - 1];
  places[k] = p;
}

std::uint32_t world_event(AiCtx& ctx, std::uint16_t kind, Slot actor, std::optional<Slot> target,
                          std::uint16_t value) {
  StageCommand c;
  c.kind = kind;
  c.value = value;
  c.slot = actor;
  c.words[0] = target ? 1 : 0;
  c.words[1] = target.value_or(0);
  return world_request(ctx, c);
}

std::uint32_t start_skill(AiCtx& ctx, Slot actor, std::int32_t skill, std::optional<Slot> target) {
  return world_event(ctx, kStartSkill, actor, target, static_cast<std::uint16_t>(skill));
}

std::uint32_t approach(AiCtx& ctx, Slot actor, std::optional<Slot> target) {
  return world_event(ctx, kApproach, actor, target);
}

std::int32_t choose_skill(AiCtx& ctx, Slot member, Slot target) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  // Cleared before the early returns, so a refusal leaves no earlier choice behind.
  ctx.party_ai.choice = -1;
  const Chara& t = ctx.scene.at(target);
  if (t.flags() == 0) return -1;
  const Chara& own = ctx.scene.at(ai.slot);
  const std::vector<std::int16_t> skills = skill_list(ctx.save, own.head().char_id);
  const bool affordable = std::ranges::any_of(skills, [&](std::int16_t s) {
    const SkillRow* row = ctx.tables.skill(s);
    const bool kind = s == 1 || (row && (skill_class(ctx.tables, static_cast<std::uint32_t>(s)) == 0 || attack_skill(*row)));
    return kind && own.sp >= (row ? row->sp_cost : 0);
  });
  if (!affordable && count_items_of_type(ctx, ai.slot, 8) == 0) return -1;

  const bool boss = any_boss_like(ctx.scene);
  std::optional<std::uint32_t> pick;
  // The draws come before the later refusals, and how many are taken depends on their results, so
  // moving them would shift the random stream.
  if (next_draw(ctx) % 100 < lower_pick_chance(ctx, own, t)) {
    pick = next_draw(ctx) % 4 + 1;
    // Against a boss 4 folds into 1, giving place 1 half the picks; otherwise 4 is drawn again
    // below among 1 to 3.
    if (boss && *pick == 4) pick = 1;
  }
  const std::int32_t predicted = predicted_hp(ctx, target);
  if (predicted <= 0) return -1;
  const bool finish = ai_row_u16(ctx.tables, ai.ai_class, kFinishRuleAt) != 0;
  const bool caster = member_class(own) == kCasterClass;
  const bool urgent = ai.urgent != 0;
  // With a plain attack worth 40, a target at 110 is under 120 and is left to plain attacks: on
  // -1, attack_turn keeps its code of 1.
  if (predicted < 3 * damage_estimate(ctx.tables, ctx.scene, ai.slot, target, 1) && finish && !caster && !urgent) {
    return -1;
  }

  // The budget: all the points while above the reserve, else a quarter of a percent of it.
  const std::int32_t reserve = ai_row_u16(ctx.tables, ai.ai_class, kSpReserveAt) * own.max_sp;
  std::int32_t budget = own.sp;
  bool skills_ranked = true;
  // With a share of 40 and 200 points at most, the reserve is 80. At 60 points the budget drops to
  // 20, so skills costing up to 20 are still ranked; below 20 points none is.
  if (own.sp < reserve_share(reserve, kHundredPercent)) {
    budget = reserve_share(reserve, kFourHundred);
    skills_ranked = own.sp >= budget;
  }

  Ranking places{};
  const bool later = ctx.tables.volume != 0;
  const auto rank_pass = [&](std::int32_t wanted_class, bool finish_applies) {
    for (const std::int16_t s : skills) {
      if (s == -1 || (wanted_class == 1 && s >= 2 && s <= 5)) continue;
      const SkillRow* row = ctx.tables.skill(s);
      if (!row || skill_class(ctx.tables, static_cast<std::uint32_t>(s)) != wanted_class || row->sp_cost > budget) {
        continue;
      }
      const std::int32_t d = damage_estimate(ctx.tables, ctx.scene, ai.slot, target, s);
      const std::int32_t c = row->sp_cost;
      const RankRules rules{later, urgent, finish_applies, predicted};
      if (const auto k = skill_place(places, d, c, rules)) rank_at(places, *k, RankPlace{d, c, s, -1});
    }
  };
  if (skills_ranked) {
    // Class 1 goes in first, so a class-0 skill of equal damage and cost can then rank above it.
    if ((ai.permits & 0x2) != 0) rank_pass(1, finish && !caster);
    if ((ai.permits & 0x1) != 0 && !caster) rank_pass(0, finish);
  }
  if ((ai.permits & 0x2) != 0) {
    // Items cost no points, so the cost rules do not apply: damage and the finishing rule alone
    // place them, even when the points were too low to rank skills.
    for (const std::uint32_t code : inventory(ctx.save, own.head().char_id)) {
      const std::int32_t s = item_skill(ctx.tables, code);
      const SkillRow* row = ctx.tables.skill(s);
      if (!row || s == 1 || !attack_skill(*row)) continue;
      const std::int32_t d = damage_estimate(ctx.tables, ctx.scene, ai.slot, target, s);
      for (std::size_t k = 0; k < places.size(); ++k) {
        if (d < places[k].damage || (finish && !caster && predicted < places[k].damage)) continue;
        rank_at(places, k, RankPlace{d, 0, s, static_cast<std::int32_t>(code)});
        break;
      }
    }
  }

  const auto answer = [&](const RankPlace& p) {
    const bool item = p.cost == 0 && p.item != -1;
    ctx.party_ai.choice = item ? p.item : p.skill;
    return item ? 2 : 1;
  };
  if (pick) {
    if (*pick == 4) pick = next_draw(ctx) % 3 + 1;
    std::size_t at = *pick;
    if (places[at].skill != -1 || places[at].item != -1) {
      // Against a boss a pick that would do nothing gives way to the place above it.
      while (boss && at > 0 && places[at].damage == 0) --at;
      if (boss && places[at].damage == 0) return -1;
      return answer(places[at]);
    }
  }
  const RankPlace& best = places[0];
  if (best.item == -1 && best.skill == -1) return -1;
  if (!urgent && best.damage < 1) return -1;
  return answer(best);
}

// Answers 1 when the skill was started, 0 when the member is not free to act, and -1 when the
// skill has no row, costs too much or does not reach. The follow record keeps the target and gap
// even after -1.
std::int32_t use_skill_now(AiCtx& ctx, Slot member, std::int32_t skill, Slot target) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  if (afflicted_any(ctx.scene.at(ai.slot)) || !follow_state_test(ctx, ai.slot, 6)) return 0;
  const std::uint32_t gap = body_gap(ctx.tables.volume, ctx.scene, ai.slot, target);
  FollowAi& follow = FollowAi::entry(ctx.party_ai, member);
  follow.target = target;
  follow.last_gap = gap;
  const SkillRow* row = ctx.tables.skill(skill);
  if (!row || !can_afford(ctx.tables, ctx.scene, ai.slot, skill) || ps2f::lt(row->range(), gap)) return -1;
  start_skill(ctx, ai.slot, skill, target);
  return 1;
}

std::int32_t cast_on(AiCtx& ctx, Slot member, std::int32_t skill, bool given, std::optional<Slot> target) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  const Chara& own = ctx.scene.at(ai.slot);
  const std::int16_t fs = follow_state_of(ctx, ai.slot);
  const bool later = ctx.tables.volume != 0;
  if (later && afflicted_any(own)) return -1;
  if (skill > kLastSupportSkill) return 0;
  if (own.skill > 1) return -1;
  if (fs != 15 && fs != 16 && !(fs <= (later ? 8 : 6) && own.skill_mode == 0)) return -1;
  if (later && own.event_mark != 0 && flagged_foe_present(ctx.scene)) return -1;
  // A target must be in state 0, except that skill 180 also takes other states but 5, the one
  // party.cpp names as reviving.
  const bool takes_it = given && target && ctx.scene.contains(*target) &&
                        (ctx.scene.at(*target).state == 0 || (skill == kReviveSkill && ctx.scene.at(*target).state != 5));
  if (!takes_it) {
    cancel_action(ctx, member, true);
    return 0;
  }
  if ((own.flags() & 0x04) == 0 || (own.flags() & 0x01) != 0) return 0;
  switch (use_skill_now(ctx, member, skill, *target)) {
    case 1:
      if (ai.request == 5) {
        ai.request = -1;
        ai.request_kind = 0;
      }
      return 1;
    case -1:
      approach(ctx, ai.slot, target);
      return -1;
    default:
      return 0;
  }
}

std::pair<bool, std::optional<Slot>> request_skill(AiCtx& ctx, Slot member, std::int32_t skill, bool foes,
                                                   std::int32_t mode) {
  const MemberAi& ai = member_ai(ctx.party_ai, member);
  const Chara& own = ctx.scene.at(ai.slot);
  const bool later = ctx.tables.volume != 0;
  const SkillRow* row = ctx.tables.skill(skill);
  const std::int32_t cost = row ? row->sp_cost : 0;
  // Outside volume 0, mode 2 measures the cost against the member's most points, so a skill it
  // cannot pay for yet still passes.
  const bool can_cast = knows_skill(ctx, ai.slot, skill) && (later && mode == 2 ? own.max_sp : own.sp) >= cost;
  const std::int32_t item = item_for_skill(ctx, ai.slot, skill);
  if (later && row && (row->flags & 0x6000) != 0) {
    // For these skills a message from any member in the last 90 ticks, or one still waiting,
    // blocks the request, whether it names the skill or the item.
    if (ctx.party_ai.category_value_seen(6, skill, 90)) return {false, std::nullopt};
    if (item != -1 && ctx.party_ai.category_value_seen(7, item, 90)) return {false, std::nullopt};
  }
  std::uint32_t kind = 0;
  std::int32_t value = 0, window = 0;
  if (item != -1) {
    kind = kItemSkillRequest, value = item, window = 180;
  } else if (can_cast) {
    kind = kSkillRequest, value = skill, window = 90;
  } else {
    return {false, std::nullopt};
  }
  const auto [found, target] = nearest_for_skill(ctx, member, skill, foes);
  if (!found) return {false, std::nullopt};
  if (later && mode == 1) return {true, target};
  // Delivered messages are in the history and waiting ones on the board, so both are searched. An
  // empty `about` matches any target in the history but just an empty one on the board.
  const auto duplicate = [&](std::optional<Slot> about) {
    if (ctx.party_ai.recent_message(kind, value, window, about)) return true;
    return std::ranges::any_of(ctx.party_ai.board, [&](const BoardMessage& m) {
      return m.in_use != 0 && m.kind == kind && m.value == value && m.about == about;
    });
  };
  const auto id = static_cast<std::int16_t>(ai.id);
  const std::uint16_t delay = request_delay(ctx.tables.volume, ctx.party_ai, member);
  const auto post = [&](std::optional<Slot> about) {
    (void)ctx.party_ai.post(kind, id, id, 0, delay, value, about);
    return std::pair{true, about};
  };
  if (!duplicate(target)) return post(target);
  // Volume 0 gives up when the nearest target is already spoken for; the others try the candidates
  // in scratch from place 1 up to the first empty one.
  if (!later) return {false, std::nullopt};
  for (std::size_t i = 1; i < ctx.party_ai.scratch.size(); ++i) {
    const std::optional<Slot> candidate = ctx.party_ai.scratch[i];
    if (!candidate) break;
    if (!duplicate(candidate)) return post(candidate);
  }
  return {false, std::nullopt};
}

// Answers 0 both for a refusal and for a support item that was used, so 0 does not mean that
// nothing was spent; other used items answer 1. A refusal also cancels the member's current
// action, while -1 leaves it standing.
std::int32_t use_item(AiCtx& ctx, Slot member, std::uint32_t code, bool really, std::optional<Slot> target) {
  MemberAi& ai = member_ai_writable(ctx.party_ai, member);
  const Chara& own = ctx.scene.at(ai.slot);
  const bool later = ctx.tables.volume != 0;
  const auto refuse = [&] {
    cancel_action(ctx, member, false);
    return 0;
  };
  if (own.cond_a_timer != 0 || own.cond_d_timer != 0 || own.cond_c_timer != 0) return refuse();
  if (!later && own.event_mark != 0) return refuse();
  if (later) {
    if (own.cond_b_timer != 0) return refuse();
    const std::int16_t fs = follow_state_of(ctx, ai.slot);
    if (own.skill > 1 || !((fs < 9 && own.skill_mode == 0) || fs == 15 || fs == 16)) return refuse();
    if (own.event_mark != 0 && flagged_foe_present(ctx.scene)) return -1;
  }
  // The upper 16 bits are the category and the lower 16 the id: 0x000A0012 is category 10, id 18,
  // which counts as support below.
  const std::uint32_t category = code >> 16;
  if (category < 10 || category > 15 || !really || !target || !ctx.scene.contains(*target)) return refuse();
  const std::optional<std::int32_t> count = item_count(ctx, ai.slot, code);
  if (!count || *count == 0) return refuse();
  if (ctx.scene.at(*target).state >= 2 && item_skill(ctx.tables, code) != kReviveSkill) return refuse();
  StageCommand use;
  use.kind = kUseItem;
  use.word = code;
  use.slot = ai.slot;
  use.words[0] = 1;
  use.words[1] = *target;
  (void)world_request(ctx, use);
  (void)consume_item(ctx, ai.slot, code);
  if (later) {
    StageCommand chat;
    chat.kind = kChatEvent;
    chat.slot = ai.slot;
    chat.word64 = kItemUsedEvent;
    // `count` was read before the item was consumed, so 1 means this was the last: the event then
    // carries 3 instead of 2.
    chat.words = {code, *count == 1 ? 3u : 2u, 0, 0};
    (void)world_request(ctx, chat);
  }
  if (ai.request == 99) {
    ai.request = -1;
    ai.request_kind = 0;
  }
  const std::uint32_t id = code & 0xFFFF;
  const bool support = category >= 13 || (category == 10 && id >= 18 && id <= 22);
  return support ? 0 : 1;
}

}  // namespace tovel::battle::party_ai
