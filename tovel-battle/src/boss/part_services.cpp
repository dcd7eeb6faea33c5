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

void spawn_shared_part(BattleCtx& ctx, Slot slot, std::size_t row_index, Slot owner) {
  // 1. and 2.
  if (ctx.tables == nullptr || row_index >= ctx.tables->bosses.size()) return;
  const FoeRow& row = ctx.tables->bosses[row_index];
  Scene& scene = *ctx.scene;
  const auto shares = [&](Slot s) {
    const FoeRecord* f = scene.at(s).foe();
    return f != nullptr && f->shared.state == SharedState::Elsewhere;
  };
  // 3.
  if (slot == owner) {
    if (shares(slot)) scene.at(slot).foe()->shared = SharedParam{};
  } else {
    if (shares(owner)) owner = scene.at(owner).foe()->shared.slot;
    if (FoeRecord* f = scene.at(slot).foe(); slot != owner && f != nullptr) {
      f->shared.state = SharedState::Elsewhere;
      f->shared.slot = owner;
    }
  }
  // 4.
  const Slot holder = shares(slot) ? scene.at(slot).foe()->shared.slot : slot;
  if (FoeRecord* h = scene.at(holder).foe()) {
    FoeStats& data = h->shared.write();
    data = FoeStats{};
    data.current = row.base;
  }
  // 5.
  Chara& c = scene.at(slot);
  if (FoeRecord* f = c.foe()) f->row = row;
  // 6.
  c.hp = c.max_hp = row.max_hp;
  c.sp_regen_timer = c.sp_drain_timer = c.cond_a_timer = c.cond_b_timer = c.cond_c_timer = 0;
  c.hp_regen_timer = c.poison_timer = c.cond_d_timer = c.speed_timer = 0;
  c.speed = ps2f::kOne;
  c.state = 0;
}

}  // namespace boss
}  // namespace tovel::battle
