#pragma once
// A headless walk through the synthetic random dungeon of three floors: the player stands
// in the first room, steps through one of its doors, goes down the stairs of the first
// floor's exit room and back up from the second floor's start room, while every frame
// runs the area's update and its map. Its rooms are furnished: each clip places a statue,
// a magma node and a small lamp, and the dungeon is handed the pieces', sparks' and room
// lights' descriptors. Each frame leaves one line of what it changed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tovel::desktop {
class Layers;
}

namespace tovel::dungeon::testing {

struct WalkFrame {
  std::uint64_t floor = 0;
  std::uint8_t inside = 0, room = 15;
  std::int32_t record = -1;  // the form of the town record a cell event answered, -1 none
  std::uint8_t arrived = 0;
  std::uint32_t map_answer = 0;
  std::size_t parts = 0;  // model items the frame drew
  std::size_t effects = 0;  // effects the frame asked for: the sparks and the flames
  std::uint32_t effect_hash = 0;  // a hash of their objects and places
  std::uint32_t place = 0, map = 0, save = 0;  // hashes: entry point and room, map cells, save block
  std::size_t revealed = 0;  // the map's cells the reveal has marked
  bool save_outside_doors_kept = true;  // the save block equals the first frame's outside the used doors
  std::string line(std::uint32_t n) const;
};

// What a frame drew: the area's update, and its map in a collector of its own.
using KeepFrame = std::function<void(std::uint32_t frame, desktop::Layers& world, desktop::Layers& map)>;

// The walk's frames; an empty list when the dungeon does not build (with the reason on
// standard error). `keep` is shown every frame's drawing, seen from above the player.
std::vector<WalkFrame> walk_dungeon(std::uint32_t frames, const KeepFrame& keep = {});

// The frames on which the walk acts: a door, the stairs down, the stairs up.
inline constexpr std::uint32_t kDoorFrame = 60, kDownFrame = 150, kUpFrame = 230;

}  // namespace tovel::dungeon::testing
