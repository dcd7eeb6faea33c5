#pragma once
// The NPC cast's characters and their frame: each entry's own record of its kind
// (a standing NPC, a walking PC, a dog or a Moggle) beside what every kind shares, the
// per-frame update that steps them in list order and gathers their events, the
// conversion of a Moggle's requests, the talk notifications, and the lookups by id.
//
//   NpcUpdateContext ctx{.camera = &camera, .hits = &hits, ...};
//   npc_update(cast, ctx);                // steps every active character once
//   auto moved = npc_notify(cast, id, 14, 0, rand, &camera);
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/chara/walkers.h"
#include "tovel/world/moggle/behaviour.h"
#include "tovel/world/moggle/mod.h"
#include "tovel/world/npc.h"
#include "tovel/world/systems/npc_cast.h"
#include "tovel/world/town/npc.h"
#include "tovel/world/walking_pc.h"

namespace tovel {
class Lcg64;
class Rand;
class SaveData;
}  // namespace tovel
namespace tovel::hit {
class HitSet;
}
namespace tovel::town {
struct TownCastState;
}
namespace tovel::chara {
struct Prop;
class BodyTarget;
class PartLighting;
}

namespace tovel::world {

inline constexpr std::int32_t kStandingNpc = 0, kWalkingPc = 1, kDog = 2, kMoggleNpc = 3;

// The record of each kind, in kind order.
using NpcKindRecord = std::variant<NpcWalker, TownNpc, chara::MoggleWalker, moggle::Moggle>;

struct NpcBody {
  NpcKindRecord record;
  std::int32_t id = 0;
  std::string name;
  // 0: not stepped. 1: can be talked to.
  std::uint8_t active = 1, present = 1;
  // Console floats: how near the player must come, and the talk target's reach.
  std::uint32_t reach = 0x42C80000u, talk_reach = 0x42700000u;
  // 16-bit angle unit.
  std::int32_t angle_word = 8192;
  std::int32_t talk_state = 0, talk_next = 0;
  std::uint16_t talk_code = 0;
  std::uint8_t talk_blocked = 0;
  // A walking PC whose talk holds the others.
  std::uint8_t hold = 0;
  // A race creature's talk: whether it waits for a talk, its wait word and next action.
  std::uint8_t talk_wait = 0;
  std::int32_t wait_word = 0, next_action = 0;
  // The drawn body of a standing NPC, walking PC or dog, made with the entry; a Moggle
  // draws its own models. None draws nothing.
  std::shared_ptr<const chara::Prop> prop;

  std::int32_t kind() const { return static_cast<std::int32_t>(record.index()); }
  ps2f::Vec4 position() const;
  // Radians.
  std::uint32_t heading() const;
};

// What the town's Moggles share: the table row, the town's body and the mood bubbles.
struct SharedMoggle {
  moggle::MoggleTableRef table;
  moggle::MoggleRow row;
  moggle::PropRef body;
  std::vector<std::string> bubbles;
};

// A Moggle's camera request (tag 9) as the world's camera request takes it.
struct NpcCameraEvent {
  ps2f::Vec4 eye, look;
  std::int32_t view = 0;
  friend bool operator==(const NpcCameraEvent&, const NpcCameraEvent&) = default;
};

// Kinds 0 to 6 a walking PC's request; 7 a standing NPC's event byte; 9 a dog's event;
// 10 a whole Moggle request; 11 a bubble text; 12 a Moggle's camera request.
using NpcEventData =
    std::variant<NpcRequest, std::uint8_t, chara::WalkerEvent, moggle::MoggleRequest, std::string, NpcCameraEvent>;
struct NpcEvent {
  std::int32_t kind = 0;
  NpcEventData data;
};
struct NpcOutput {
  std::uint32_t id = 0;
  NpcEvent event;
};

struct NpcCastParts {
  // The frame's events in order, until the world takes them.
  std::vector<NpcOutput> outputs;
  // Set by the town's set-up.
  std::shared_ptr<const SharedMoggle> moggles;
  // The cast's own hit set, which wins over the area's (`npc_walk_set`): tests and
  // benchmarks hand one, and a town's sources install the set they registered the
  // characters' bodies in (town/sources.h).
  hit::HitSet* hits = nullptr;
  // The town's set-up sources and pending entries (town/cast.h); none outside a town.
  std::shared_ptr<town::TownCastState> town;
  // The race's hold on its creatures for the frame: set by the town's flag race around
  // its characters' update while a race runs, empty otherwise.
  moggle::MoggleRaceCommand race;
};

// The town's walking-PC state: the town NPC data the walking PCs share and the hold a
// talk puts on them.
class TownWalkingPcs final : public chara::WalkingPcsState {
 public:
  explicit TownWalkingPcs(town::TownNpcData d) : data(std::move(d)) {}
  // A walking PC of the row, made through the town's set-up sources, joins the cast at
  // the point (chara/walking_pcs.cpp).
  Made<void> start_row(NpcCast& cast, const NpcRow& row, const chara::RowPlacement& at, AreaCommon& area,
                       EffectHostView& fx) override;

