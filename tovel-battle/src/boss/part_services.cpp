// The services every boss set-up makes its body and its extra foes with.
#include "tovel/battle/boss/part_services.h"

#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/chara.h"
#include "tovel/battle/scene.h"
#include "tovel/battle/tables.h"

namespace tovel::battle {

namespace {

// A list index no scene list has.
constexpr std::uint8_t kUnlisted = 3;
// The class the battle core gives a boss's foes.
constexpr std::uint8_t kBossFoeClass = 5;

}  // namespace

BossPart BossPart::reset() {
  BossPart part;
  // A new part shows nothing until its set-up or first act says so.
  part.shown = 0;
  return part;
}

namespace boss {

Slot spawn_foe(BattleCtx& ctx, std::size_t row) {
  const bool listed = ctx.tables != nullptr && row < ctx.tables->bosses.size();
  Chara foe = Chara::new_foe(listed ? ctx.tables->bosses[row] : FoeRow{});
  foe.target.reset();
  foe.ai = kBossFoeClass;
  return ctx.scene->push(std::move(foe), kUnlisted);
}

}  // namespace boss
}  // namespace tovel::battle
