#pragma once
// The field's water surface (kind 15): the water object "OBJ_water00" of the field's model
// file posed as a tile that travels with the viewer inside the wrap rectangle, its clip
// played, its water objects' textures sliding in v and the material "MAT_sfzwat1_1"
// sliding in u. Its two phases are kept in the area's save. Console floats throughout.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/area/posed.h"
#include "tovel/world/systems/items.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

struct AmbientContext;

// The field's water, where its record gives one: the clip it plays and where it stands.
struct FieldWaterPlace {
  std::string clip;
  ps2f::Vec4 position;
};

struct FieldWater {
  std::uint64_t clip = 0;
  std::uint32_t time = 0, previous = 0, speed = 256;
  area::PosedObject water;
  // The model objects the water's nodes draw, ascending without repeats.
  std::vector<std::int32_t> water_objects;
  std::optional<std::int32_t> material;
  std::shared_ptr<const desktop::QrsFile> models;
  ps2f::Vec4 centre;
  std::uint32_t phase_u = 0, phase_v = 0;  // f32
  ps2f::Mat4 placement{};
  std::int16_t offset_u = 0;
  std::uint16_t offset_v = 0;
};

// None without a field, without water or a model file, or when the file lacks the clip
// or "OBJ_water00": the system then does nothing.
std::shared_ptr<FieldWater> field_water_build(const BuildContext& c);
// A step (0) scrolls, follows the viewer, plays the clip and asks for the three draws; a
// step and a draw-only pass (7) pose the water's nodes at its placement.
void field_water_update(FieldWater& s, std::uint8_t operation, FrameContext& frame, const AmbientContext& view);
// The texture offsets of a frame: each object with a texture base, the material in u and
// the water objects in v, the non-zero ones only, then the water clip's own offsets over
// them.
void field_water_offsets(const FieldWater& s, std::unordered_map<std::uint32_t, std::uint16_t>& out);
// Draw 0, 1 or 2 of the water (1 above the others); none for another code.
std::optional<DrawEntry> field_water_item(const DrawCommand& c, const FieldWater& s);

}  // namespace tovel::systems
