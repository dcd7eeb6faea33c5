#pragma once
// The walking player characters of a town: other players' characters that appear at the
// edge of a ring around the player, walk planned routes between the town's markers, stop
// at stalls and talk there, leave and come back, and obey the events' commands. One PC's
// record is built here from the town's tables, stepped once a frame, and switched
// between the clips of its name list; what it asks of the cast each frame (footsteps,
// speech, exits, appearances) it leaves in its request list.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/chara/navi.h"
#include "tovel/world/chara/npc.h"
#include "tovel/world/chara/pose.h"
#include "tovel/world/npc.h"
#include "tovel/world/town/npc.h"

namespace tovel {
class SaveData;
}
namespace tovel::hit {
class HitSet;
}

namespace tovel::world {

struct WalkerSettings {
  std::array<std::string, 4> texts;
  std::array<std::int32_t, 4> values{};
  std::array<std::uint32_t, 2> pair{};
};

// A PC as the town cast made it: its strings, name, model file and name list.
struct LoadedPc {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::optional<std::string> name;
  QrsShare file;
  std::int32_t name_list = 0;
};

struct TablePlacement {
  std::int32_t kind = 0;
};
// The caller places the PC itself.
struct NoPlacement {};
struct ExplicitPlacement {
  ps2f::Vec4 position;
  ps2f::Vec4 rotation;
  std::uint8_t a = 0, b = 0;
  std::uint16_t c = 0;
  std::uint16_t v = 0;
};
using PlacementRequest = std::variant<TablePlacement, NoPlacement, ExplicitPlacement>;

// What a walking PC asks of the cast in one frame, tagged by its kind.
struct NpcRequest {
  enum Kind : std::int32_t {
    kFootstepHalf = 0,  // a step event without both feet found
    kFootstep = 1,
    kSpeech = 2,
    kAppearance = 3,  // appeared or vanished by command
    kExit = 5,
    kSpecialExit = 6,
  };
  std::int32_t kind = 0;
  // Footsteps: both feet, the clip event's value and the PC's footstep value.
  ps2f::Vec4 left_foot{0, 0, 0, ps2f::kOne}, right_foot{0, 0, 0, ps2f::kOne};
  std::int32_t event_value = 0, footstep_value = 0;
  // Footsteps and exits.
  ps2f::Vec4 position;
  std::uint32_t ground_bits = 0;
  std::uint32_t facing = 0, speed = 0;
  // Speech: a line of the town's tables (empty where no line applies).
  std::string_view line;
  // An exit: 1 when the PC's progress byte in the save block is 5.
  std::uint8_t progress = 0;
  friend bool operator==(const NpcRequest&, const NpcRequest&) = default;
};

// What one frame of a walking PC reads of the world.
struct TownNpcContext {
  const chara::ViewCamera& camera;
  hit::HitSet& hits;
  Rand& random;
  const SaveData& save;
  ps2f::Vec4 player;
};

struct TownNpc {
  // The scripted commands: walk, run and the special exit of kind 139.
  static constexpr std::uint16_t kWalkTo = 0xFFFE, kGoToTarget = 0xFFFF, kSpecialExit = 0xFFFD;
  static constexpr std::int32_t kSpecialKind = 139;

  // Building (the town cast's settings and the PC's own lists).
  WalkerSettings settings;
  std::array<std::uint32_t, 6> settings_pair{};
  std::uint16_t turn_value = 0, turn_time = 0;
  std::vector<std::string> names;  // the clip slots
  std::vector<std::pair<std::string, std::string>> pairs;
  std::optional<std::string> name;
  std::int32_t name_list = 0;
  std::uint8_t kind_byte = 0;
  std::uint8_t standing = 0;
  ps2f::Vec4 position_copy;
  ps2f::Vec4 placement_position;
  ps2f::Vec4 look_at;

  // The model and its pose.
  QrsShare model;
  chara::Pose pose;

