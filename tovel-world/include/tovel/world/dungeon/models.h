#pragma once
// The model files a dungeon is drawn and walked with, shared by the dungeon, its rooms,
// pieces and systems: the main model file and, for a fixed dungeon with a stage file, the
// stage model, each with the parts of every object that carry collision and the hit
// meshes of every part.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/hit.h"

namespace tovel::dungeon {

// Object id -> its parts with collision data, ascending.
using PartMap = std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>;
// Part id -> the hit-mesh templates of the part, in file order.
using HitMap = std::unordered_map<std::uint32_t, std::vector<hit::HitMesh>>;

struct ModelFile {
  desktop::QrsFileRef file;
  PartMap parts;
  HitMap hits;
};

struct AreaModels {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> variant_pairs;  // (base object, colour variant)
  std::optional<std::int32_t> floor_model;  // the object of the floor model, when the file has one
  std::uint64_t value = 0;
  ModelFile model;
  std::string model_name;
  std::map<std::vector<std::uint16_t>, std::array<std::uint8_t, 4>> dummy_colours;
  std::optional<ModelFile> stage_model;
  std::uint8_t type_a = 0, type_b = 0;  // the type row's bytes
};

using AreaModelsRef = std::shared_ptr<const AreaModels>;

// A model file with its two maps: every part the file's objects own that has mesh data
// joins its owner's list (ascending), and every hit mesh of the file joins the list of its
// part (its first id) in file order. A broken hit chunk answers the hit reader's error.
std::expected<ModelFile, std::string> area_models(desktop::QrsFileRef file, std::uint8_t volume);

// The world position of the first node named exactly "OBJ_user_point" in the object,
// posed from the stage model (the main model without one) at the identity; none when the
// object or the node is missing.
std::optional<ps2f::Vec4> user_point(const AreaModels& models, std::string_view object);

// The dummy "DMY_marker01" of a model moved by the offset, with w = 1 + 1 (so 2, as the
// console added it); none without a file, the object or its dummy record.
std::optional<ps2f::Vec4> marker01_point(const desktop::QrsFile* file, std::array<float, 2> offset);

}  // namespace tovel::dungeon
