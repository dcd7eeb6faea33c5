/*
 * Collects what a battle needs to know of the world around it: the bounds, whether a cell is free,
 * whether the party is idle, and a context put together from the area, camera and save. The cell
 * and idle questions share one walk over chains 0 and 1, each with its own test. For the context,
 * the world first copies its own fields into the inputs, and these are then joined with what the
 * area reports.
 */
#include "tovel/world/combat_ops.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// These floats are kept as raw bit patterns, the form the bounds are given in.
constexpr std::uint32_t kDungeonMax = 0x476A6000u;   // 60000.0
constexpr std::uint32_t kWrapMin = 0xC6BB8000u;      // -24000.0
constexpr std::uint32_t kWrapMax = 0x46BB8000u;      // 24000.0

// A chain member's record: its cell, and whether it is busy.
struct ChainMember {
  std::array<std::int32_t, 2> cell{};
  std::uint8_t busy = 0;
};

// The member record of a chain slot: the live enemy state, else the state boxed in its
// entry; none when neither holds one.
std::optional<ChainMember> member_record(const battle::EntryChains& chains,
                                         const std::vector<battle::EnemyState>& states, battle::Slot slot) {
  // The live state wins over the boxed one, so a stale box can't override the cell of a member
  // that is present.
  if (slot < states.size() && states[slot].present()) return ChainMember{states[slot].placement.cell, states[slot].busy};
  if (const battle::EntryBoxState* boxed = chains.boxed(slot)) return ChainMember{boxed->placement.cell, boxed->busy};
  return std::nullopt;
}

// Whether any member of chains 0 and 1 has a record the test picks.
template <class Test>
bool any_chain_member(const battle::EntryChains& chains, const std::vector<battle::EnemyState>& states, Test test) {
  for (std::size_t group = 0; group < 2; ++group) {
    for (battle::Slot slot : battle::party_chain(chains, group)) {
      const std::optional<ChainMember> record = member_record(chains, states, slot);
      // Members without any record are passed over, so they neither occupy a cell nor count as
      // busy. Empty chains give false, which makes every cell free and the party idle.
      if (record && test(*record)) return true;
    }
  }
  return false;
}

}  // namespace

void CombatOps::world_entry_done(WorldState& world) { world.combat.entry_done = 1; }

CombatOps& combat_ops(const CombatState& combat) {
  static NoCombatOps none;
  // Callers get a usable reference even when no operations are installed. The fallback is one
  // static object shared by all such callers.
  return combat.ops ? *combat.ops : none;
}

BossParams boss_params_default() { return {}; }

Bounds combat_bounds(const AreaCommon& common, const TownState& place) {
  // Bit 0 of the area's flags puts its own bounds above the place's kind. Otherwise kind 2 spans 0
  // to 60000 on both axes, and other places -24000 to 24000.
  if (common.flags & 1u) return common.bounds;
  if (place.kind == 2) return {0, 0, kDungeonMax, kDungeonMax};
  return {kWrapMin, kWrapMin, kWrapMax, kWrapMax};
}

bool cell_free_of_party(const battle::EntryChains& chains, const std::vector<battle::EnemyState>& states,
                        std::array<std::int32_t, 2> cell) {
  return !any_chain_member(chains, states, [&](const ChainMember& r) { return r.cell == cell; });
}

bool PartyRoomCheck::free(std::int32_t row, std::int32_t column) const {
  return cell_free_of_party(chains_, fighters_, {row, column});
}

bool party_idle(const battle::EntryChains& chains, const std::vector<battle::EnemyState>& states) {
  return !any_chain_member(chains, states, [](const ChainMember& r) { return r.busy != 0; });
}

bool WorldState::party_idle() const { return world::party_idle(combat.entry_chains, combat.enemy_states); }

CombatInputs WorldState::combat_inputs() const {
  return {.place = place,
          .event_id = event_id,
          .event_flags = event_flags,
          .area_record = area_record,
          .menu_only = talk_gates[1],
          .has_target = !talk.current.is_none(),
          .party_free = flags.party_free};
}

CombatContext WorldState::combat_context(Area& area, const FollowCamera& camera, SaveData& save,
                                         const std::array<std::uint8_t, 32>& caller, const CombatInputs& inputs,
                                         std::vector<std::uint8_t> grid) {
  const std::optional<ps2f::Vec4> point = area.combat_point();
  // The area works on the caller's grid in place, so this must come before the grid is moved into
  // the context.
  area.combat_grid(grid);
  const std::optional<RoomRect> room = area.room_bounds(inputs.place.room);
  AreaCommon& common = area.base_edit();
  CombatContext context;
  context.grid = std::move(grid);
  context.area_record = inputs.area_record;
  // Common data, camera and save are held by pointer, so all three must outlive the context.
  context.common = &common;
  context.camera = &camera;
  context.save = &save;
  context.caller = caller;
  context.place = inputs.place;
  // An area without a combat point yields a default vector, which the context doesn't tell apart
  // from a real point of the same value.
  context.point = point.value_or(ps2f::Vec4{});
  context.event_id = inputs.event_id;
  context.event_flags = inputs.event_flags;
  // When the area knows no bounds for this room, position and size keep their defaults.
  if (room) {
    context.room_position = {room->x, room->y};
    context.room_size = room->size;
  }
  context.menu_only = inputs.menu_only;
  context.camera_flag = camera.lock_flag;
  context.has_target = inputs.has_target ? 1 : 0;
  // Only the low eight bits of the flags survive: 0x0101 becomes 1.
  context.common_flag = static_cast<std::uint8_t>(common.flags);
  context.party_free = inputs.party_free;
  return context;
}

}  // namespace tovel::world
