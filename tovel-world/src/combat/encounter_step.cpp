// The area's encounters, prepared once on its first world frame.
#include <variant>
#include <vector>

#include "tovel/battle/battle_setup.h"
#include "tovel/battle/entry_object.h"
#include "tovel/battle/spawn.h"
#include "tovel/world/cast_row.h"
#include "tovel/world/combat/bridges.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/dust_weapons.h"
#include "tovel/world/combat/encounter_parts.h"
#include "tovel/world/combat/encounters.h"
#include "tovel/world/combat_ops.h"
#include "tovel/world/fx.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The battle events the set-up's own bookkeeping carries out before they are queued.
constexpr std::uint8_t kWeaponEvent = 8, kDustEvent = 9;
// A town value of 27 in the second volume leaves its rooms without their circles.
constexpr std::int32_t kCirclelessPlace = 27;
constexpr std::uint8_t kCirclelessVolume = 1;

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

// The weapons and dust sources the set-up's events ask for stand before the first frame
// step reads the queue.
void carry_out(CombatState& combat, std::size_t from, const DustWeaponRules& rules) {
  for (std::size_t i = from; i < combat.events.size(); ++i) {
    const CombatEvent& e = combat.events[i];
    if (e.tag != 3 || !e.entry) continue;
    if (e.entry->kind == kWeaponEvent) {
      weapon_state_new(combat, e.slot, e.entry->table, e.entry->value, rules);
    } else if (e.entry->kind == kDustEvent) {
      const std::size_t n = e.entry->value > 0 ? static_cast<std::size_t>(e.entry->value) : 0;
      combat.dust_sources.insert_or_assign(e.slot, std::vector<std::uint16_t>(n, 0));
    }
  }
}

}  // namespace

const DustWeaponRules& CombatOps::dust_weapon_rules() const { return default_dust_weapon_rules(); }

CombatEntryAnswer CombatOps::combat_entry_step(WorldState& world, CombatContext& context, const EntryParams& params,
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

  // 3. What the area hands over, in the builders' form.
  std::optional<combat::DungeonPart> dungeon;
  std::optional<combat::FieldPart> field;
  if (layout.setup) {
    if (const auto* f = std::get_if<battle::FieldBattleSetup>(&layout.setup->form)) {
      field = combat::field_part(*f, context.area_record.magic_circles);
      answer.rng = f->rng;
    } else if (const auto* d = std::get_if<battle::DungeonBattleField>(&layout.setup->form)) {
      dungeon = combat::dungeon_part(*d);
    }
  }

  // 4. An area without the volume's battle data has no fight set up and places nothing.
  if (!combat.shared) return answer;
  const combat::CombatSetup& shared = *combat.shared;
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
  const std::size_t first_event = combat.events.size();
  std::vector<std::pair<battle::Slot, MemberRecord>> records;
  with_entry_cx(combat, view, [&](battle::EntryCx& cx, CombatCx&) {
    // 5. The set-up draws from the battle's own generator.
    cx.random = &combat.mt;
    // 6. A fresh index of entries for the area's key, and the foes it can produce.
    combat.entry_chains = battle::EntryChains::make(cx);
    battle::entry::mark_area_foes(combat.encounter, shared.tables, shared.gimmicks.enemy_lists,
                                  combat::area_encounters(params, shared.tables, shared.gimmicks.enemy_lists));
    battle::DefaultEntryObject hooks;
    // 7. A dungeon's prepared characters, rooms and points; a field's random encounters.
    if (dungeon) {
      const bool skip_circles = cx.ids[1] == kCirclelessPlace && shared.character_lists.volume == kCirclelessVolume;
      records = combat::place_dungeon_part(combat.entry_chains, cx, hooks, *dungeon, skip_circles);
    }
    if (field) {
      combat::place_field_part(combat.entry_chains, cx, hooks, *field);
      answer.rng = field->rng;
    }
    // 8. The script's entries.
    const auto boss = combat::place_script_entries(combat.entry_chains, cx, hooks, lists.list_b, lists.list_a,
                                                   markers, entry.player, place);
    if (boss) answer.boss = static_cast<std::uint32_t>(*boss);
  });
  // 9. The prepared characters' records, replacing any the slots had.
  for (auto& [slot, record] : records) combat.members.insert_or_assign(slot, std::move(record));
  // 10. The weapons and dust sources the events asked for.
  carry_out(combat, first_event, dust_weapon_rules());
  return answer;
}

}  // namespace tovel::world
