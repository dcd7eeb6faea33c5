#pragma once
// The story maps: the fixed stages of the story, each one model file posed in place with
// its ambient systems, in sets that story progress switches between. Twenty built-in
// definitions say which area numbers and volumes are story maps and how each is shown;
// the builder makes the map behind the world's area interface. Beside it, the sky
// colours a boss fight on the story map takes from its last sky system.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "tovel/world/area.h"
#include "tovel/world/neighbours.h"
#include "tovel/world/records.h"

namespace tovel::systems {
struct StoryMapRecord;
class DiscPlacement;
}

namespace tovel::world {

// Where a story map's camera stands: offset from the map's point by (dx, dy), or fixed
// with its eye and target (x, y) at the eye's height. Console floats.
struct StoryCamera {
  bool fixed = false;
  std::uint32_t dx = 0, dy = 0;
  std::uint32_t eye_x = 0, eye_y = 0, eye_z = 0, target_x = 0, target_y = 0;
};

// What a town change does: kind 0 nothing, 1 the standard town record, 2 switch to set
// `value`.
struct TownRule {
  std::int32_t kind = 0;
  std::int32_t value = 0;
};

// The set loaded beside set 0 on one volume when a save byte is set; volume 255 is none.
struct ExtraSet {
  std::uint64_t save_byte = 0;
  std::uint64_t set = 0;
  std::uint8_t volume = 255;
};

struct StoryMapDef {
  // The codes, volumes, base systems and sets (the systems' own table).
  const systems::StoryMapRecord* systems = nullptr;
  // Empty: an empty model file.
  std::string_view model;
  StoryCamera camera;
  // For a town value of 0 or -1, and for any other.
  std::array<TownRule, 2> rules{};
  // The named object of the model file the map's point comes from, when it has one.
  std::string_view point_object;
  ExtraSet extra;
  std::string_view second_name;
  std::uint8_t keep = 0;
  std::uint8_t battle_origin = 0;
  // 255: the area's own volume.
  std::uint8_t systems_volume = 255;
  std::array<std::uint8_t, 3> colour{};
};

std::span<const StoryMapDef> story_map_defs();
// The first definition serving the area number on the volume index, or none.
const StoryMapDef* story_map_def(std::int32_t code, std::uint8_t volume);

// The world's story-map builder: none when the place is no story map, a kept map of the
// same definition taken up again, or a new map; a failure's text otherwise, with nothing
// of the half-built map kept.
Built<std::unique_ptr<Area>> build_story_map(StoryMapBuild& build);
// A new map of the definition, whether or not the place is one of its areas; the disc
// swarm's placement, where one is given, places its discs.
Built<std::unique_ptr<Area>> load_story_map(const StoryMapDef& def, StoryMapBuild& build,
                                            systems::DiscPlacement* placement = nullptr);

// What tests and tools read of a built map: its definition, its current set and its
// point; none for any other area.
struct StoryMapInfo {
  const StoryMapDef* def = nullptr;
  std::int32_t set = 0;
  ps2f::Vec4 point;
  std::uint32_t facing = 0;
};
std::optional<StoryMapInfo> story_map_info(const Area& area);

// An ambient system of the story map as its sky is read: the kind and, for the sky
// systems (kind 36), the two colours and the mode.
struct StoryMapSystem {
  static constexpr std::int32_t kSky = 36;
  std::int32_t kind = 0;
  BossArena sky;
};

// The last sky system's colours and mode, or no arena (mode 2, zero colours).
BossArena story_map_sky(std::span<const StoryMapSystem> systems);

}  // namespace tovel::world
