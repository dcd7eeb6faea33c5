#include "tovel/battle/enemy_ai/action.h"

#include <algorithm>
#include <array>

#include "tovel/battle/refresh.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::enemy_ai {
namespace {

constexpr std::uint32_t kWeakest = 0x40000, kItemSearch = 0x10000, kCondition = 0x20000;
constexpr std::int32_t kSeekDowned = 180;
constexpr std::uint32_t kUnseenRank = 0x447A0000u;  // 1000.0
constexpr std::size_t kCandidates = 6;

std::size_t listed_count(const EnemyState& s) {
  return static_cast<std::size_t>(std::clamp<std::int32_t>(s.candidate_count, 0, kCandidates));
}

// Fixed skills weigh differently: the do-nothing ones and the downed search not at all,
// the condition skills and the buffs more.
std::uint32_t weight_factor(std::int16_t id) {
  if ((id >= 150 && id <= 155) || id == kSeekDowned) return 0;
  if (id >= 175 && id <= 177) return 0x3FC00000u;  // 1.5
  if (id >= 156 && id <= 162) return 0x3FA66666u;  // 1.3
  return ps2f::kOne;
}

std::optional<std::size_t> own_skill_index(std::uint8_t list) {
  switch (list) {
    case 0: return 0;
    case 1: return 1;
    case 4: return 2;
    case 5: return 3;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Slot> item_foe_search(const Scene& scene, std::uint8_t volume, Slot slot, std::uint32_t reach,
                                    std::int32_t code) {
  for (const Slot f : scene.foes) {
    if (!scene.within_reach(volume, slot, f, reach)) continue;
    // A part's values may sit with its owner; the copy fetched from there is what counts.
    if (param_by_code(scene.lent_copy(f).get(), code) != 0) return f;
  }
  return std::nullopt;
}

const SkillRow* resolve_skill(const Tables& tables, std::int32_t row, const SkillRef& ref) {
  if (ref.tag == SkillRef::kTable) return tables.skill(ref.index);
  if (ref.tag != SkillRef::kOwn || row < 0 || static_cast<std::size_t>(row) >= tables.enemies.size()) return nullptr;
  const auto i = own_skill_index(ref.list);
  return i ? &tables.enemies[static_cast<std::size_t>(row)].skills[*i] : nullptr;
}

void fill_candidates(const Tables& tables, EnemyState& s, std::uint64_t flags) {
  const FoeAi& ai = foe_ai(tables, s.row);
  const EnemyEntry& entry = tables.enemies[static_cast<std::size_t>(s.row)];
  // A row has an inline skill when the skill carries a name.
  const auto has_own = [&](std::size_t i) { return !entry.skills[i].name.empty(); };
  const auto on = [&](int byte) { return ((flags >> (8 * byte)) & 1u) != 0; };
  std::size_t n = 0;
  const auto own = [&](std::uint8_t kind, std::uint8_t list) {
    ActionCandidate& c = s.candidates[n++];
    c.kind = kind;
    c.skill = {.tag = SkillRef::kOwn, .list = list, .index = -1};
    c.skill_id = -1;
  };
  const auto table = [&](std::uint8_t kind, std::int16_t id) {
    ActionCandidate& c = s.candidates[n++];
    c.kind = kind;
    c.skill = {.tag = SkillRef::kTable, .list = 0, .index = id};
    c.skill_id = id;
  };
  if (on(0) && has_own(0)) own(0, 0);
  if (on(1) && has_own(1)) own(1, 1);
  if (on(2) && ai.table_skills[0] != 0) table(2, ai.table_skills[0]);
  if (on(3) && ai.table_skills[1] != 0) table(3, ai.table_skills[1]);
  if (on(4) && has_own(2)) own(4, 4);
  if (on(5) && has_own(3)) own(5, 5);
  s.candidate_count = static_cast<std::int32_t>(n);
  weigh_candidates(s);
}

void weigh_candidates(EnemyState& s) {
  if (s.candidate_count < 1) return;
  const std::size_t m = listed_count(s);
  const std::uint32_t share = ps2f::div(ps2f::kOne, ps2f::from_i32(s.candidate_count));
  std::array<std::uint32_t, kCandidates> w{};
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < m; ++i) {
    w[i] = ps2f::mul(share, weight_factor(s.candidates[i].skill_id));
    sum = ps2f::add(sum, w[i]);
  }
  for (std::size_t i = 0; i < m; ++i) s.candidates[i].weight = ps2f::div(w[i], sum);
}

std::optional<Slot> support_target(EnemyCx& cx, Slot slot, std::uint32_t own_health, std::int32_t skill_id,
                                   std::uint32_t reach, std::uint32_t flags) {
  if (skill_id == -1) return std::nullopt;
  const Scene& scene = *cx.scene;
  const std::uint8_t volume = cx.tables->volume;
  std::optional<Slot> best;
  std::uint32_t best_rank = 0;
  const auto offer = [&](Slot s, std::uint32_t rank) {
    if (!best || ps2f::lt(rank, best_rank)) best = s, best_rank = rank;
  };
  if ((flags & kWeakest) != 0) {
    for (const Slot f : scene.foes) {
      const Chara& c = scene.at(f);
      if (c.state != 0) continue;
      std::uint32_t health = own_health;
      if (f != slot) {
        if (!ps2f::lt(distance_2d(volume, scene.at(slot).center, c.center), reach)) continue;
        // The caller's own state is out; a fellow without one counts as spent.
        health = f < cx.states->size() && (*cx.states)[f].present() ? (*cx.states)[f].health : 0;
      }
      if (ps2f::lt(health, kHalf)) offer(f, health);
    }
    return best;
  }
  if ((flags & kItemSearch) != 0) return item_foe_search(scene, volume, slot, reach, skill_id);
  if ((flags & kCondition) != 0) {
    for (const Slot p : scene.party) {
      const Chara& c = scene.at(p);
      if (c.state != 0) continue;
      if (p != slot && !ps2f::lt(distance_2d(volume, scene.at(slot).center, c.center), reach)) continue;
      if (param_by_code(c, skill_id) != 0 || !condition_roll(c, skill_id, scene.contains(p), *cx.rand)) continue;
      const std::uint32_t rank = c.no_loss != 0 ? kUnseenRank : ps2f::from_i32(c.params()[14] + c.params()[15]);
      offer(p, rank);
    }
    return best;
  }
  return std::nullopt;
}

std::int32_t check_candidates(EnemyCx& cx, Slot slot, EnemyState& s) {
  if (s.candidate_count <= 0) return 0;
  const Tables& tables = *cx.tables;
  Scene& scene = *cx.scene;
  std::int32_t enabled = 0;
  for (std::size_t i = 0; i < listed_count(s); ++i) {
    ActionCandidate& c = s.candidates[i];
    // 1. The skill: kinds 2 and 3 by their table id, the others by their reference.
    SkillRef ref = c.skill;
    if (c.kind == 2 || c.kind == 3) ref = {.tag = SkillRef::kTable, .list = 0, .index = c.skill_id};
    const SkillRow* skill = ref.tag == SkillRef::kNone ? nullptr : resolve_skill(tables, s.row, ref);
    if (skill == nullptr) {
      c.enabled = 0;
      continue;
    }
    const std::int32_t id = ref.tag == SkillRef::kTable ? ref.index : -1;
    const std::uint32_t reach = skill->range();
    // 2. Its target.
    std::optional<Slot> target;
    if (id == kSeekDowned) {
      target = scene.find_target(cx.player, tables.volume, slot, 0x60, 2, reach);
      c.priority = 1;
      c.in_reach = target.has_value();
    } else if ((skill->flags & kWeakest) != 0 || (skill->flags & (kItemSearch | kCondition)) != 0) {
      target = support_target(cx, slot, s.health, id, reach, skill->flags);
      c.priority = (skill->flags & kWeakest) != 0 ? 1 : 0;
      c.in_reach = target.has_value();
    } else {
      target = s.target;
      c.priority = 0;
      c.in_reach = ps2f::le(s.gap, reach);
    }
    // 3. and 4. Paid for and in reach.
    c.affordable = scene.at(slot).sp >= skill->sp_cost;
    if (c.affordable != 0 && c.in_reach != 0) {
      c.enabled = 1;
      c.target = target;
      c.skill_id = static_cast<std::int16_t>(id);
      c.skill = ref;
      ++enabled;
    } else {
      c.enabled = 0;
    }
  }
  return enabled;
}

void select_candidate(EnemyState& s, std::size_t index) {
  if (index >= kCandidates) tovel::fatal("a candidate past the six");
  const ActionCandidate& c = s.candidates[index];
  s.action_value = c.skill_id;
  s.action = c.skill;
  s.action_target = c.target;
  s.action_kind = static_cast<std::uint16_t>(static_cast<std::int8_t>(c.kind));
  s.action_kind_copy = static_cast<std::int16_t>(static_cast<std::int8_t>(c.kind));
}

bool choose_action(EnemyCx& cx, Slot slot, EnemyState& s) {
  const Chara& me = cx.scene->at(slot);
  // 1. Held fast.
  if (bind_count(me) != 0 || stop_count(me) != 0) return false;
  // 2. and 3. A confused foe only lashes out with its first candidate at its own target.
  const std::int32_t n = check_candidates(cx, slot, s);
  if (turn_count(me) != 0 || confuse_count(me) != 0) {
    const ActionCandidate& first = s.candidates[0];
    if (first.enabled == 0) return false;
    s.action_value = -1;
    s.action = first.skill;
    s.action_target = s.target;
    s.action_kind = static_cast<std::uint16_t>(static_cast<std::int8_t>(first.kind));
    s.action_kind_copy = static_cast<std::int16_t>(static_cast<std::int8_t>(first.kind));
    return true;
  }
  if (n == 0) return false;
  // 5. A priority candidate first.
  const std::size_t m = listed_count(s);
  for (std::size_t i = 0; i < m; ++i) {
    if (s.candidates[i].enabled != 0 && s.candidates[i].priority != 0) {
      select_candidate(s, i);
      return true;
    }
  }
  // 6. to 9. The others by weight.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < m; ++i) {
    if (s.candidates[i].enabled != 0) sum = ps2f::add(sum, s.candidates[i].weight);
  }
  std::array<std::uint32_t, kCandidates> chance{};
  for (std::size_t i = 0; i < m; ++i) {
    chance[i] = s.candidates[i].enabled != 0 ? ps2f::div(s.candidates[i].weight, sum) : 0;
  }
  const std::uint32_t r = random_fraction(*cx.rand);
  std::uint32_t acc = 0;
  for (std::size_t i = 0; i < m; ++i) {
    if (ps2f::order_key(chance[i]) == 0) continue;
    acc = ps2f::add(acc, chance[i]);
    if (ps2f::lt(r, acc)) {
      if (s.candidates[i].enabled == 0) return false;
      select_candidate(s, i);
      return true;
    }
  }
  return false;
}

TakenAction take_action(EnemyCx& cx, Slot slot) {
  return with_state(cx, slot, [&](EnemyState& s) {
    TakenAction out;
    if (s.action_kind > 1) {
      cx.requests.push_back({.kind = MotionRequest::kAction, .skill = s.action});
      if (s.action_kind == 4 || s.action_kind == 5) {
        Chara& me = cx.scene->at(slot);
        const SkillRow* skill = resolve_skill(*cx.tables, s.row, s.action);
        const std::int32_t cost = skill ? skill->sp_cost : 0;
        out.outcome = 4;
        if (me.sp >= cost) {
          me.sp = static_cast<std::int16_t>(me.sp - cost);
          out.value = 1;
        }
      } else if (s.action_kind == 2 || s.action_kind == 3) {
        out.outcome = s.action_target ? 1 : 0;
        out.value = s.action_target.value_or(0);
      }
    }
    out.action_value = s.action_value;
    return out;
  });
}

CheckedAction check_action(EnemyCx& cx, Slot slot) {
  return with_state(cx, slot, [&](EnemyState& s) {
    CheckedAction out{.target = s.action_target.value_or(0), .skill = {}};
    const Scene& scene = *cx.scene;
    if (!s.action_target || !scene.contains(*s.action_target)) return out;
    if (s.action_value != kSeekDowned && scene.at(*s.action_target).state != 0) return out;
    const SkillRow* skill = resolve_skill(*cx.tables, s.row, s.action);
    if (skill == nullptr || !ps2f::le(s.gap, skill->range())) return out;
    out.skill = s.action;
    return out;
  });
}

bool choose_action(EnemyCx& cx, Slot slot) {
  return with_state(cx, slot, [&](EnemyState& s) { return choose_action(cx, slot, s); });
}

}  // namespace tovel::battle::enemy_ai
