/*
 * Gathers what the battle library needs to know for an item's use in combat and passes the use on
 * to it. `item_steps` uses the item as the player, `combat_item_use` as whichever slot it is
 * given, with `item_use_context` reading the party, flow and save for that user. Without a player
 * in the first or shared data in the second, the answer is an empty list.
 */
#include "tovel/world/combat/item_use.h"

#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// Where the save image keeps the parody byte the key items' epitaphs read.
constexpr std::size_t kParodyByte = 33835;

}  // namespace

battle::item::ItemUseContext item_use_context(CombatState& state, const SaveData& save, battle::Slot user) {
  battle::item::ItemUseContext cx;
  cx.player = state.player_slot;
  cx.members = state.party.members;
  cx.auto_flag = state.party_ai.item_byte(user);
  cx.member_id = state.party_ai.member_id(user);
  // Any non-zero byte counts as set: 1 and 255 both give true.
  cx.parody = save.u8_at(kParodyByte) != 0;
  cx.basic_attack = state.flow.borrow()->has_basic_attack(user);
  return cx;
}

std::vector<battle::item::ItemStep> combat_item_use(CombatState& state, const SaveData& save, battle::Slot user,
                                                    battle::Slot target, std::int64_t code, std::int32_t choice) {
  if (!state.shared) return {};
  const battle::item::ItemUseContext cx = item_use_context(state, save, user);
  return battle::item::item_use(state.shared->tables, state.scene, cx, user, target, code, choice, state.world_random);
}

std::vector<battle::item::ItemStep> item_steps(WorldState& world, battle::Slot target, std::int64_t code,
                                               std::int32_t choice) {
  const std::optional<battle::Slot> player = world.combat.player_slot;
  if (!player) return {};
  return combat_item_use(world.combat, world.save_record.save, *player, target, code, choice);
}

}  // namespace tovel::world
