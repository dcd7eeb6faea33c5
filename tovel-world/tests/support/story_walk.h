#pragma once
// A synthetic story map with a disc swarm and a disc stage, stepped frame by frame under
// a fixed camera: what each frame drew and where the discs stand.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/desktop/layers.h"
#include "tovel/world/systems/mod.h"

namespace tovel::world::testing {

// Places each disc in the next free cell of the grid, 400.0 apart around the origin, with
// a life, a turn and a rise drawn from the area's generator: a stand-in for the areas' own
// placement rule.
class GridPlacement final : public systems::DiscPlacement {
 public:
  void place(systems::Disc& disc, systems::DiscGrid& grid, std::int32_t layout, Rng& rng,
             std::uint64_t& random) override;
  void respawn(systems::Disc& disc, systems::DiscGrid& grid, Rng& rng, std::uint64_t& random) override;
  std::uint32_t placed = 0, respawned = 0;
};

struct StoryWalkFrame {
  std::size_t effects = 0, discs = 0, items = 0;
  std::uint32_t list = 0, swarm = 0;  // hashes of the command list and of the discs
  std::string line(std::uint32_t n) const;
};

using KeepStoryFrame = std::function<void(std::uint32_t n, desktop::Layers& layers, const ArchiveRef& archive)>;

// The frames; empty (with the reason on standard error) when the map does not build.
// Frames 1 and the last go to `keep` when it is given.
std::vector<StoryWalkFrame> walk_story(std::uint32_t frames, const KeepStoryFrame& keep = {});

}  // namespace tovel::world::testing
