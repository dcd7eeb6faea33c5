/*
 * Regroups the party in the scene and supplies the ride and camera helpers beside it. Both regroup
 * entry points take the same path: one record is read for each combat pair, the records are
 * changed, and settling writes them back, runs the follow lookups and recomputes the party record.
 * The ride code builds a combat ride from objects found by name in a file, and the camera code
 * measures points from the selected camera's eye.
 */
#include "tovel/world/regroup.h"

#include <bit>

#include <fmt/format.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/angle.h"
#include "tovel/world/world.h"

namespace tovel::world {
namespace {


std::vector<PartySyncRecord> gather(WorldState& world, PartySync& sync) {
  std::vector<PartySyncRecord> records;
  records.reserve(world.combat.pairs.size());
  for (const SceneEntry& e : world.combat.pairs) {
    PartySyncRecord r = sync.sync_record(world, e.slot);
    // The id and slot come from the pair itself, over whatever the sync filled in, because
    // settling finds members by slot and placing finds its record by id.
    r.id = e.id;
    r.slot = e.slot;
    records.push_back(r);
  }
  return records;
}

// Steps 4 to 6: the records into the scene, the follow records, the party record.
std::int32_t settle(WorldState& world, PartySync& sync, const std::vector<PartySyncRecord>& records) {
  for (const PartySyncRecord& r : records) {
    const std::uint8_t flag = sync.sync_to_scene(world, r);
    // A slot with no member entry has still been synced into the scene; only its flag is dropped.
    if (const auto it = world.combat.members.find(r.slot); it != world.combat.members.end()) it->second.flag = flag;
  }
  for (const SceneEntry& e : world.combat.pairs) sync.follow_find(world, e.slot);
  world.recompute_party_record();
  // Read after the recompute, so the caller gets the first id as that step leaves it.
  return world.party.party_ids[0];
}

RidePart ride_part(std::int32_t object, const ps2f::Vec4& position, const ps2f::Vec4& direction) {
  RidePart part;
  part.object = object;
  part.position = position;
  part.direction = direction;
  // (1, 95), (120, 120), (0, 1), (1, 1).
  part.values = {ps2f::kOne, 0x42BE0000u, 0x42F00000u, 0x42F00000u, 0, ps2f::kOne, ps2f::kOne, ps2f::kOne};
  part.words = {0x100, 0x40000001, 7, -1};
  return part;
}

}  // namespace

// Without an area nothing is placed, but the gathered records are still settled. The value counts
// only when place is false.
std::int32_t regroup_party(WorldState& world, PartySync& sync, bool place, std::int32_t value) {
  std::vector<PartySyncRecord> records = gather(world, sync);
  if (world.area) {
    AreaCommon& common = world.area->base_edit();
    if (place) sync.place_present_members(world, records, common);
    else sync.place_cast_entries(world, records, common, value);
  }
  return settle(world, sync, records);
}

// Moves the first record with the given id and settles them all. An id that is not in the party
// moves nobody, yet the settling still runs.
std::int32_t place_and_regroup(WorldState& world, PartySync& sync, std::int32_t id, const ps2f::Vec4& position,
                               std::int32_t facing) {
  std::vector<PartySyncRecord> records = gather(world, sync);
  for (PartySyncRecord& r : records) {
    if (r.id != id) continue;
    r.position = position;
    // A record of kind byte 2 keeps its own facing, while its heading below still follows the
    // facing passed in.
    if (r.kind_byte != 2) r.facing = facing;
    // Scales facing units to an angle: a facing equal to kHalfTurnUnits gives kPi, and half of
    // that gives half of kPi.
    r.heading = ps2f::div(ps2f::mul(ps2f::from_i32(facing), chara::kPi), chara::kHalfTurnUnits);
    break;
  }
  return settle(world, sync, records);
}

// Walks the slots from first up to but not including end and pairs each party-side slot with its
// value. An empty range gives an empty list.
std::vector<std::pair<std::uint16_t, std::uint64_t>> party_slots_in_range(const battle::Scene& scene,
                                                                          std::span<const std::uint16_t> values,
                                                                          std::uint64_t first, std::uint64_t end,
                                                                          std::optional<std::uint64_t> excluded) {
  std::vector<std::pair<std::uint16_t, std::uint64_t>> out;
  for (std::uint64_t slot = first; slot < end; ++slot) {
    // Checked before the slot is read, against both lists, so a range that runs past the shorter
    // one is fatal rather than cut short.
    if (slot >= scene.slot_count() || slot >= values.size())
      fatal(fmt::format("party slot {} past the scene's {} slots", slot, std::min(scene.slot_count(), values.size())));
    // An empty optional is unequal to every slot, so with no exclusion given nothing is left out.
    if ((scene.slots[slot].head().flags & battle::kPartySides) != 0 && slot != excluded)
      out.emplace_back(values[slot], slot);
  }
  return out;
}

std::string TableRideServices::ride_object_name(std::uint16_t index) {
  return std::string(battle::ride::anim_name(*tables_, static_cast<std::int16_t>(index)));
}

std::string TableRideServices::ride_object_name_for_kind(std::uint16_t index, std::int32_t kind) {
  return battle::ride::layer_name(*tables_, index, kind);
}

RideState TableRideServices::start_ride(std::int32_t kind, const ps2f::Vec4& position, const ps2f::Vec4& direction,
                                        const QrsShare&, RidePart&, RidePart*, Rand& random) {
  // The value keeps the bit pattern of the charge range, not a number converted from it. The draw
  // loses its low three bits and so stays below 2^29.
  return {.kind = kind,
          .position = position,
          .direction = direction,
          .value = std::bit_cast<std::int32_t>(battle::ride::charge_range(*tables_, kind)),
          .size = battle::ride::line_height(*tables_),
          .draw = random.next_u32() >> 3};
}

std::optional<CombatRide> build_combat_ride(std::int32_t kind, const ps2f::Vec4& position,
                                            const ps2f::Vec4& direction, QrsShare file, RideServices& services,
                                            Rand& random) {
  if (!file) return std::nullopt;
  // 1. The first object, the same for every kind.
  std::string first_name = services.ride_object_name(2);
  const auto first = file->object_index(first_name);
  // A missing first object ends the build before the random generator has been passed on, so this
  // failure costs no draw.
  if (!first) return std::nullopt;
  CombatRide ride;
  ride.first = ride_part(*first, position, direction);
  ride.names.push_back(std::move(first_name));
  // 3. The second object, named by kind.
  std::string second_name = services.ride_object_name_for_kind(2, kind);
  // The second object is optional: when the file lacks it, its name is still recorded and the ride
  // starts with a null second part.
  if (const auto second = file->object_index(second_name)) ride.second = ride_part(*second, position, direction);
  ride.names.push_back(std::move(second_name));
  // 4-5. The ride's own start.
  ride.state = services.start_ride(kind, position, direction, file, ride.first, ride.second ? &*ride.second : nullptr,
                                   random);
  // Moved only now, because the lookups and the ride's start above still use the file.
  ride.file = std::move(file);
  ride.flag = services.flag_byte();
  return ride;
}

bool in_camera_arc(const CameraContext& context, const ps2f::Vec4& point, std::uint16_t angle) {
  const battle::CameraState& preset = context.camera.selected();
  // Point and target both become offsets from the eye through the same bounds, which is why the
  // arc's origin below is the zero vector.
  const ps2f::Vec4 at = battle::wrap_offset(context.bounds, preset.eye, point).offset;
  const ps2f::Vec4 target = battle::wrap_offset(context.bounds, preset.eye, preset.target).offset;
  return battle::within_arc(at, ps2f::Vec4{}, target, angle);
}

CameraAnswer camera_approach(const CameraContext& context, const ps2f::Vec4& point, std::uint32_t a, std::uint32_t b,
                             std::uint32_t c, bool d) {
  const battle::CameraState& preset = context.camera.selected();
  bool flag = preset.style == 1 || !d;
  const ps2f::Vec4 off = battle::wrap_offset(context.bounds, preset.eye, point).offset;
  // Only x and y are rebuilt from the wrapped offset; the height is the point's own.
  const ps2f::Vec4 near_point{ps2f::add(preset.eye.x, off.x), ps2f::add(preset.eye.y, off.y), point.z, ps2f::kOne};
  // Picks the two limits, given as raw float words: 7000 and 600 when the switch is set, 4000 and
  // 400 when it is clear.
  const bool wide = context.distance_switch != 0;
  const std::uint32_t f = battle::approach_factor(
      context.camera.sqrt_selector, preset.eye, near_point, static_cast<std::uint16_t>(preset.yaw), a, b,
      wide ? 0x45DAC000u : 0x457A0000u, wide ? 0x44160000u : 0x43C80000u, flag);
  const std::uint32_t h = ps2f::mul(c, f);
  // The scaled factor has to be positive and above roughly 0.05: with c at 1.0, a factor of 0.04
  // fails and 0.06 passes.
  const bool visible = ps2f::order_key(h) > 0 && ps2f::lt(0x3D4CCCCCu, h);
  // With the flag set, the second value is c unscaled and the last byte is 1 however small h is.
  return {h, flag ? c : h, static_cast<std::uint8_t>(flag), static_cast<std::uint8_t>(flag || visible)};
}

}  // namespace tovel::world