  town::TownNpcData data;
  std::uint8_t talk_hold = 0;
};
// The cast's town NPC data; none outside a town.
TownWalkingPcs* town_walking_pcs(NpcCast& cast);

// What the owner hands the update every frame.
struct NpcUpdateContext {
  battle::Camera* camera = nullptr;
  hit::HitSet* hits = nullptr;
  Lcg64* world_random = nullptr;
  Rand* random = nullptr;
  SaveData* save = nullptr;
  ps2f::Vec4 player, second;
  // The race's hold on its creatures; empty outside a race.
  moggle::MoggleRaceCommand race;
};

// The set the cast's characters walk on and their bodies join: the cast's own when it was
// handed one, else the area's; none without either, and then the walking PCs and the dogs
// stand still. The NPC update and whoever registers the characters' bodies ask it alike.
hit::HitSet* npc_walk_set(NpcCast& cast, WorldState& world);

// An entry of the character, with the world's record copied from it.
NpcEntry make_npc_entry(NpcBody body);
// Stands the character at a point: its position, and its rotation or heading where its
// record keeps one.
void place_npc_at(NpcBody& body, const ps2f::Vec4& position, const ps2f::Vec4& rotation);

// One frame of every active character. Index i runs over the list and visits as many
// entries as the list had at the start; a standing NPC that leaves is removed and the
// entry moving into its place is stepped in the same frame.
void npc_update(NpcCast& cast, NpcUpdateContext& ctx);

// Every character in list order: a Moggle from its own draw list, any other with its
// body and shadow at its pose when its view fade shows it, at the fade's alpha.
void draw_npcs(const NpcCast& cast, chara::BodyTarget& target, chara::PartLighting& lighting,
               const moggle::MoggleView& view);

// What a Moggle's requests or a notification ask of the player.
struct NpcMove {
  std::uint8_t moved = 0;
  ps2f::Vec4 point;
  std::uint32_t heading = 0;
  friend bool operator==(const NpcMove&, const NpcMove&) = default;
};

// Tag 7 a bubble text (empty past the shared list), 9 a camera event, 10 the mount's
// point, any other the whole request; `requests` is emptied.
NpcMove convert_moggle_requests(NpcCast& cast, std::uint32_t id, std::vector<moggle::MoggleRequest>& requests,
                                NpcMove start = {});

// Codes 0 (talk ended), 14 and 15 (talk started) to the first character with the id.
NpcMove npc_notify(NpcCast& cast, std::int32_t id, std::int32_t code, std::int32_t value, Rand& random,
                   battle::Camera* camera);

// The first entry with the id, or none.
NpcEntry* npc_by_id(std::vector<NpcEntry>& list, std::int32_t id);
const NpcEntry* npc_by_id(const std::vector<NpcEntry>& list, std::int32_t id);

// A race creature's next action for code 15, by its character id and the random word.
std::int32_t race_next_action(std::int32_t chara_id, std::uint32_t random);

}  // namespace tovel::world
