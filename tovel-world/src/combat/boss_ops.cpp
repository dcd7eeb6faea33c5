// World combat's answers to the entry step's boss questions: the boss's files and the
// fight's set-up.
#include "tovel/world/combat/boss_step.h"
#include "tovel/world/combat/bridges.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/fight_hooks.h"
#include "tovel/world/world.h"

namespace tovel::world {

std::expected<std::shared_ptr<const combat::BossRecord>, std::string> CombatOps::load_boss_files(
    const ArchiveRef& assets, std::uint32_t boss, std::uint32_t boss_value, std::int32_t area_value) {
  (void)boss_value; (void)area_value;
  return world::load_boss_files(assets, boss);
}

namespace {

// The situation words stay at their quiet values until the character step keeps them.
const battle::BattleSituation& quiet_situation() {
  static const battle::BattleSituation situation;
  return situation;
}

}  // namespace

// The arena, the parameters and the camera record are world core's own; the fight keeps
// its boss context between its calls itself.
void CombatOps::boss_setup(WorldState& world, std::shared_ptr<const combat::BossRecord> boss, const ps2f::Vec4& point,
                           const BossArena& arena, const BossParams& params, FollowCamera& camera, bool flag) {
  (void)arena; (void)params; (void)camera;
  with_battle_cx(world.combat, bridge_view(world), [&](CombatCx& cx) {
    const BossWorld at{.wrap = &cx, .hits = cx.hits, .situation = &quiet_situation()};
    start_boss_fight(world.combat, std::move(boss), point, at, flag ? 1 : 0);
  });
}

battle::Notes FightHooks::boss_step(CombatCx& cx, std::span<const std::int32_t> actions) {
  (void)actions;
  return world::boss_step(*cx.state, BossWorld{.wrap = &cx, .hits = cx.hits, .situation = &quiet_situation()});
}

std::uint32_t CombatOps::boss_value(const WorldState& world) const {
  return world.combat.shared ? world.combat.shared->volume : 0;
}

}  // namespace tovel::world
