/*
 * Finds the points in a dungeon where things can be placed and decides by chance whether a point
 * is used. Room markers are nodes whose object name equals a slot's pattern; their slot gives a
 * point kind, and the kind sets both the offset from the node and the way of facing. Gate points
 * go through every floor's rooms in order, while placement points come from the special object.
 * The random checks and the battle share a generator form that is seeded on first use.
 */
#include "tovel/world/dungeon/battle.h"

#include <bit>
#include <cmath>
#include <climits>
#include <string>
#include <string_view>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/dungeon/area.h"
#include "tovel/world/dungeon/rooms.h"
#include "tovel/world/world.h"

namespace tovel::dungeon {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

constexpr std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The fourth component is 0, so the matrix turns the vector without adding its translation.
Vec4 turned(const Mat4& m, float x, float y, float z) { return Mat4::apply(m, {bits(x), bits(y), bits(z), 0}); }

std::uint32_t facing_of(std::uint8_t kind, const Mat4& m) {
  const Vec4& t = m[3];
  const Vec4 p = Mat4::apply(m, {0, bits(-150.0f), 0, bits(1.0f)});
  if (kind == 0) {
    // Kind 0 faces along the line from the node to a point 150 down its own y axis. With an
    // unturned matrix dx is 0 and dy, after the sign change, 150, so the angle is 0.
    const float dx = std::bit_cast<float>(ps2f::sub(p.x, t.x));
    const float dy = std::bit_cast<float>(ps2f::mul(ps2f::sub(p.y, t.y), bits(-1.0f)));
    return bits(static_cast<float>(std::atan2(double(dx), double(dy))));
  }
  if (kind == 1) return libm::atan2f(p.x, p.y);
  const Vec4 a = turned(m, 1, 0, 0);
  return libm::atan2f(a.y, a.x);
}

Vec4 position_of(std::uint8_t kind, const Mat4& m) {
  Vec4 t = m[3];
  switch (kind) {
    // The offset is turned with the node, so the point keeps its place relative to the marker in a
    // turned room. Kinds 0 to 2 stay on the node itself.
    case 3: return Vec4::add(t, turned(m, 0, -400, 0));
    case 4: return Vec4::add(t, turned(m, -200, -100, 150));
    case 5: return Vec4::add(t, turned(m, 0, 0, 150));
    case 6: return Vec4::add(t, turned(m, 0, -150, 0));
    default: return t;
  }
}

std::uint32_t draw(std::optional<Rng>& rng) {
  // Seeding happens on the first draw only, so a generator that is already running keeps its
  // sequence.
  if (!rng) rng = Rng{13, 0};
  return rng->next();
}

}  // namespace

std::uint8_t marker_point_kind(std::uint64_t slot) {
  // Slots 2 and 3 share kind 2, so from there on the kind is one less than the slot: slot 7 is
  // kind 6. Slots past the table give 0.
  static constexpr std::uint8_t kKinds[8] = {0, 1, 2, 2, 3, 4, 5, 6};
  return slot < 8 ? kKinds[slot] : 0;
}

std::int32_t encounter_band(std::uint32_t type, std::int32_t level) {
  // The world's display classes are the same table row for row.
  return world::world_display_class(type, level);
}

std::vector<RoomMarker> room_markers(const AreaModels& models, std::span<const GimmickPattern, 8> slots,
                                     const DungeonRoom& room) {
  std::vector<RoomMarker> out;
  if (!room.model) return out;
  const auto posed =
      area::area_posed_object(models, room.stage == 1, *room.model, room_placement(room.centre, room.yaw), 1);
  if (!posed) return out;
  const auto& names = posed_file(models, *posed).index.objects;
  // Slots form the outer loop, so markers come out grouped by slot and then in node order. The
  // gate points match the room's flags to markers by this position, so the order must not change.
  for (std::uint64_t s = 0; s < slots.size(); ++s)
    for (const area::ObjectNode& n : posed->nodes)
      if (n.object_id < names.size() && std::string_view(names[n.object_id].name) == slots[s].name)
        out.emplace_back(s, n.world);
  return out;
}

std::vector<GatePoint> gate_points(const DungeonArea& area, std::span<const GimmickPattern, 8> slots) {
  std::vector<GatePoint> out;
  if (!area.models) return out;
  for (std::size_t f = 0; f < area.floors.size(); ++f) {
    const DungeonFloor& floor = area.floors[f];
    for (std::uint64_t r : floor.room_order) {
      if (r >= floor.rooms.size()) continue;
      const DungeonRoom& room = floor.rooms[r];
      if (!room.marker_flags) continue;
      const std::vector<RoomMarker> markers = room_markers(*area.models, slots, room);
      for (std::size_t i = 0; i < markers.size() && i < room.marker_flags->size(); ++i) {
        // Flag i belongs to marker i. Markers without a flag, like those with flag 0, give no
        // point.
        if ((*room.marker_flags)[i] == 0) continue;
        const std::uint8_t k = marker_point_kind(markers[i].first);
        out.push_back({.position = position_of(k, markers[i].second),
                       .facing = facing_of(k, markers[i].second),
                       .floor = static_cast<std::uint8_t>(f),
                       .room = static_cast<std::uint8_t>(r),
                       .kind = k});
      }
    }
  }
  return out;
}

std::vector<PlacementPoint> placement_points(const DungeonArea& area, std::uint32_t entry_kind, bool active_gimmick) {
  std::vector<PlacementPoint> out;
  if (entry_kind == 14 || area.single_floor || active_gimmick || !area.special_object || !area.models) return out;
  const auto& names = posed_file(*area.models, *area.special_object).index.objects;
  // Points are grouped by digit in this order, not by node order. The digit is also stored as the
  // point's number, so names beginning OBJ_0pr4 give 4.
  for (char digit : {'2', '4', '5', '6', '7'}) {
    const std::string prefix = std::string("OBJ_0pr") + digit;
    for (const area::ObjectNode& n : area.special_object->nodes)
      if (n.object_id < names.size() && std::string_view(names[n.object_id].name).starts_with(prefix))
        out.push_back({static_cast<std::uint8_t>(digit - '0'), n.world[3].x, n.world[3].y, n.world[3].z});
  }
  return out;
}

bool point_present(std::optional<Rng>& rng, std::span<const MarkerItem> items, bool active, std::uint8_t kind,
                   std::int32_t floor, std::int32_t room) {
  const auto item_here = [&](std::int32_t low, std::int32_t high) {
    for (const MarkerItem& i : items)
      if (i.floor == floor && i.room == room && i.kind >= low && i.kind <= high) return true;
    return false;
  };
  switch (kind) {
    case 0:
      // Returns before drawing, so a point ruled out here uses up no random number. Any item kind
      // up to 4 blocks it, negative ones included, while kind 1 below is blocked by 1 to 4 only.
      if (item_here(INT32_MIN, 4) || active) return false;
      // Remainders 20 to 99 pass, 80 of 100.
      return draw(rng) % 100 >= 20;
    case 1: return !item_here(1, 4) && !active;
    case 2: return true;
    // Remainders 31 to 99 pass, 69 of 100.
    default: return draw(rng) % 100 > 30;
  }
}

// The area keeps its generator and the caller gets a copy, so draws made on the copy don't advance
// the area's own.
Rng battle_rng(DungeonArea& area) {
  if (!area.rng) area.rng = Rng{13, 0};
  return *area.rng;
}

}  // namespace tovel::dungeon
