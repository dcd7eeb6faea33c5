// The event host's commands on the NPCs and the event camera: an NPC walks, turns, faces
// or is put at a point or marker; the event camera runs a script's command, or takes a
// stored shot of an NPC or of the character the host waited for.
#include "tovel/world/host_commands.h"

#include <algorithm>

#include "tovel/battle/geometry.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/world_tables.h"
#include "tovel/world/combat/member_sync.h"
#include "tovel/world/support.h"
#include "tovel/world/systems/npcs.h"
#include "tovel/world/talk_host.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {

constexpr std::uint32_t kCommandTen = 0x41200000u;
// The script's point list: an NPC command searches only its first fifteen points.
constexpr std::size_t kCommandPoints = 15;

ps2f::Vec4 command_table_point(const std::array<float, 4>& p) {
  return {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]), std::bit_cast<std::uint32_t>(p[2]),
          std::bit_cast<std::uint32_t>(p[3])};
}

// The marker of an NPC command: in fields and dungeons a point of the script's point
// list (with its angle), in a town the area's marker.
std::optional<NpcMarker> command_marker(const WorldState& world, std::int32_t marker, const MarkerLookup& lookup) {
  if (world.place.kind != 0) {
    const auto& points = world.placement_records;
    const std::size_t n = std::min(points.size(), kCommandPoints);
    for (std::size_t i = 0; i < n; ++i) {
      if (points[i].id != marker) continue;
      const ps2f::Vec4& p = points[i].position;
      return NpcMarker{{p.x, p.y, p.z, ps2f::kOne}, points[i].angle};
    }
    return std::nullopt;
  }
  if (!world.area || marker < 0) return std::nullopt;
  const std::vector<std::string_view> names = world.command_services->marker_names(world.volume);
  const auto found = find_marker(*world.area, world.volume, static_cast<std::uint32_t>(marker), names, lookup);
  if (!found) return std::nullopt;
  return NpcMarker{found->point, std::nullopt};
}

}  // namespace

std::vector<std::string_view> HostCommandServices::marker_names(std::uint8_t volume) {
  const World* tables = readable_world_tables(volume);
  return tables ? tables->markers : std::vector<std::string_view>{};
}

std::optional<NpcShotPoints> HostCommandServices::npc_shot_points(std::uint8_t volume) {
  const World* tables = readable_world_tables(volume);
  if (!tables) return std::nullopt;
  NpcShotPoints points;
  for (std::size_t i = 0; i < 4; ++i) {
    points.eyes[i] = command_table_point(tables->breeder_cam_pos[i]);
    points.targets[i] = command_table_point(tables->breeder_cam_view[i]);
  }
  return points;
}

bool HostCommandServices::npc_actor_command(WorldState&, NpcEntry& npc, const ActorCommand& command,
                                            const std::optional<ps2f::Vec4>& target,
                                            const std::optional<ps2f::Vec4>& reference) {
  NpcBody* body = npc.body.get();
  if (body == nullptr) return false;
  if (auto* walker = std::get_if<NpcWalker>(&body->record)) return world::npc_actor_command(*walker, command, target);
  if (auto* pc = std::get_if<TownNpc>(&body->record)) return walking_pc_command(*pc, command, target, reference);
  return false;
}
bool HostCommandServices::camera_command(EventCamera& state, FollowCamera& camera, const CameraCommand& command,
                                         const CameraCommandView&, EventCameraServices& services) {
  return state.apply_command(command, camera, services);
}
std::shared_ptr<const battle::SavedChara> HostCommandServices::keep_placement(WorldState&, battle::Slot) {
  return nullptr;
}
void HostCommandServices::restore_placement(WorldState&, WorldChara&, const battle::SavedChara&) {}
void HostCommandServices::strike(WorldState&, WorldChara&) {}
void HostCommandServices::set_member_mode(WorldState& world, battle::Slot slot, std::uint16_t value) {
  set_member_state(world, slot, value);
}
// An event that puts a foe back starts its AI record's count again from the new value.
void HostCommandServices::reset_member_ai(WorldState& world, battle::Slot slot, std::int32_t value) {
  const auto ai = world.combat.party_ai.member_ais.find(slot);
  if (ai == world.combat.party_ai.member_ais.end()) return;
  ai->second.host_value = value;
  ai->second.host_count = 0;
}

