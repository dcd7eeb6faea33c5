// The creature ridden in a fight: the ride record taken from a pending mount, the battle
// ride's frame written back into the rider's slot, and the end that puts the party back.
#include "tovel/world/combat/ride_step.h"

#include <utility>

#include "tovel/battle/battle_world.h"
#include "tovel/world/chara/hits.h"
#include "tovel/data/log.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/ride_host.h"
#include "tovel/world/combat/scene_sync.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace {

const log::Target kRideLog{"tovel_world::ride"};

// The ride's end waits this many frames of riding before it may come.
constexpr std::uint32_t kRideEndFrames = 30;
// Act flags 2 and 4 of a sync record (bits 2 and 4 of the word).
constexpr std::size_t kSyncActFlag2 = 1, kSyncActFlag4 = 3;

// The rider's follow head; zeros without a follow record.
ps2f::Vec4 follow_head_of(const CombatState& combat, battle::Slot slot) {
  const auto f = combat.party_ai.follow_ais.find(slot);
  return f == combat.party_ai.follow_ais.end() ? ps2f::Vec4{} : f->second.rot;
}

// Step 2: a mount that has arrived becomes the ride record.
void take_mount(CombatState& combat, CombatCx& cx, battle::Slot slot, Rand& random, std::uint32_t area_kind,
                FightRideServices& services) {
  const PendingMount mount = *std::exchange(combat.ride.mount, std::nullopt);
  const battle::Chara& c = combat.scene.at(slot);
  const auto m = combat.members.find(slot);
  combat.ride.record.reset();
  std::optional<RideRecord> built = services.build(
      {mount, c.pos, follow_head_of(combat, slot), m == combat.members.end() ? nullptr : &m->second}, cx, random);
  if (!built) return;
  if (area_kind == 0) built->flags |= 1u;
  combat.ride.record.emplace(std::move(*built));
}

// The frame's input as the battle ride reads it: the first pair the stick's angle and
// magnitude, the second the buttons and the stop byte; the rider's act bit is its mode.
battle::RiderInput rider_input(const RideStepIn& in) {
  battle::RiderInput out;
  out.stick_angle = in.input[0].first;
  out.stick = in.input[0].second;
  out.settings.buttons = in.input[1].first;
  out.settings.stop = in.input[1].second;
  out.settings.mode = in.acting;
  return out;
}

}  // namespace

bool ride_step(CombatState& combat, CombatCx& cx, battle::Slot slot, Rand& random, const RideInput& input,
               std::uint32_t area_kind, FightRideServices& services, const RideSurroundings& around) {
  RideGroup& ride = combat.ride;
  // 1. In a fight's kind-0 area the ride ends once it has run its frames and its target
  // says so.
  const std::uint32_t mode = ride.target ? ride.target->mode : 2u;
  if (area_kind == 0 && ride.frames > kRideEndFrames && ride.ready != 0 && (mode & 1u) != 0) return true;
  // 2.
  if (ride.mount) take_mount(combat, cx, slot, random, area_kind, services);
  if (!ride.record) return false;
  // 3.
  ride.record->frame_bytes = {};
  // 4. The battle ride's frame; a result of 2 leaves the rider where it was.
  if (ride.active != 0) {
    RideStepIn in;
    if (ride.target && ride.target->mode != 2) in.target = ride.target->point;
    in.input = input;
    battle::Chara& c = combat.scene.at(slot);
    in.acting = static_cast<std::uint8_t>(c.motion_flags & 1u);
    in.box = cx.bounds;
    in.area_kind = area_kind;
    in.follow_head = follow_head_of(combat, slot);
    in.around = &around;
    const RideStepOut out = services.step(*ride.record, cx, in, random);
    ++ride.frames;
    ride.record->kept = out.kept;
    if (out.result != 2) {
      c.pos = out.position;
      c.motion_flags = (c.motion_flags & ~1u) | (out.result & 1u);
      battle::FollowAi::entry(combat.party_ai, slot).rot = out.follow_head;
    }
  }
  return false;
}

void ride_end(CombatState& combat, CombatCx& cx, battle::Slot slot) {
  RideGroup& ride = combat.ride;
  // 2. The ride's own volume leaves the hit set only while the battle ride holds it.
  if (ride.record && ride.record->mode == 1 && cx.hits != nullptr) {
    chara::HitEntry e;
    e.id = static_cast<std::int32_t>(battle::kRideVolumeId);
    e.registered = 1;
    cx.hits->remove_body(e);
  }
  ride.record.reset();
  // 3., 4. The party written back; the player stands again with its volume registered.
  bool player_done = false;
  for (const SceneEntry& pair : combat.pairs) {
    const auto m = combat.members.find(pair.slot);
    const std::uint8_t flag = m == combat.members.end() ? 1 : m->second.flag;
    SyncRecord r = make_chara_sync(combat.scene, combat.party_ai, pair.slot, true, combat.player_slot, flag);
    if (pair.id == 0 && !player_done) {
      player_done = true;
      if (r.state == 0 && r.volume.registered == 0) cx.set_volume(pair.slot, r.volume, true);
      r.act = 2;
      r.command_flags = 0;
      r.act_playing = -1;
      r.act_flags[kSyncActFlag2] = 0;
      r.act_flags[kSyncActFlag4] = 1;
      r.listed = 1;
    }
    const std::uint8_t result = sync_chara_to_scene(combat.scene, combat.party_ai, r);
    if (m != combat.members.end()) m->second.flag = result;
  }
  // 5.
  for (const SceneEntry& pair : combat.pairs) battle::FollowAi::find(combat.scene, combat.party_ai, pair.slot);
  // 6. The rider lets go; the world's own ride flag is world core's.
  combat.scene.at(slot).motion_flags &= ~1u;
  const std::uint8_t world_ride = ride.world_ride;
  ride = RideGroup{};
  ride.world_ride = world_ride;
}

std::optional<RideRecord> FieldRide::build(const RideMount& from, CombatCx& cx, Rand& random) {
  const PendingMount& mount = from.mount;
  // Without its tables or its model the creature cannot be ridden in a fight: the world
  // ride goes on, only nothing moves under the rider.
  if (!mount.tables || !mount.model) {
    kRideLog.warn("the ride: no ride record, since the Moggle's model is not loaded (its loader is not ported yet)");
    return std::nullopt;
  }
  const std::string_view standing = battle::ride::anim_name(*mount.tables, 2);
  if (!mount.model->find(standing)) {
    kRideLog.warn("the ride: no ride record, since the Moggle's model has no clip {}", standing);
    return std::nullopt;
  }
  RideRecord record;
  record.tables = mount.tables;
  record.model = mount.model;
  if (from.member) {
    record.rider = from.member->model;
    record.rider_events = from.member->events;
  }
  RideOutputs out;
  const RideSurroundings none;
  CombatRideHost host(cx, record, none, std::nullopt, random, out);
  record.state = battle::ride::make(*mount.tables, mount.number, from.position, from.follow_head, host, random);
  return record;
}

RideStepOut FieldRide::step(RideRecord& record, CombatCx& cx, const RideStepIn& in, Rand& random) {
  RideOutputs out{.position = {}, .follow_head = in.follow_head, .result = 2};
  if (!record.tables) return {};
  const RideSurroundings none;
  CombatRideHost host(cx, record, in.around ? *in.around : none, in.target, random, out);
  battle::ride::step(record.state, host, *record.tables, rider_input(in));
  return {out.position, out.follow_head, out.result, record.state.flags};
}

}  // namespace tovel::world
