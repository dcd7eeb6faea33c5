#pragma once
// The event host's and the area host's commands on the world's characters: an event
// script's NPC commands, the event camera's commands and stored shots, the placements a
// party hold keeps, a struck character, a member synced at once, foes put at a point and
// the display values the `trans` command sets. What world combat, the characters and the
// ambient systems keep of them (the NPCs' bodies, the event camera's inner state, the
// kept placements, the hit views) stands behind `HostCommandServices`. Its defaults do
// nothing, so a world without those neighbours answers its hosts as an area where nothing
// moves; the game installs the real subsystems, and tests install recording fakes.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "tovel/battle/scene.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/camera.h"
#include "tovel/world/host_ops.h"
#include "tovel/world/hosts.h"
#include "tovel/world/npc.h"
#include "tovel/world/ride.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/world_parts.h"

// The scene files areas hand out are the desktop's QRS files.
namespace tovel::desktop {
class QrsFile;
}
namespace tovel::world {
using desktop::QrsFile;
}
namespace tovel::battle {
struct SavedChara;
}

namespace tovel::world {

class WorldState;

// A marker's dummy point in the area's scene file: its point and its 16-byte value.
struct Marker {
  ps2f::Vec4 point;
  ps2f::Vec4 value;
  friend bool operator==(const Marker&, const Marker&) = default;
};
// Finds marker n of a QRS file (the characters' marker lookup).
using MarkerLookup = std::function<std::optional<Marker>(const QrsFile&, std::uint8_t volume, std::uint32_t n)>;

enum class NpcCommandKind : std::uint8_t { Act, WalkPos, WalkDir, WalkMarker, WalkChar, PutMarker, Put, Turn, Face };

// An event script's command to an NPC: the kind, the NPC's id, then the kind's values in
// the script's order: Act (param), WalkPos (x, y, z), WalkDir (rot, dist), WalkMarker
// (marker), WalkChar (ty, code, rot, dist), PutMarker (marker), Put (x, y, z), Turn
// (dirc, chg), Face (ty, code, chg).
struct NpcCommand {
  NpcCommandKind kind = NpcCommandKind::Act;
  std::int32_t npc = 0;
  std::array<std::int16_t, 4> values{};
};

// A marker an NPC command walks to or is put at: its point (w 1.0) and, for a point of
// the script's point list, its angle.
struct NpcMarker {
  ps2f::Vec4 point;
  std::optional<std::int32_t> angle;
};

// An event script's `camera` command as the event host read it: its kind (0 to 17), its
// flag and values.
struct CameraCommand {
  std::int32_t kind = 0;
  std::array<std::int32_t, 8> values{};
  std::uint8_t flag = 0;
};

// What the event camera's command sees of the world besides its own state.
struct CameraCommandView {
  PlayerView player;
  std::int32_t town_value = 0;
  std::uint8_t volume = 0;
};

// The camera points of the NPCs that carry flag 8, by server number 1 to 4: where the
// camera stands and what it looks at.
struct NpcShotPoints {
  std::array<ps2f::Vec4, 4> eyes{};
  std::array<ps2f::Vec4, 4> targets{};
};

class HostCommandServices {
 public:
  virtual ~HostCommandServices() = default;
  // The volume's marker names and the flag-8 NPCs' camera points (its world tables).
  virtual std::vector<std::string_view> marker_names(std::uint8_t volume);
  // None when the volume's world tables cannot be read.
  virtual std::optional<NpcShotPoints> npc_shot_points(std::uint8_t volume);
  // The NPC's own actor command step (a merchant's walker or a walking PC) with the
  // command's target point and reference point; whether it took the command.
  virtual bool npc_actor_command(WorldState& world, NpcEntry& npc, const ActorCommand& command,
                                 const std::optional<ps2f::Vec4>& target, const std::optional<ps2f::Vec4>& reference);
  // The characters' event camera carries out one command on its state and the camera;
  // whether the command is done.
  virtual bool camera_command(EventCamera& state, FollowCamera& camera, const CameraCommand& command,
                              const CameraCommandView& view, EventCameraServices& services);
  // World combat's placement of a slot's character for a party hold (two vectors of its
  // slot, four of its parameters, two 8-byte values); none keeps nothing.
  virtual std::shared_ptr<const battle::SavedChara> keep_placement(WorldState& world, battle::Slot slot);
  // Puts the record's character back at its kept placement (facing through 16-bit
  // angles), copies it into its scene slot, clears its motion and stores its parameters.
  virtual void restore_placement(WorldState& world, WorldChara& record, const battle::SavedChara& kept);
  // The record's hit view takes the struck state, leaving the area's hit list.
  virtual void strike(WorldState& world, WorldChara& record);
  // World combat's member mode of a slot (the member word the sync resets, and its flag).
  virtual void set_member_mode(WorldState& world, battle::Slot slot, std::uint16_t value);
  // The slot's party-AI record takes the value and a cleared counter.
  virtual void reset_member_ai(WorldState& world, battle::Slot slot, std::int32_t value);
};

// The NPC of the cast with the id whose flags carry 16 (NPCs 29 and 158) or 8 (any
// other); none without one.
NpcEntry* find_flagged_npc(NpcCast* cast, std::int32_t id);

}  // namespace tovel::world
