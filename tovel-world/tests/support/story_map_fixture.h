#pragma once
// Story maps built in code: every model file the twenty maps name, area 15's with its
// marker object, and the build record a load hands the builder.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/world/neighbours.h"

namespace tovel::world::testing {

// The marker "DMY_marker01" of area 15's model stands here.
inline constexpr float kMarkerX = 1200.0f, kMarkerY = -300.0f, kMarkerZ = 40.0f;

// The disc stage's file "se4_9": three groups of one part each, each part with a hit
// mesh, and the turning clip.
std::vector<std::uint8_t> disc_stage_file();
// A model file with the six disc models of the swarm.
std::vector<std::uint8_t> disc_swarm_file(std::string_view name);

// Every story map's model file and the disc stage's; area 15's without its marker when `marker` is false.
ArchiveRef story_archive(bool marker = true);

// What the builder is given for an area number on a volume index, with a story value.
struct StoryBuildRig {
  SaveData save = SaveData::zeroed();
  Mt19937 rng;
  std::array<std::uint8_t, 56> story{};
  std::array<std::int32_t, WorldSaveRecord::kSystemValues> values{};
  StoryMapBuild build(const ArchiveRef& assets, std::int32_t code, std::uint8_t volume, std::int32_t story_value = 1);
};

}  // namespace tovel::world::testing
