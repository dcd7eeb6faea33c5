#include "tovel/world/effect_hit.h"

#include "tovel/battle/damage.h"
#include "tovel/battle/geometry.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat_ops.h"

namespace tovel::world {
namespace {

// An effect's hit may fill a protect gauge as the action's own blows do.
constexpr battle::HitOptions kEffectHitOptions{0, 1};

std::optional<std::int32_t> action_of(const EffectHit& hit) {
  if (const auto* s = std::get_if<ActionStrike>(&hit)) return s->action;
  if (const auto* a = std::get_if<AttackerHit>(&hit)) return a->action;
  return std::nullopt;
}

battle::RunningAction* first_with_id(std::vector<battle::RunningAction>& actions, std::int32_t id) {
  for (battle::RunningAction& a : actions) {
    if (a.id == static_cast<std::uint32_t>(id)) return &a;
  }
  return nullptr;
}

}  // namespace

CombatLink combat_link(CombatState& state, const AreaCommon& common, const TownState& place, battle::Notes& notes) {
  CombatLink link;
  link.player_slot = state.player_slot;
  link.tables = state.shared ? &state.shared->tables : nullptr;
  link.scene = &state.scene;
  link.random = &state.world_random;
  link.wrap = combat_bounds(common, place);
  link.actions = &state.flow;
  link.notes = &notes;
  return link;
}

void apply_effect_hit(const CombatLink& link, const EffectHit& hit) {
  // 1. No combat state, no hit.
  if (link.actions == nullptr || link.tables == nullptr) return;
  // 2. The skill row.
  const auto skill = static_cast<std::int32_t>(std::visit([](const auto& h) { return h.skill; }, hit));
  if (skill < 0 || static_cast<std::size_t>(skill) >= link.tables->skills.size()) return;
  const battle::SkillRow& row = link.tables->skills[static_cast<std::size_t>(skill)];
  // 3. The launching action's hit counter, read under a shared borrow given back before
  // the damage; an action that has finished takes its effect's hit with it.
  const std::optional<std::int32_t> action = action_of(hit);
  std::int16_t counter = 0;
  if (action) {
    const auto flow = link.actions->borrow();
    const battle::RunningAction* found = nullptr;
    for (const battle::RunningAction& a : flow->actions) {
      if (a.id == static_cast<std::uint32_t>(*action)) {
        found = &a;
        break;
      }
    }
    if (found == nullptr) return;
    counter = found->hit_counter;
  }
  // 4. A point is taken to its image nearest the player, as the slots' points are.
  const auto near_player = [&](const ps2f::Vec4& p) {
    if (!link.player_slot) return p;
    const battle::FieldBounds box{link.wrap.x0, link.wrap.y0, link.wrap.x1, link.wrap.y1};
    return battle::wrap_offset(box, link.scene->at(*link.player_slot).pos, p).offset;
  };
  // 5. The damage.
  const battle::Tables& tables = *link.tables;
  battle::Scene& scene = *link.scene;
  Rand& rand = *link.random;
  battle::Notes& notes = *link.notes;
  if (const auto* s = std::get_if<ActionStrike>(&hit)) {
    if (s->subject == 1 && s->flag != 0) {
      battle::strike_damage(tables, scene, s->target, s->value, row, counter, skill, rand, kEffectHitOptions, notes);
    }
  } else if (const auto* p = std::get_if<PointHit>(&hit)) {
    ps2f::Vec4 point = near_player(p->point);
    if (p->given != 0) {
      battle::point_damage(tables, scene, p->target, point, static_cast<std::uint8_t>(p->value), row, skill, rand,
                           kEffectHitOptions, notes);
    }
    return;
  } else if (const auto* a = std::get_if<AttackerHit>(&hit)) {
    ps2f::Vec4 point = near_player(a->point);
    if (a->attacker) {
      const battle::Slot target = a->target_given ? a->target : *a->attacker;
      battle::subject_damage(tables, scene, *a->attacker, target, point, static_cast<std::uint8_t>(a->value),
                             {row, counter, skill, rand, kEffectHitOptions, notes});
    }
  }
  // 6. The counter back into the action, when it is still running.
  const auto flow = link.actions->borrow_mut();
  if (battle::RunningAction* found = first_with_id(flow->actions, *action)) found->hit_counter = counter;
}

}  // namespace tovel::world
