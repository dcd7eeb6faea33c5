// The creature ridden in a fight: the ride record taken from a pending mount, the battle
// ride's frame written back into the rider's slot, and the end that puts the party back.
#include "tovel/world/combat/ride_step.h"

#include <utility>

#include "tovel/battle/battle_world.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/combat/cx.h"
#include "tovel/world/combat/scene_sync.h"
#include "tovel/world/hit.h"

namespace tovel::world {
namespace {

// The ride's end waits this many frames of riding before it may come.
constexpr std::uint32_t kRideEndFrames = 30;
// Act flags 2 and 4 of a sync record (bits 2 and 4 of the word).
constexpr std::size_t kSyncActFlag2 = 1, kSyncActFlag4 = 3;

// Step 2: a mount that has arrived becomes the ride record.
void take_mount(CombatState& combat, battle::Slot slot, std::uint32_t area_kind, RideServices& services) {
  const PendingMount mount = *std::exchange(combat.ride.mount, std::nullopt);
  const battle::Chara& c = combat.scene.at(slot);
  ps2f::Vec4 head{};
  if (const auto f = combat.party_ai.follow_ais.find(slot); f != combat.party_ai.follow_ais.end()) head = f->second.rot;
  const auto m = combat.members.find(slot);
  std::optional<RideRecord> built = services.build(mount, c.pos, head, m == combat.members.end() ? nullptr : &m->second);
  combat.ride.record.reset();
  if (!built) return;
  if (area_kind == 0) built->flags |= 1u;
  combat.ride.record.emplace(std::move(*built));
}

}  // namespace

bool ride_step(CombatState& combat, CombatCx& cx, battle::Slot slot, Rand& random, const RideInput& input,
               std::uint32_t area_kind, RideServices& services) {
  RideGroup& ride = combat.ride;
  // 1. In a fight's kind-0 area the ride ends once it has run its frames and its target
  // says so.
  const std::uint32_t mode = ride.target ? ride.target->mode : 2u;
  if (area_kind == 0 && ride.frames > kRideEndFrames && ride.ready != 0 && (mode & 1u) != 0) return true;
  // 2.
  if (ride.mount) take_mount(combat, slot, area_kind, services);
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

}  // namespace tovel::world
