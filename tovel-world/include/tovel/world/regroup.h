#pragma once
// The world's support for world combat and the party: regrouping the party once the
// world has moved or placed characters, the party slots of a range of the scene, a ride
// built for a battle, and the two camera tests of what the player sees.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovel/battle/camera.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/ride.h"
#include "tovel/battle/scene.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/world/npc.h"

namespace tovel::world {

class WorldState;
struct AreaCommon;

// One listed character's state as world combat gathers it from its scene slot.
struct PartySyncRecord {
  std::int32_t id = 0;
  std::uint64_t slot = 0;
  ps2f::Vec4 position;
  std::uint16_t state = 0;
  std::uint32_t flags = 0;
  // 16-bit angle, and the heading in radians.
  std::int32_t facing = 0;
  std::uint32_t heading = 0;
  // 2: the record keeps its own facing.
  std::uint8_t kind_byte = 0;
  // Whether the scene lists the slot.
  std::uint8_t listed = 0;
};

// What the regroup asks of world combat and the characters' party placement.
class PartySync {
 public:
  virtual ~PartySync() = default;
  virtual PartySyncRecord sync_record(WorldState& world, std::uint64_t slot) = 0;
  // The record written back into its slot; answers the member-record flag byte.
  virtual std::uint8_t sync_to_scene(WorldState& world, const PartySyncRecord& record) = 0;
  // The slot's follow record made fresh from its scene slot.
  virtual void follow_find(WorldState& world, std::uint64_t slot) = 0;
  virtual void place_present_members(WorldState& world, std::vector<PartySyncRecord>& records, AreaCommon& common) = 0;
  virtual void place_cast_entries(WorldState& world, std::vector<PartySyncRecord>& records, AreaCommon& common,
                                  std::int32_t value) = 0;
};

// Places the party (or the registered characters with `value`) and brings the scene, the
// member records and the battle state's party record in line; answers party id 0.
std::int32_t regroup_party(WorldState& world, PartySync& sync, bool place, std::int32_t value);
// Puts character `id` at the position with the facing (a 16-bit angle) and regroups.
std::int32_t place_and_regroup(WorldState& world, PartySync& sync, std::int32_t id, const ps2f::Vec4& position,
                               std::int32_t facing);

// (value, slot) of every party-side slot of [first, end) but the excluded one. A slot
// past the scene or the value list stops the process.
std::vector<std::pair<std::uint16_t, std::uint64_t>> party_slots_in_range(const battle::Scene& scene,
                                                                          std::span<const std::uint16_t> values,
                                                                          std::uint64_t first, std::uint64_t end,
                                                                          std::optional<std::uint64_t> excluded);

// One posed body of a battle ride.
struct RidePart {
  std::int32_t object = 0;
  ps2f::Vec4 position, direction;
  std::array<std::uint32_t, 8> values{};
  std::array<std::int32_t, 4> words{};
};

struct RideState {
  std::int32_t kind = 0;
  ps2f::Vec4 position, direction;
  std::int32_t value = 0;
  std::uint32_t size = 0;
  std::uint32_t draw = 0;
};

struct CombatRide {
  RidePart first;
  std::optional<RidePart> second;
  std::vector<std::string> names;
  RideState state;
  QrsShare file;
  std::uint8_t flag = 0;
};

// The battle ride's parameters and start.
class RideServices {
 public:
  virtual ~RideServices() = default;
  virtual std::string ride_object_name(std::uint16_t index) = 0;
  virtual std::string ride_object_name_for_kind(std::uint16_t index, std::int32_t kind) = 0;
  virtual RideState start_ride(std::int32_t kind, const ps2f::Vec4& position, const ps2f::Vec4& direction,
                               const QrsShare& file, RidePart& first, RidePart* second, Rand& random) = 0;
  virtual std::uint8_t flag_byte() const = 0;
};

// The battle ride over the volume's ride tables: the first object is a clip of the
// tables' first list, the second one of the digit list, the flag the version byte. Its
// start keeps what the world needs of the Moggle's start: the kind, the points, the
// charge range's bits, the line tests' lift and the frame counter's draw.
class TableRideServices final : public RideServices {
 public:
  explicit TableRideServices(std::shared_ptr<const battle::RideTables> tables) : tables_(std::move(tables)) {}
  std::string ride_object_name(std::uint16_t index) override;
  std::string ride_object_name_for_kind(std::uint16_t index, std::int32_t kind) override;
  RideState start_ride(std::int32_t kind, const ps2f::Vec4& position, const ps2f::Vec4& direction,
                       const QrsShare& file, RidePart& first, RidePart* second, Rand& random) override;
  std::uint8_t flag_byte() const override { return tables_->volume; }

 private:
  std::shared_ptr<const battle::RideTables> tables_;
};

// None when the ride's first object is not in its file.
std::optional<CombatRide> build_combat_ride(std::int32_t kind, const ps2f::Vec4& position,
                                            const ps2f::Vec4& direction, QrsShare file, RideServices& services,
                                            Rand& random);

struct CameraContext {
  const battle::Camera& camera;
  battle::FieldBounds bounds;
  // Not 0: the far distances 7000 and 600 instead of 4000 and 400.
  std::uint32_t distance_switch = 0;
};

// Whether the point lies within +-angle of the active preset's view.
bool in_camera_arc(const CameraContext& context, const ps2f::Vec4& point, std::uint16_t angle);

struct CameraAnswer {
  std::uint32_t factor = 0;
  std::uint32_t value = 0;
  std::uint8_t flag = 0;
  std::uint8_t moving = 0;
  friend bool operator==(const CameraAnswer&, const CameraAnswer&) = default;
};
CameraAnswer camera_approach(const CameraContext& context, const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b,
                             std::uint32_t c, bool d);

}  // namespace tovel::world
