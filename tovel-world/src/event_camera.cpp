/*
 * Answers a camera's questions about the world: where a character, the player or a marker is, and
 * which way to aim. Character and marker lookups may come back empty, while the player's position
 * and the aim have a fallback and always give a value.
 */
#include "tovel/world/chara/angle.h"
#include <algorithm>

#include "tovel/world/support.h"
#include "tovel/world/talk_host.h"

namespace tovel::world {
namespace {

// Fields and dungeons keep their markers among the first placement records.
constexpr std::size_t kMarkerRecords = 15;

}  // namespace

WorldCameraServices::WorldCameraServices(WorldState& world, MarkerLookup markers, ps2f::Vec4 fallback)
    : world_(world), markers_(std::move(markers)), fallback_(fallback) {}

std::optional<ps2f::Vec4> WorldCameraServices::chara_position(std::int32_t kind, std::int32_t code) {
  if (kind >= 2 && kind <= 6) return reference_position(kind, static_cast<std::int16_t>(code), world_, {});
  // Any other kind names an entry object of the scene by the side bit of its kind.
  const battle::Scene& scene = world_.combat.scene;
  // Shifting a 32-bit 1 by a negative count or by 32 and more is undefined, so such kinds end
  // here. Kind 7, for example, tests flag 0x80. The lists are searched in order, and the first
  // character with both the bit and the code wins.
  if (kind < 0 || kind > 31) return std::nullopt;
  for (const auto* list : {&scene.party, &scene.foes, &scene.others}) {
    for (battle::Slot slot : *list) {
      const battle::Chara& c = scene.at(slot);
      if ((c.head().flags & (1u << kind)) && c.head().char_id == code) return c.pos;
    }
  }
  return std::nullopt;
}

ps2f::Vec4 WorldCameraServices::player_position() {
  const auto& slot = world_.combat.player_slot;
  if (!slot) return fallback_;
  return world_.combat.scene.at(*slot).pos;
}

std::optional<ps2f::Vec4> WorldCameraServices::marker_point(std::int32_t marker) {
  const std::int32_t kind = world_.place.kind;
  if (kind == 1 || kind == 2) {
    const auto& records = world_.placement_records;
    // With 9 records all 9 are searched, with 40 only the first 15; a marker id found further on
    // counts as missing.
    const std::size_t n = std::min(records.size(), kMarkerRecords);
    for (std::size_t i = 0; i < n; ++i) {
      if (records[i].id == marker) return records[i].position;
    }
    return std::nullopt;
  }
  if (kind == 0 && world_.area) {
    if (const auto found = find_marker(*world_.area, world_.volume, static_cast<std::uint32_t>(marker), markers_)) return found->point;
  }
  return std::nullopt;
}

// Gives angles, not a place. A player without a follow entry is treated like no player at all and
// takes the facing the party entered with.
ps2f::Vec4 WorldCameraServices::aim_point() {
  const auto& slot = world_.combat.player_slot;
  if (slot) {
    const auto f = world_.combat.party_ai.follow_ais.find(*slot);
    if (f != world_.combat.party_ai.follow_ais.end()) return f->second.rot;
  }
  // The low 16 bits are read as signed, so 0xC000 becomes -16384, not 49152, before it is turned
  // into radians.
  const auto facing = static_cast<std::int32_t>(static_cast<std::int16_t>(world_.entry_place.facing & 0xFFFFu));
  return {0, 0, chara::world_angle_to_radians(facing), 0};
}

}  // namespace tovel::world
