#pragma once
// The sky (kind 3) and the lift source (kind 7). The sky keeps one model a descriptor
// entry: fixed at the origin or at a named object, lifted by the lift source's value, or
// following the camera turned by one of the scrolls' swinging values. The lift source's
// value wanders between 0 and its bound. Console floats throughout.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/systems/mod.h"

namespace tovel::systems {

// The members of the named compound that the file may draw (each has a model record that
// is not a shadow model's), in the compound's order; none found gives an empty list.
std::vector<std::uint32_t> drawable_members(const desktop::QrsFile& file, std::string_view name);

// Where a sky entry's model name comes from: a fixed name, an entry of the field's sky
// names, or the field's own sky name.
struct FieldOwnSky {};
using SkyName = std::variant<std::string, std::uint64_t, FieldOwnSky>;

struct SkyEntry {
  SkyName name;
  // 0 fixed at the origin, 1 fixed at `placement_object`, 2 lifted, 3 and up following
  // the camera, turned by swinging value `scroll_index` when `use_scroll_angle` is 1.
  std::uint64_t placement = 0;
  std::string placement_object;
  std::int32_t use_scroll_angle = 0;
  std::uint64_t scroll_index = 0;
  std::uint8_t layer_from_view = 0;
  std::int16_t layer = 0;
  std::uint8_t alternate_only = 0;  // bit 0: a model only in the alternate form
  std::uint8_t lit = 0;
};
struct SkyParams {
  std::vector<SkyEntry> entries;
};
// The field's sky data: its list of sky names and its own sky name.
struct FieldSky {
  std::vector<std::string> names;
  std::optional<std::string> own;
};

// A sky model: its matrix, and the objects it draws; none when the entry has no model.
struct SkyModel {
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  std::optional<std::vector<std::uint32_t>> objects;
};
struct SkyState {
  std::vector<SkyModel> models;
  std::vector<std::string> names;
  const SkyParams* params = nullptr;
  std::shared_ptr<const desktop::QrsFile> file;
};

// The name with every occurrence of the story stage's pattern replaced by the model
// file's name, from the start and without overlaps; unchanged outside a stage.
std::string stage_name(std::string_view name, const BuildContext& c);

// One model an entry: the placement object's name when the model file does not place it.
Built<SkyState> sky_build(const SkyParams& params, const BuildContext& c);

// A step pass: the lifted and camera-following models' matrices, and one draw command a
// model that has objects.
void sky_step(SkyState& s, std::uint8_t operation, const ps2f::Vec4& camera, OtherSystems others,
              FrameContext& frame);

// A step pass with the area's generator: the value moves by a drawn amount below the
// step range toward the bound or back toward 0, turning at each.
void lift_source_step(LiftSource& s, std::uint8_t operation, Rng* rng);

}  // namespace tovel::systems
