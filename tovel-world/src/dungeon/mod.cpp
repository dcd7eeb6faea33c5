/*
 * Holds two small room conversions: a quarter-turn number to a yaw, and a room's centre to its
 * square on the map.
 */
#include "tovel/world/dungeon/mod.h"

#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/data/tables.h"

namespace tovel::dungeon {

std::uint32_t yaw_of_rotation(std::uint8_t rotation) {
  static constexpr std::array<std::uint32_t, 4> kYaws = {0, 0x3FC90FDBu, 0x40490FDBu, 0xBFC90FDBu};
  return store::element(std::span<const std::uint32_t>(kYaws), rotation);
}

std::array<std::int32_t, 3> room_map_square(const DungeonFloor& floor, std::uint64_t room, bool stage_room) {
  static constexpr std::array<std::int32_t, 3> kSizes = {10, 20, 40};
  const DungeonRoom* r = room < floor.rooms.size() && floor.rooms[room].set ? &floor.rooms[room] : nullptr;
  std::int32_t size = 10;
  if (stage_room) size = 80;
  else if (r != nullptr && r->kind < kSizes.size()) size = kSizes[r->kind];
  const std::array<float, 2> c = r != nullptr ? r->centre : std::array<float, 2>{};
  const std::uint32_t scale = std::bit_cast<std::uint32_t>(300.0f);
  // Turns a centre into the square's low corner: at 3000 with size 20, 3000 / 300 - 10 = 0. An
  // unset room counts as centre 0.
  auto axis = [&](float v) { return ps2f::to_i32(ps2f::div(std::bit_cast<std::uint32_t>(v), scale)) - size / 2; };
  return {axis(c[0]), axis(c[1]), size};
}

}  // namespace tovel::dungeon
