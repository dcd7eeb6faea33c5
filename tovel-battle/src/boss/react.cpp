// A hit or a condition reaching a boss slot from outside the body's own step: the body is
// taken out of its foe record, reacts through its def, and goes back.
#include "tovel/battle/affect.h"
#include "tovel/battle/battle_world.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/hosts.h"
#include "tovel/battle/scene.h"

namespace tovel::battle {

namespace {

const BattleSituation& placeholder_situation() {
  static const BattleSituation situation;
  return situation;
}

}  // namespace

void deliver_hit(const HitDelivery& at, Slot slot) {
  Chara& chara = at.scene.at(slot);
  FoeRecord* foe = chara.foe();
  if (foe == nullptr || !foe->boss) return;
  if (at.settings.context == nullptr) {
    Boss& body = *foe->boss;
    body.part.kept_hits.push_back(
        {static_cast<std::int16_t>(chara.affect_kind), chara.affect_amount,
         static_cast<std::int16_t>(chara.affect_extra), chara.cause});
    if (chara.affect_kind == kDrain && body.part.act_lock != 2 && body.part.defeated == 0) chara.affect_kind = 0;
    return;
  }
  // The fight's camera block must be free: a hit never lands while a body holds it.
  { auto check = at.settings.context->borrow_mut(); }
  Box<Boss> taken = std::move(foe->boss);
  foe->boss.reset();
  BattleCtx ctx;
  ctx.boss_slot = slot;
  // Riv everi's services are not at hand while a hit is resolved.
  ctx.world = &placeholder_world();
  ctx.tables = at.settings.tables;
  ctx.combat = at.settings.combat;
  ctx.scene = &at.scene;
  ctx.party = at.party;
  ctx.situation = &placeholder_situation();
  ctx.settings = at.settings;
  ctx.rand = &at.rand;
  ctx.current = slot;
  Boss& body = *taken;
  if (body.def != nullptr && body.def->hit_hook != nullptr) body.def->hit_hook(body, ctx);
  body.part.kept_commands.insert(body.part.kept_commands.end(), std::make_move_iterator(ctx.commands.begin()),
                                 std::make_move_iterator(ctx.commands.end()));
  at.notes.insert(at.notes.end(), std::make_move_iterator(ctx.notes.begin()),
                  std::make_move_iterator(ctx.notes.end()));
  // A slot that stopped being a foe meanwhile drops the body.
  if (FoeRecord* back = at.scene.at(slot).foe()) back->boss = std::move(taken);
}

void replay_hits(const HitDelivery& at, Slot slot) {
  FoeRecord* foe = at.scene.at(slot).foe();
  if (foe == nullptr || !foe->boss) return;
  const std::vector<KeptHit> hits = std::move(foe->boss->part.kept_hits);
  foe->boss->part.kept_hits.clear();
  for (const KeptHit& hit : hits) {
    if (!hit.source) break;
    Chara& c = at.scene.at(slot);
    c.affect_kind = static_cast<std::uint16_t>(hit.kind);
    c.affect_amount = static_cast<std::int16_t>(hit.value);
    c.affect_extra = static_cast<std::uint16_t>(hit.extra);
    c.cause = hit.source;
    deliver_hit(at, slot);
  }
}

void boss_part_react(Scene& scene, Slot slot, const AffectEnv& env, Rand& rand, Notes& notes) {
  if (env.boss == nullptr) return;
  deliver_hit(HitDelivery{scene, *env.boss, env.party, rand, notes}, slot);
}

}  // namespace tovel::battle
