// Starting and ending a ride on the Moggle, in the order the area host and the flag race
// drive it.
#include "tovel/world/ride.h"

#include <algorithm>

#include <fmt/core.h>

#include "tovel/data/log.h"
#include "tovel/world/combat/frame.h"
#include "tovel/world/combat/setup.h"
#include "tovel/world/combat/status.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

const log::Target kMountLog{"tovel_world::ride"};

constexpr std::string_view kMountMoggleObject = "CMP_trall";
// The motion word of the fifth registered character when it comes back with the party.
constexpr std::uint64_t kMountReturnMotion = 0xFFFF000000000000ull;
// The save image's party set-up slots: a 16-bit word per town and place.

WorldChara* mount_record_of(std::vector<WorldChara>& records, std::int32_t id) {
  const auto it = std::ranges::find(records, id, &WorldChara::id);
  return it == records.end() ? nullptr : &*it;
}

std::optional<std::uint64_t> mount_slot_of(const WorldState& world, std::int32_t id) {
  const auto pair = std::ranges::find(world.combat.pairs, id, &SceneEntry::id);
  if (pair == world.combat.pairs.end()) return std::nullopt;
  return pair->slot;
}

// A mount outside a fight: world combat's ride takes the creature from the pending mount
// on its next frame, and the player's and members' controls rest while it runs.
void start_combat_ride(WorldState& world) {
  RideGroup& ride = world.combat.ride;
  const auto& model = world.ride.moggle_model;
  ride.mount = PendingMount{.tables = world.ride.moggle_params,
                            .model = model ? model->file : nullptr,
                            .number = world.ride.moggle_kind};
  ride.world_ride = 1;
  ride.active = 1;
}

// The ride over: world combat's ride record and mount go with it.
void end_combat_ride(WorldState& world) {
  RideGroup& ride = world.combat.ride;
  ride.world_ride = 0;
  ride.active = 0;
  ride.mount.reset();
  ride.record.reset();
}

}  // namespace

std::shared_ptr<const combat::MoggleParams> MountServices::ride_params(std::uint8_t volume) {
  return std::make_shared<const combat::MoggleParams>(battle::RideTables::load(volume));
}
std::string MountServices::moggle_file_name(const combat::MoggleParams* params, std::int32_t kind) {
  return params ? std::string(battle::ride::model_name(*params, kind)) : std::string();
}
// Until the Moggle's model is drawn the ride goes on without one: the player still rides,
// only the creature under it is missing from the picture.
std::expected<std::shared_ptr<const combat::ModelRecord>, std::string> MountServices::load_prop(const ArchiveRef&,
                                                                                            std::string_view file,
                                                                                            std::string_view) {
  kMountLog.warn("the Moggle: {}: the Moggle's model is not ported yet", file);
  return std::shared_ptr<const combat::ModelRecord>();
}
std::vector<WorldChara> MountServices::chara_records(WorldState& world) {
  std::vector<WorldChara> out;
  for (const SceneEntry& pair : world.combat.pairs) out.push_back({.id = pair.id, .slot = pair.slot});
  return out;
}
void MountServices::unregister_collision(WorldState&, CollisionEntry& entry) { entry.registered = 0; }
void MountServices::register_collision(WorldState&, CollisionEntry& entry) { entry.registered = 1; }
void MountServices::remove_collision(WorldState&, std::int32_t) {}
void MountServices::write_back(WorldState&, std::span<const WorldChara>) {}
void MountServices::refresh_follow(WorldState&) {}
void MountServices::recompute_party(WorldState&) {}
void MountServices::queue_request(WorldState&, const MountRequest&) {}
std::optional<PlayerPose> MountServices::player_pose(WorldState&) { return std::nullopt; }
ps2f::Vec4 MountServices::ride_placement(const combat::MoggleParams* params, const ps2f::Vec4& position,
                                        const ps2f::Vec4& rotation, std::uint32_t index) {
  // The party stands around the player at the ride tables' angles from its heading.
  return params ? battle::ride::side_point(position, params->angles, rotation.z, index) : position;
}
// Outside a fight the ride's end recovers the party without writing its stored states.
void MountServices::set_party_params(WorldState& world) {
  with_world_notes(world, [&](WorldNotes& notes) {
    world::set_party_params(world.combat, false, world.party.chara_state_backup, world.wrap_bounds(), 0, notes);
  });
}
void MountServices::post_party_message(WorldState& world, const PartyMessage& m) {
  const std::optional<battle::Slot> about =
      m.first_word == 1 ? std::optional<battle::Slot>(m.second_word) : std::nullopt;
  (void)world.combat.party_ai.post(static_cast<std::uint32_t>(m.message), static_cast<std::int16_t>(m.sender),
                                   m.receiver, m.value, m.delay, m.second, about);
}
std::uint16_t MountServices::player_member_id(WorldState& world) { return world.player_member_id(); }

std::expected<void, std::string> WorldState::load_moggle(std::int32_t kind) {
  auto params = mount_services->ride_params(volume);
  const std::string file = mount_services->moggle_file_name(params.get(), kind);
  auto model = mount_services->load_prop(assets, file, kMountMoggleObject);
  // The Moggle loaded before stays when the new one cannot be loaded.
  if (!model) return std::unexpected(fmt::format("{}: {}", file, model.error()));
  ride.moggle_params = std::move(params);
  ride.moggle_model = std::move(*model);
  ride.moggle_kind = kind;
  ride.moggle_loaded = 1;
  ride.counter = 0;
  start_combat_ride(*this);
  return {};
}

