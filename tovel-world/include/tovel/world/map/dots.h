#pragma once
// A point or object of a dungeon floor that the on-screen map may mark with a dot.
#include <cstdint>

namespace tovel::map {

struct MapDot {
  std::uint32_t x = 0, y = 0;  // world position, console floats
  std::int32_t floor = 0, room = 0;
  std::int32_t kind = 0;  // objects only
  bool shown = false;     // objects only: some kinds are dotted only once shown
};

}  // namespace tovel::map
