#include "tovel/battle/boss/tessik/leaf.h"

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"
#include "tovel/data/combat_tables.h"

namespace tovel::battle::tessik {

namespace {

// A list index no scene list has: the leaf stays out of the fight until it is armed.
constexpr std::uint8_t kNoList = 3;

}  // namespace

std::optional<SpawnedLeaf> spawn_leaf(BattleCtx& ctx, std::int32_t index) {
  if (ctx.tables == nullptr || ctx.tables->bosses.size() <= kLeafRow) return std::nullopt;
  const Slot leader = ctx.current;
  // 1. The foe, sharing the boss's block: a hit on a leaf reads the boss's parameters.
  Chara leaf = Chara::new_foe(ctx.tables->bosses[kLeafRow]);
  leaf.foe()->shared = SharedParam{SharedState::Elsewhere, leader, {}};
  const Slot slot = ctx.scene->push(std::move(leaf), kNoList);
  // 2. The body: a part at its defaults with the leaf clips, resting in act 0 until an
  // order arms it.
  Boss body;
  for (const std::optional<std::string_view>& clip : ctx.combat_tables().tessik_leaf_anims) {
    body.part.act_table.push_back(clip ? std::optional<std::string>(*clip) : std::nullopt);
  }
  body.part.set_act(ctx, 0, 3, true);
  ctx.scene->at(slot).foe()->boss = Box<Boss>(std::move(body));
  return SpawnedLeaf{slot, index, leader};
}

}  // namespace tovel::battle::tessik
