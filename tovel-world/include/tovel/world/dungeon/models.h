#pragma once
// The model files a dungeon is drawn and walked with, shared by the dungeon, its rooms,
// pieces and systems: the main model file and, for a fixed dungeon with a stage file, the
// stage model, each with the parts of every object that carry collision and the hit
// meshes of every part.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tovel/desktop/qrs_file.h"
#include "tovel/world/hit.h"

namespace tovel::dungeon {

// Object id -> its parts with collision data, ascending.
using PartMap = std::map<std::uint32_t, std::vector<std::uint32_t>>;
// Part id -> the hit-mesh templates of the part, in file order.
using HitMap = std::map<std::uint32_t, std::vector<hit::HitMesh>>;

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

}  // namespace tovel::dungeon
