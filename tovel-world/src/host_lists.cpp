// The world's answers to its hosts about file lists and waiting characters: the trap cue
// at the pending character, world combat's pending characters, and the gimmicks and
// entry objects rebuilt whenever the host hands in a new file list.
#include "tovel/world/host_services.h"

#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/gimmick_cast.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

// The effect cue world combat plays where a trap is taken away.
constexpr std::uint8_t kHostListsCueRequest = 3;
constexpr std::int64_t kHostListsTrapCue = 23;
// The later volumes place nothing from a file list in the areas of this code.
constexpr std::int32_t kHostListsNoEntriesCode = 126;

void host_lists_reload(WorldState& world, const EntryParams& params, GimmickData data) {
  auto gimmicks = world.host_services->reload_gimmicks(world, params, data);
  if (!gimmicks) return;
  world.combat.gimmicks = std::move(gimmicks->record);
  world.combat.gimmick_value = world.combat.gimmicks ? gimmicks->value : 0;
  combat::install_area_cast(world.combat);
}

}  // namespace

void HostServices::camera_effect_request(battle::CameraShake& effects, const TimedAction& action,
                                         Lcg64& random) {
  // The action's strength is the shake's kind.
  effects.request(action.priority, action.strength, action.time, action.mode, random);
}

DrainAnswer HostServices::drain_step(WorldState& world, battle::Slot player, battle::Slot target,
                                     std::int32_t value) {
  CombatState& combat = world.combat;
  if (!combat.shared) return {};
  return battle::drain::hit(combat.shared->tables, combat.scene, world.save_record.save, player, target, value,
                            combat.world_random);
}

battle::SideEffect HostServices::drain_side_effect(WorldState& world, battle::Slot player) {
  CombatState& combat = world.combat;
  if (!combat.shared || combat.player_slot != player) return no_side_effect();
  return combat_drain_step(world, world.save_record.save);
}

std::vector<std::int32_t> HostServices::player_action_list(WorldState& world, battle::Slot player,
                                                           std::array<std::int32_t, 2> values) {
  (void)world; (void)player; (void)values;
  return {};
}

std::optional<Gimmicks> HostServices::reload_gimmicks(WorldState& world, const EntryParams& params,
                                                      GimmickData data) {
  (void)world; (void)params; (void)data;
  return std::nullopt;
}

std::optional<EntryRequest> HostServices::town_entry_request(const WorldState& world, std::int32_t town_index) {
  (void)world; (void)town_index;
  return std::nullopt;
}

EntryObject HostServices::pick_entry_objects(const EntryRequest& request, Mt19937& rng, std::uint32_t counter) {
  (void)request; (void)rng; (void)counter;
  EntryObject none;
  none.ids.fill(-1);
  return none;
}

std::vector<WorldChara> HostServices::take_pending_characters(WorldState& world) {
  (void)world;
  return {};
}

std::optional<ps2f::Vec4> WorldState::position_of(const CharRef& ref) {
  switch (ref.tag()) {
    case CharTag::Member:
    case CharTag::Scene: {
      const auto slot = resolve_char(ref);
      if (!slot) return std::nullopt;
      // A listed member whose slot lies past the scene is a broken invariant.
      return combat.scene.at(*slot).pos;
    }
    case CharTag::Npc:
    case CharTag::Object: {
      CastGuard guard(cast);
      const FoundChara found = guard.cast().find({this, ref});
      if (!found.found()) return std::nullopt;
      return found.position;
    }
    case CharTag::Ride:
      if (!ride.ride_record) return std::nullopt;
      return ride.ride_record->position;
    default: return std::nullopt;
  }
}

void WorldState::remove_trap() {
  const auto position = position_of(talk.current);
  if (!position) return;
  combat.requests.push_back({.kind = kHostListsCueRequest, .value = kHostListsTrapCue, .position = *position});
}

std::vector<WorldChara> WorldState::take_pending_characters() { return host_services->take_pending_characters(*this); }

void WorldState::reload_file_list(const FileList& list) {
  file_list = std::make_unique<FileList>(list);
  const EntryParams params = entry_params(volume, area_record, place, file_list.get());
  if (volume == 0 || params.code != kHostListsNoEntriesCode) entry_object_count += count_kind_three_four(list.halves[0]);
  // The place kind chooses the data set world combat reloads: a field or dungeon takes
  // the town's, a town the field's.
  host_lists_reload(*this, params, place.kind != 0 ? GimmickData::Town : GimmickData::Field);
}

void WorldState::set_file_list(const FileList& list) {
  file_list = std::make_unique<FileList>(list);
  const std::optional<EntryRequest> request = host_services->town_entry_request(*this, row_of(place.place));
  const EntryPicker pick = [this](const EntryRequest& r, Mt19937& rng, std::uint32_t counter) {
    return host_services->pick_entry_objects(r, rng, counter);
  };
  auto picked = merge_cast_entries(party.cast_entries, list.halves[0], combat.mt, entry_object_count,
                                   request ? &*request : nullptr, pick);
  // Without a request of its town nothing is picked, and the last pick stays.
  if (picked) entry_object = *picked;
}

void WorldState::rebuild_gimmicks(std::vector<FileEntry> list_a, std::vector<FileEntry> list_b,
                                  std::vector<PlacementRecord> points) {
  // The host hands its lists over; nothing of them is kept.
  (void)list_a; (void)list_b; (void)points;
  if (place.kind == 0 || !file_list) return;
  host_lists_reload(*this, entry_params(volume, area_record, place, file_list.get()), GimmickData::Town);
}

}  // namespace tovel::world
