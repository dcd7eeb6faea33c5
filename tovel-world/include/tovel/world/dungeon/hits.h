#pragma once
// Room objects, pieces and blocks collide through the hit meshes of their objects' parts
// and are drawn part by part: these lookups turn an object placed with a matrix, or a node
// of a posed object, into placed hit meshes or drawable parts. Nothing found is no error.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/world/hit.h"

namespace tovel::area {
struct PosedObject;
}
namespace tovel::desktop {
class QrsFile;
}

namespace tovel::dungeon {

struct AreaModels;

// The meshes of the node's object, placed with the node's matrix, tagged
// owner << 20 | node << 4 | the mesh's ordinal within its part. The stage model's maps
// serve an object posed from it when the area has one.
std::vector<hit::HitMesh> place_hit_meshes(const AreaModels& models, const area::PosedObject& posed,
                                           std::uint64_t node, std::uint32_t owner);
// The same for ids[index] of the main model placed with `matrix`, tagged with the index.
std::vector<hit::HitMesh> place_node_hit_meshes(const AreaModels& models, std::span<const std::uint32_t> ids,
                                                std::uint64_t index, const ps2f::Mat4& matrix, std::uint32_t owner);
// The meshes of one model part placed with `matrix`, tagged with the index.
std::vector<hit::HitMesh> place_part_hit_meshes(const AreaModels& models, std::uint32_t part, const ps2f::Mat4& matrix,
                                                std::uint64_t index, std::uint32_t owner);
// Whether the part's object record is in the file and not marked "not drawn" (flag bits
// 0x200 and 0x400 both set).
bool part_drawn(const desktop::QrsFile& file, std::int32_t part);
// The drawable parts of the objects, in order, with adjacent repeats collapsed and parts
// whose record is missing or marked not drawn left out, each with the matrix.
std::vector<std::pair<std::int32_t, ps2f::Mat4>> collect_model_objects(const AreaModels& models,
                                                                       std::span<const std::uint32_t> ids,
                                                                       const ps2f::Mat4& matrix);

}  // namespace tovel::dungeon
