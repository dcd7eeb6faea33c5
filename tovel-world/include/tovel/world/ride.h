#pragma once
// Riding the Moggle: the world's side of starting and ending a ride. While the player
// rides, the party members are taken out of the area (their collision entries removed,
// their scene characters told to vanish) and put back around the player afterwards. The
// area host drives the order (stow, load, ..., begin the dismount, restore, end); the
// flag race mounts the player at once. What the ride needs of world combat, the battle
// code and the characters goes through `MountServices`, whose defaults do nothing.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tovel/battle/ride.h"
#include "tovel/data/archive.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/savedata.h"

namespace tovel::combat {
// The ride parameters of a volume, the battle's ride tables: the Moggle model files by
// kind and the ride's placement angles among them.
using MoggleParams = battle::RideTables;
struct ModelRecord;
}  // namespace tovel::combat

namespace tovel::world {

class WorldState;

// The owner id of the Moggle's own entry in the area's dynamic collision list.
inline constexpr std::int32_t kMoggleOwner = 0xFFFF;
// The party AI message that ends a ride, and its delay in frames.
inline constexpr std::int32_t kRideOverMessage = 0x1000E;
inline constexpr std::uint16_t kRideOverDelay = 15;

// A character's entry in the area's dynamic collision list.
struct CollisionEntry {
  std::int32_t owner = 0;
  std::uint8_t kind = 0;
  std::uint8_t registered = 0;
  friend bool operator==(const CollisionEntry&, const CollisionEntry&) = default;
};

// The world's record of one character for one operation, built from the (id, slot) list.
struct WorldChara {
  std::int32_t id = 0;
  std::uint64_t slot = 0;
  CollisionEntry collision;
  std::int16_t hidden = 0;
  bool has_collision = false;
  std::uint8_t mounted = 0;
  // 1 when the scene lists the slot.
  std::uint8_t listed = 1;
  ps2f::Vec4 position;
  ps2f::Vec4 placement;
  std::uint64_t motion = 0;
  // The display byte the event script's `trans` sets.
  std::uint8_t display = 0;
  friend bool operator==(const WorldChara&, const WorldChara&) = default;
};

// The running ride as world combat keeps it.
struct MountRecord {
  // Its collision entry is registered in the area's list.
  std::uint8_t registered = 0;
  // Cleared when the dismount begins.
  std::uint8_t active = 1;
  std::uint8_t present = 1;
  std::shared_ptr<const combat::ModelRecord> model;
  ps2f::Vec4 position;
};

struct MountState {
  // The player rides (the area host reads it every frame).
  std::uint8_t riding = 0;
  // 0 no ride; 1 the race's mount; other values are world combat's.
  std::uint32_t ride_state = 0;
  std::unique_ptr<MountRecord> ride_record;
  std::shared_ptr<const combat::MoggleParams> moggle_params;
  std::shared_ptr<const combat::ModelRecord> moggle_model;
  std::int32_t moggle_kind = 0;
  std::uint8_t moggle_loaded = 0;
  std::uint8_t companion = 0;
  std::uint32_t counter = 0;
  std::uint8_t mode = 0;
  std::uint8_t ride_transition = 0;
  // World combat reads and clears it when the race's ride starts.
  std::uint8_t ride_start = 0;
};

// A world request of world combat's list that riding queues: kind 6 with sub-kind 24 and
// value 2 tells a character's scene body to vanish.
struct MountRequest {
  std::uint8_t kind = 6;
  std::uint8_t sub_kind = 24;
  std::int64_t value = 2;
  std::uint64_t slot = 0;
  friend bool operator==(const MountRequest&, const MountRequest&) = default;
};

// A party AI message: the message, its sender and receiver (-1 every member), a value,
// the delay, a second value and two words.
struct PartyMessage {
  std::int32_t message = 0;
  std::uint16_t sender = 0;
  std::int16_t receiver = -1;
  std::int16_t value = 0;
  std::uint16_t delay = 0;
  std::int32_t second = -1;
  std::uint64_t first_word = 0, second_word = 0;
  friend bool operator==(const PartyMessage&, const PartyMessage&) = default;
};

// The player's scene position and the rotation its record keeps (radians; the third
// lane is the heading).
struct PlayerPose {
  std::uint64_t slot = 0;
  ps2f::Vec4 position;
  ps2f::Vec4 rotation;
};

class MountServices {
 public:
  virtual ~MountServices() = default;
  // The battle tables' ride parameters of the volume.
  virtual std::shared_ptr<const combat::MoggleParams> ride_params(std::uint8_t volume);
  // The Moggle file of the kind (the ride tables' model name); empty for a kind outside
  // the list.
  virtual std::string moggle_file_name(const combat::MoggleParams* params, std::int32_t kind);
  virtual std::expected<std::shared_ptr<const combat::ModelRecord>, std::string> load_prop(const ArchiveRef& assets,
                                                                                        std::string_view file,
                                                                                        std::string_view object);
  // The world's character records from the (id, slot) list.
  virtual std::vector<WorldChara> chara_records(WorldState& world);
  // Clears the entry's flag and removes the first list entry of its owner.
  virtual void unregister_collision(WorldState& world, CollisionEntry& entry);
  // Sets the flag and appends the entry.
  virtual void register_collision(WorldState& world, CollisionEntry& entry);
  // Removes the first list entry of the owner; nothing when none has it.
  virtual void remove_collision(WorldState& world, std::int32_t owner);
  // Writes the records back into their scene slots and stores each answer in the
  // character's member record.
  virtual void write_back(WorldState& world, std::span<const WorldChara> records);
  // The follow record of every (id, slot) pair, then the party's slots from `party_ids`.
  virtual void refresh_follow(WorldState& world);
  virtual void recompute_party(WorldState& world);
  virtual void queue_request(WorldState& world, const MountRequest& request);
  virtual std::optional<PlayerPose> player_pose(WorldState& world);
  // Where party member `index` stands around the player after a ride: the ride tables'
  // side point, the player's own position without tables.
  virtual ps2f::Vec4 ride_placement(const combat::MoggleParams* params, const ps2f::Vec4& position,
                                    const ps2f::Vec4& rotation, std::uint32_t index);
  // The party's parameters applied with the combat context and the saved states.
  virtual void set_party_params(WorldState& world);
  virtual void post_party_message(WorldState& world, const PartyMessage& message);
  // The AI id of the player's member; 0xFFFF without one.
  virtual std::uint16_t player_member_id(WorldState& world);
};

}  // namespace tovel::world
