#pragma once
// The water of a dungeon room (kind 21): entering a room that has a water object poses the
// water model's clip there in three layers and scrolls its texture; leaving drops it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tovel/world/systems/items.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// The kind-21 record: the clip of the water model the surface plays.
struct RoomWaterParams {
  std::string clip;
};

struct WaterLayer {
  std::uint64_t clip = 0;
  std::uint32_t time = 0, shown = 0, step = 256;
};
struct WaterSurface {
  std::array<WaterLayer, 3> layers;
  std::string clip;
  ps2f::Mat4 placement = ps2f::Mat4::identity();
  ps2f::Vec4 position;
  std::uint32_t scroll = 0;  // f32, 0 to below 1
  std::int16_t offset = 0;   // the scroll as a 16-bit texture offset
  // The clip's lights, read once on entering; none when the clip has no light record.
  std::shared_ptr<const light::LightSet> lights;
};

// Mode 0 drops the water, mode 2 places it in the room entered; others do nothing.
void room_water_enter(RoomWater& s, std::uint8_t mode, const RoomEventContext& room);
// A step moves the clips and the scroll; a step and a draw-only pass ask for layers 1, 2
// and 0 in that order.
void room_water_update(RoomWater& s, std::uint8_t operation, FrameContext& frame);
// Layer `index` (0 to 2) of the water, layers 1 and 2 with the clip's lights and the
// texture offset; none without water or past the layers.
std::optional<DrawEntry> room_water_query(const RoomWater& s, std::uint64_t index);

}  // namespace tovel::systems
