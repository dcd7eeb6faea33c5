#pragma once
// A random field built in code: the field table of the generator's tests, a scene file
// with a model for every object row (the entrance and lake animated, the rocks with a
// hit mesh), the ground file with its light, and the optional extra file.
#include <cstdint>
#include <string>
#include <vector>

#include "tovel/data/archive.h"
#include "tovel/world/field/area.h"
#include "tovel/world/world_parts.h"

namespace tovel {
struct FieldTable;
}
namespace tovel::desktop {
class Layers;
}

namespace tovel::field::testing {

struct FieldFiles {
  std::string scene = "field_eff";
  bool extra = true;
  bool entrance_clip = true;  // "ANM_enter" in the scene file
  bool broken_hit = false;    // the rock's hit chunk runs past its end
  bool ground = true;
  // The map picture of field type 1 ("TEX_fmap1") in the scene file and the map's arrow
  // ("xallow0") beside it.
  bool map = false;
  // The water surface's objects in the ground file ("OBJ_water00" and its part, the
  // material "MAT_sfzwat1_1" and the clip "ANM_sfzwat1").
  bool water = false;
  // The cell piece ("OBJ_piece") as a textured tile of the ground: a cell's 1200 units a
  // side in an 8 x 8 grid of squares, centred on the cell, with a grass texture once
  // across it, and the ground file's sun softer, so the slopes show in its light; without,
  // a plain grey square.
  bool textured_ground = false;
};

// The generator's table with a background for every type; it outlives every field.
const FieldTable& field_table();
std::vector<std::uint8_t> scene_file(const FieldFiles& files = {});
// With `soft_light`, its sun short of full light on level ground.
std::vector<std::uint8_t> ground_file(bool water = false, bool soft_light = false);
ArchiveRef field_archive(const FieldFiles& files = {});

world::AreaRecord field_record(std::uint32_t type, std::int32_t seed = 4);
// One step frame of the area with the party entered and standing at `at`, drawn into
// `layers` with the view they hold.
void step_field(world::Area& area, const ps2f::Vec4& at, desktop::Layers& layers);
inline FieldBuild field_build(const ArchiveRef& assets, const world::AreaRecord& record, std::int32_t selector = 0) {
  return FieldBuild{assets, 1, &record, selector, 7};
}

}  // namespace tovel::field::testing
