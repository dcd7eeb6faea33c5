#pragma once
// One frame of the area map as world core hands it to the area: what the area host
// gives (the place kind's map mode, its hide value, quiet flag and map value, its state
// number, target flag and marks, the captions' font) beside what the world itself holds
// (the volume, the player's point and facing).
#include <cstdint>
#include <span>

#include "tovel/world/area.h"

namespace tovel::desktop {
class Layers;
struct KanjiFont;
}  // namespace tovel::desktop

namespace tovel::world {

class WorldState;

struct MapHost {
  std::uint8_t mode = 0;  // 0, 1 or 2 (hidden)
  std::uint32_t hide = 0;
  std::uint8_t quiet = 0;
  std::uint32_t map_value = 0;
  std::int32_t state = 0;
  std::uint8_t target = 0;
  std::span<map::HostMark> marks;
  const desktop::KanjiFont* font = nullptr;
};

// The frame for the world's area: the host's values, the world's volume, and the player
// where the world keeps it (the player's scene slot, else the entry place) with the
// facing its follow record has (else the entry's). The dungeon map's point and object
// lists stay empty: the world keeps no such lists of a floor yet.
MapFrame map_frame(const WorldState& world, const MapHost& host, desktop::Layers* layers);

// The world's area draws its map into the layers with that frame; its answer (a
// dungeon's picture-changed flag), or 0 without an area.
std::uint32_t draw_world_map(WorldState& world, const MapHost& host, desktop::Layers& layers);

}  // namespace tovel::world
