// The area's encounters, prepared once on its first world frame.
#include <variant>
#include <vector>

#include "tovel/battle/battle_setup.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/spawn.h"
#include "tovel/world/cast_row.h"
#include "tovel/world/combat/bridges.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/encounters.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/fx.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The event markers as the placement builders read them: the word carries the two
// relative flags, x low.
std::vector<battle::Marker> entry_markers(const std::vector<PlacementRecord>* records) {
  std::vector<battle::Marker> out;
  if (records == nullptr) return out;
  out.reserve(records->size());
  for (const PlacementRecord& r : *records) {
    out.push_back({.position = r.position,
                   .id = r.id,
                   .heading = static_cast<std::uint32_t>(r.angle),
                   .relative_x = static_cast<std::int16_t>(r.word),
                   .relative_y = static_cast<std::int16_t>(static_cast<std::uint32_t>(r.word) >> 16)});
  }
  return out;
}

}  // namespace

CombatEntryAnswer CombatOps::combat_entry_step(WorldState& world, CombatContext& context, const EntryParams&,
                                              CombatEntryLists& lists, const EncounterLayout& layout,
                                              CombatEntryContext& entry) {
  CombatState& combat = world.combat;
  // 1. Once an area: a second call finds the flag and answers nothing.
  if (combat.entry_done) return {};
  world_entry_done(world);
  CombatEntryAnswer answer;

  // 2. The mode tracker starts on the party call's variant and sees no change of mode on
  // the first frame.
  const SaveData& save = context.save ? *context.save : world.save_record.save;
  combat.mode_tracker.mode = combat::mode_variant(save.u8_at(battle::entry_save::kPartyCall));

  // 3. A field hands its generator back as its encounters leave it.
  if (layout.setup) {
    if (const auto* field = std::get_if<battle::FieldBattleSetup>(&layout.setup->form)) answer.rng = field->rng;
  }

  // 4. The script's entries; an area without the volume's battle data has no fight set
  // up and places nothing.
  if (!combat.shared) return answer;
  const std::vector<battle::Marker> markers = entry_markers(lists.placements);
  WorldView view = bridge_view(world);
  view.context = &context;
  EmptyEffectView no_effects;
  const combat::PlaceChara place = [&](const FileEntry& item, const battle::MarkerPlace& at) {
    if (entry.place_chara == nullptr || context.common == nullptr) return;
    const std::uint32_t packed = static_cast<std::uint16_t>(item.kind) | std::uint32_t{item.id} << 16;
    CastRowOut out;
    (*entry.place_chara)(packed, {at.position, {0, 0, at.heading, ps2f::kOne}}, *context.common, no_effects, out);
  };
  with_entry_cx(combat, view, [&](battle::EntryCx& cx, CombatCx&) {
    if (cx.tables == nullptr) return;
    battle::DefaultEntryObject hooks;
    const auto boss = combat::place_script_entries(combat.entry_chains, cx, hooks, lists.list_b, lists.list_a,
                                                   markers, entry.player, place);
    if (boss) answer.boss = static_cast<std::uint32_t>(*boss);
  });
  return answer;
}

}  // namespace tovel::world
