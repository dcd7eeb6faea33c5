// The boss framework behind the fight: the battle library's definitions, step lists,
// reactions and frame preparation, and the plain fields hosting reads off a body.
#include <utility>

#include "tovel/battle/boss/systems.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/world/combat.h"
#include "tovel/world/combat/boss_step.h"

namespace tovel::world {

const battle::BossDef* BossCode::definition(std::int32_t number) const {
  if (number < 0 || number > 0xFFFF) return nullptr;
  return battle::boss_def(static_cast<std::uint16_t>(number));
}

// The definition's set-up answers the fight's body; a definition without one gives the body
// the current slot holds, or a bare body of the definition.
battle::Boss BossCode::set_up(const battle::BossDef& def, battle::BattleCtx& ctx, const BossStart& start) const {
  if (def.set_up != nullptr) return def.set_up(ctx, {start.point, start.follow, start.player, start.files_position, start.flag});
  if (battle::FoeRecord* foe = ctx.scene ? ctx.scene->at(ctx.current).foe() : nullptr; foe && foe->boss) {
    battle::Boss body = std::move(*foe->boss);
    foe->boss.reset();
    return body;
  }
  battle::Boss body;
  body.def = &def;
  return body;
}

void BossCode::run_reactions(battle::Scene& scene, const battle::BossSettings& settings, const battle::Party* party,
                             battle::Slot slot, Rand& rand, battle::Notes& notes) const {
  battle::replay_hits(battle::HitDelivery{scene, settings, party, rand, notes}, slot);
}

void BossCode::run_second_list(battle::Boss& body, battle::BattleCtx& ctx) const {
  battle::systems::run_second_list(body, ctx);
}
void BossCode::run_first_list(battle::Boss& body, battle::BattleCtx& ctx) const {
  battle::systems::run_first_list(body, ctx);
}
void BossCode::change_form(battle::Boss& body, battle::BattleCtx& ctx) const {
  battle::systems::change_form(body, ctx);
}
void BossCode::begin_frame(battle::Boss& body, battle::BattleCtx& ctx) const { body.begin_frame(ctx); }

std::optional<std::uint16_t> BossCode::def_number(const battle::Boss& body) const { return body.def_number(); }

battle::Commands BossCode::take_commands(battle::Boss& body) const {
  return std::exchange(body.part.kept_commands, {});
}

std::vector<SwayWord> BossCode::take_sway_words(battle::Boss& body) const {
  std::vector<SwayWord> out;
  for (const battle::cmd::Instruction& i : body.take_instructions()) out.push_back(sway_word_of(i));
  return out;
}

// The landed body keeps the hosting fields under its own names: the motion and facing
// in its acting state, the model's place in its frame output, the display value as its
// fade, shown as visible, its collision byte as the hit-entry flag, its defeat byte as
// done, the bodies it begins with it as its part slots, and its frame output's record and
// clip frame as the block and value its part models take.
BossBody BossCode::body_of(const battle::Boss& body) const {
  BossBody out;
  const battle::BossPart& p = body.part;
  out.motion = p.motion;
  out.model_position = body.output.position;
  out.model_rotation = body.output.rotation;
  out.rotation = p.rotation;
  out.value = p.fade;
  out.visible = p.shown;
  out.done = p.defeated;
  out.act = p.act;
  out.hit_flag = p.collision;
  out.part_slots.assign(body.sub_bodies.begin(), body.sub_bodies.end());
  // The frame's own record (zeros while it has none) and the frame its clip reached.
  if (body.output.record) out.part_block = *body.output.record;
  out.part_value = body.motion_frame;
  return out;
}

const BossCode& boss_code(const CombatState& state) {
  static const BossCode framework;
  return state.bosses ? *state.bosses : framework;
}

}  // namespace tovel::world