  // The display block.
  ps2f::Vec4 position;
  ps2f::Vec4 offset;  // from the player, wrapped
  // x and y tilt it; z is the facing about the vertical axis, in radians.
  ps2f::Vec4 rotation{0, 0, 0, ps2f::kOne};
  chara::WalkerFade fade;
  std::array<std::uint16_t, 2> effect{};
  std::uint32_t distance = 0;  // from the viewer, written before the step
  std::uint32_t target_facing = 0;

  // Identity.
  std::int32_t kind = -1;
  std::uint16_t npc_number = 0;

  chara::HitEntry body;

  // Behaviour.
  std::int32_t state = 3, sub_step = 0, timer = 0;
  std::uint8_t counted = 0;
  std::uint16_t grounded = 0, grounded_frames = 0;
  std::uint32_t ground_bits = 0;
  std::uint32_t opacity = ps2f::kOne;
  std::uint32_t speed = 0x41280000u;  // 10.5
  std::uint16_t pulse = 0;
  std::uint8_t variant = 0;  // 0 solid, else the translucent wanderer
  std::uint8_t scripted = 0;
  std::uint16_t scripted_value = 0;
  std::uint8_t sqrt_selector = 0;
  std::uint8_t race_hide = 0;
  std::uint16_t command = 0, command_step = 0;
  ps2f::Vec4 target;  // of the scripted walk

  // Route.
  chara::NaviRoute route;
  std::uint16_t route_requested = 0;
  ps2f::Vec4 next_target;

  // Destinations: the four candidates, then the destination, current and previous marker.
  std::array<std::uint8_t, 4> candidates{};
  std::uint8_t destination = 0, current = 0, previous = 0;
  std::uint32_t last_distance = 0;
  std::uint32_t look_heading = 0;

  // Walking.
  std::uint16_t stuck = 0;
  ps2f::Vec4 stuck_point;
  std::uint8_t recovering = 0;
  std::uint16_t speech_cooldown = 0;
  std::int16_t stall = -1;
  std::uint16_t talk_slot = 0;
  std::int16_t talk_phase = 0;
  std::int32_t footstep_value = 0;

  std::vector<NpcRequest> requests;

  bool solid() const { return variant == 0; }

  // One frame: the behaviour, the body, then the view arc, clip, footsteps and fade.
  void step(const TownNpcContext& context, town::TownNpcData& data);
  // The state bodies.
  void walk(const TownNpcContext& context, town::TownNpcData& data);
  void arrive(chara::HitSet& hits, Rand& random, town::TownNpcData& data);
  void choose_destination(town::TownNpcData& data, chara::HitSet& hits, Rand& random);
  void leave(chara::HitSet& hits, Rand& random, town::TownNpcData& data, bool register_body);
};

// Builds one PC and registers its body; "a walking PC's file has animations" when its
// file has no animation to start with, the counter then left as it was.
Made<TownNpc> load_walking_pc(town::TownNpcData& town, const WalkerSettings& settings, const LoadedPc& pc,
                              const PlacementRequest& request, const ps2f::Vec4& reference, chara::HitSet& hits,
                              Rand& random);

// Commands 0 to 4, 7 and 8; whether it applied. `point` is x, y, z; `other` another
// character's position.
bool walking_pc_command(TownNpc& pc, const ActorCommand& command, const std::optional<ps2f::Vec4>& point,
                        const std::optional<ps2f::Vec4>& other);

// Restarts the pose on clip slot n of the PC's list, when its model has that clip;
// nothing changes otherwise.
void set_walking_pc_anim(TownNpc& pc, std::size_t n);

// A walking PC takes actor commands as its own commands.
inline bool npc_actor_command(TownNpc& pc, const ActorCommand& command, const std::optional<ps2f::Vec4>& point,
                              const std::optional<ps2f::Vec4>& other) {
  return walking_pc_command(pc, command, point, other);
}

}  // namespace tovel::world
