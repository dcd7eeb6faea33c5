#pragma once
// The walking player characters of a root town: other players' characters standing
// near the town's points or strolling between them. One PC's record is built here from
// the town cast's tables, moved or turned by a scripted command, and switched between
// the animations of its name list; the town cast runs the records every frame.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/hits.h"
#include "tovel/world/npc.h"

namespace tovel::world {

// What the town cast keeps for its walking PCs.
struct TownCastData {
  struct Point {
    ps2f::Vec4 position;
    ps2f::Vec4 second;
    std::int32_t value = 0;
  };
  static constexpr std::size_t kKinds = 16, kTowns = 5;

  // 0 to 4 select a column of the placement table.
  std::uint32_t town_index = 0;
  // Packed words, kind K of town t at K * 5 + t: byte 0 the point number, byte 1 0xFF
  // for a standing PC, then its slot and flag.
  std::array<std::uint32_t, kKinds * kTowns> placement{};
  std::int32_t point_count = 0;
  // Point number p is record p; record 0 is never chosen.
  std::vector<Point> points;
  std::vector<std::vector<std::string>> name_lists;
  std::uint32_t pc_counter = 0;
  std::uint8_t flag_byte = 0;
  std::array<std::uint32_t, 3> slot_words{};
  std::uint64_t random_pick = 0;
  std::uint8_t random_byte = 0;
};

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

struct PcAnimSlot {
  std::vector<std::uint32_t> first, second;
  std::int32_t current = 0;
  std::uint32_t time = 0;
  std::uint32_t word = 256;
};

struct WalkingPc {
  // The motion state that sends a PC to its target.
  static constexpr std::uint16_t kGoToTarget = 0xFFFF;

  WalkerSettings settings;
  PcAnimSlot anim;
  chara::HitEntry hit;
  QrsShare holder;
  ps2f::Vec4 position;
  ps2f::Vec4 offset;
  // z is the facing in radians.
  ps2f::Vec4 rotation;
  std::array<std::uint32_t, 6> settings_pair{};
  std::uint16_t turn_value = 0, turn_time = 0;
  std::uint32_t mode = 3;
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::optional<std::string> name;
  ps2f::Vec4 position_copy;
  ps2f::Vec4 look_at;
  ps2f::Vec4 placement_position;
  ps2f::Vec4 target;
  std::int16_t slot = 0, flag = 0;
  std::uint32_t fade = 0x3F800000u;
  std::int32_t kind = -1;
  std::int32_t name_list = 0;
  std::uint32_t speed = 0x41280000u;  // 10.5
  std::array<std::uint8_t, 4> packed{};
  std::uint16_t motion = 0, motion_step = 0;
  std::uint16_t explicit_value = 0;
  std::uint8_t explicit_flag = 0;
  std::uint8_t kind_byte = 0;
  std::uint8_t selector = 0;
  // Route points: next, current, previous.
  std::array<std::uint8_t, 3> route{};
  std::uint8_t standing = 0;
};

// Builds one PC and registers its hit entry; "a walking PC's file has animations" when
// its file has no animation to start with, the counter then left as it was.
Made<WalkingPc> load_walking_pc(TownCastData& town, const WalkerSettings& settings, const LoadedPc& pc,
                                const PlacementRequest& request, const ps2f::Vec4& reference, chara::HitSet& hits,
                                Rand& random);

// Commands 0 to 4, 7 and 8; whether it applied. `point` is x, y, z; `other` another
// character's position.
bool walking_pc_command(WalkingPc& pc, const ActorCommand& command, const std::optional<ps2f::Vec4>& point,
                        const std::optional<ps2f::Vec4>& other);

// Name n of the PC's list, when its file has it; nothing changes otherwise.
void set_walking_pc_anim(WalkingPc& pc, std::size_t n);

}  // namespace tovel::world

namespace tovel::world {
// A walking PC takes actor commands as its own commands.
inline bool npc_actor_command(WalkingPc& pc, const ActorCommand& command, const std::optional<ps2f::Vec4>& point,
                              const std::optional<ps2f::Vec4>& other) {
  return walking_pc_command(pc, command, point, other);
}
}  // namespace tovel::world