NpcEntry* find_flagged_npc(NpcCast* cast, std::int32_t id) {
  if (!cast) return nullptr;
  const std::uint32_t flag = id == 29 || id == 158 ? 16u : 8u;
  for (NpcEntry& e : cast->entries) {
    if ((e.record.flags & flag) && e.record.id == id) return &e;
  }
  return nullptr;
}

bool WorldState::run_npc_command(const NpcCommand& command, const MarkerLookup& markers) {
  const auto& v = command.values;
  using enum NpcCommandKind;
  // 1. The target point and the character the command refers to.
  std::optional<ps2f::Vec4> target, reference;
  std::optional<NpcMarker> marker;
  if (command.kind == Face || command.kind == WalkChar) reference = reference_position(v[0], v[1], *this, {});
  if (command.kind == Face) target = reference;
  if (command.kind == WalkMarker || command.kind == PutMarker) {
    marker = command_marker(*this, v[0], markers);
    if (marker) target = marker->point;
  }
  // 2.
  CastGuard guard(cast);
  NpcEntry* npc = find_flagged_npc(guard.cast().npcs_edit(), command.npc);
  if (!npc) return false;
  // 3. The NPC's own body takes the command first.
  const ActorCommand actor{static_cast<std::uint16_t>(command.kind), v};
  if (command_services->npc_actor_command(*this, *npc, actor, target, reference)) return true;
  // 4. What the world does to the record itself.
  NpcRecord& record = npc->record;
  switch (command.kind) {
    case Put:
      record.position = {ps2f::mul(ps2f::from_i32(v[0]), kCommandTen), ps2f::mul(ps2f::from_i32(v[1]), kCommandTen),
                         ps2f::mul(ps2f::from_i32(v[2]), kCommandTen), ps2f::kOne};
      return true;
    case Turn:
      if (v[1] != 0) return false;
      record.facing = battle::angle_to_radians(v[0]);
      return true;
    case Face:
      if (v[2] != 0 || !target) return false;
      record.facing = battle::angle_to_radians(battle::radians_to_angle(battle::heading(record.position, *target)));
      return true;
    case PutMarker:
      if (!marker) return false;
      record.position = marker->point;
      // A town's marker carries no angle of its own; the NPC keeps its facing.
      if (marker->angle) record.facing = battle::angle_to_radians(*marker->angle);
      return true;
    default: return false;
  }
}

bool WorldState::camera_command(const CameraCommand& command, const MarkerLookup& markers) {
  const CameraCommandView view{player_view(), place.kind, volume};
  WorldCameraServices services(*this, markers, player_reference());
  CastGuard guard(cast);
  return command_services->camera_command(event_camera, camera, command, view, services);
}

bool WorldState::camera_toward_npc(const CharRef& ref, std::int32_t index) {
  if (ref.tag() != CharTag::Npc) return false;
  StoredShot shot;
  {
    CastGuard guard(cast);
    const NpcCast* npcs = std::as_const(guard.cast()).npcs();
    const NpcEntry* npc = npcs ? npcs->find_npc(ref.id()) : nullptr;
    if (!npc) return false;
    if (npc->record.flags & 8u) {
      // A server's NPC: the camera stands where the volume's table puts it for the index.
      if (index < 1 || index > 4) return false;
      const std::optional<NpcShotPoints> points = command_services->npc_shot_points(volume);
      if (!points) return false;
      shot.point = points->targets[static_cast<std::size_t>(index - 1)];
      shot.eye = points->eyes[static_cast<std::size_t>(index - 1)];
    } else {
      shot.point = npc->record.position;
      shot.eye = npc->record.look;
    }
  }
  event_shot_stored(camera, shot);
  return true;
}

bool WorldState::camera_toward_arrival() {
  const std::optional<ps2f::Vec4> arrived = position_of(talk.previous);
  if (!arrived) return false;
  event_shot_stored(camera, StoredShot{.point = *arrived, .eye = player_reference()});
  return true;
}

}  // namespace tovel::world
