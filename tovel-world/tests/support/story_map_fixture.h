#pragma once
// Story maps built in code: every model file the twenty maps name, area 15's with its
// marker object, and the build record a load hands the builder.
#include <array>
#include <cstdint>

#include "tovel/data/archive.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/savedata.h"
#include "tovel/world/neighbours.h"

namespace tovel::world::testing {

// The marker "DMY_marker01" of area 15's model stands here.
inline constexpr float kMarkerX = 1200.0f, kMarkerY = -300.0f, kMarkerZ = 40.0f;

// Every story map's model file; area 15's without its marker when `marker` is false.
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