void WorldState::stow_party() {
  std::vector<WorldChara> records = mount_services->chara_records(*this);
  std::vector<std::int32_t> stowed;
  for (const CastEntry& entry : party.cast_entries.entries) {
    if (entry.id < 0) continue;
    WorldChara* record = mount_record_of(records, entry.id);
    if (!record || !record->has_collision) continue;
    if (record->collision.registered) mount_services->unregister_collision(*this, record->collision);
    stowed.push_back(entry.id);
  }
  mount_services->write_back(*this, records);
  mount_services->refresh_follow(*this);
  mount_services->recompute_party(*this);
  for (std::int32_t id : stowed)
    if (const auto slot = mount_slot_of(*this, id)) mount_services->queue_request(*this, {.slot = *slot});
  ride.companion = 1;
}

bool WorldState::race_mount(std::int32_t kind) {
  if (ride.ride_state != 0) return false;
  if (auto loaded = load_moggle(kind); !loaded) {
    kMountLog.warn("the Moggle {}", loaded.error());
    return false;
  }
  // The first volume rides only in fields; the later ones in root towns too.
  const bool allowed = place.kind == 1 || (place.kind == 0 && volume != 0);
  if (!allowed) {
    end_combat_ride(*this);
    ride.ride_record.reset();
    ride.moggle_params.reset();
    ride.moggle_model.reset();
    ride.counter = 0;
    ride.mode = 2;
    ride.riding = 0;
    ride.companion = 0;
    ride.moggle_loaded = 0;
    return false;
  }

  ride.riding = 1;
  ride.ride_state = 1;
  ride.ride_transition = 1;
  std::vector<WorldChara> records = mount_services->chara_records(*this);
  bool stowed = false;
  if (WorldChara* player = mount_record_of(records, 0)) {
    // The player leaves the scene's lists: the Moggle carries it now.
    player->mounted = 1;
    player->listed = 0;
    if (player->has_collision) {
      mount_services->unregister_collision(*this, player->collision);
      stowed = true;
    }
  }
  mount_services->write_back(*this, records);
  mount_services->refresh_follow(*this);
  mount_services->recompute_party(*this);
  ride.ride_start = 1;
  if (stowed)
    if (const auto slot = mount_slot_of(*this, 0)) mount_services->queue_request(*this, {.slot = *slot});
  ride.ride_transition = 0;
  return true;
}

void WorldState::begin_dismount() {
  flags.dismount_wait = 0;
  ride.ride_transition = 1;
  if (!ride.ride_record) return;
  MountRecord& record = *ride.ride_record;
  record.active = 0;
  if (record.registered) mount_services->remove_collision(*this, kMoggleOwner);
  record.registered = 0;
}

void WorldState::restore_party() {
  const auto player = mount_services->player_pose(*this);
  if (!player || !ride.ride_record) return;
  std::vector<WorldChara> records = mount_services->chara_records(*this);
  const auto& entries = party.cast_entries.entries;
  for (std::uint32_t index = 0; index < 4; ++index) {
    if (entries[index].id < 0) continue;
    WorldChara* record = mount_record_of(records, entries[index].id);
    if (!record) continue;
    if (record->has_collision && record->hidden == 0 && !record->collision.registered)
      mount_services->register_collision(*this, record->collision);
    if (record->id != 0) {
      record->position = player->position;
      record->placement =
          mount_services->ride_placement(ride.moggle_params.get(), player->position, player->rotation, index);
    }
  }
  if (entries[4].id >= 0)
    if (WorldChara* fifth = mount_record_of(records, entries[4].id); fifth && fifth->has_collision) {
      fifth->motion = kMountReturnMotion;
      fifth->mounted = 1;
      fifth->listed = 1;
    }
  mount_services->write_back(*this, records);
  mount_services->refresh_follow(*this);
  mount_services->recompute_party(*this);
  mount_services->set_party_params(*this);
  mount_services->post_party_message(*this, {.message = kRideOverMessage,
                                            .sender = mount_services->player_member_id(*this),
                                            .receiver = -1,
                                            .value = 0,
                                            .delay = kRideOverDelay,
                                            .second = -1});
  ride.companion = 0;
  ride.moggle_loaded = 0;
}

void WorldState::end_ride() {
  if (auto record = std::move(ride.ride_record)) {
    if (record->registered) mount_services->remove_collision(*this, kMoggleOwner);
  }
  ride.moggle_params.reset();
  ride.moggle_model.reset();
  end_combat_ride(*this);
  ride.riding = 0;
  ride.ride_state = 0;
  ride.moggle_loaded = 0;
  ride.ride_transition = 0;
}

void WorldState::prepare_leave() {
  if (!ride.ride_record && ride.riding == 0) return;
  // The members stowed for the ride stand again around the player before the ride goes.
  restore_party();
  end_ride();
}

std::array<std::optional<std::int32_t>, 3> WorldState::moggle_slots() const {
  std::array<std::optional<std::int32_t>, 3> out;
  for (std::int32_t k = 0; k < 3; ++k) {
    const std::int32_t slot = battle::save_party_slot(save_record.save, static_cast<std::uint32_t>(place.row), k);
    if (slot >= 0) out[static_cast<std::size_t>(k)] = slot;
  }
  return out;
}

}  // namespace tovel::world
