// The bridge from the model reader's parts to the renderer's object records. Two things
// the files do not say are settled here, once: a part's material is its header's B word,
// and a skinned vertex's 6-bit weights are scaled to sum to the renderer's 256.
#include <algorithm>
#include <tuple>
#include <utility>

#include "tovel/gs/model.h"

namespace tovel::gs {

PackedVertex packed_vertex(const model::Position& p) {
  return {std::uint32_t(std::uint16_t(p[0])) | std::uint32_t(std::uint16_t(p[1])) << 16, p[2]};
}

std::pair<std::int32_t, std::int32_t> material_texture(std::uint32_t material, const qrs::QrsObjects& objects,
                                                       std::span<const qrs::Texture> textures) {
  const auto it = objects.materials.find(std::int32_t(material));
  if (it == objects.materials.end()) return {0, 0};
  const std::int32_t texture = it->second.value;
  const bool known = std::any_of(textures.begin(), textures.end(), [&](const qrs::Texture& t) { return t.id == texture; });
  return known ? std::pair{1, texture} : std::pair{0, 0};
}

std::vector<std::uint16_t> weights_in_256ths(std::span<const model::WeightedEntry> entries) {
  std::vector<std::uint16_t> out(entries.size(), 0);
  if (entries.empty()) return out;
  std::uint32_t total = 0;
  for (const auto& e : entries) total += e.weight;
  if (total == 0) {
    out[0] = 256;
    return out;
  }
  std::uint32_t given = 0;
  std::size_t largest = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out[i] = std::uint16_t(entries[i].weight * 256u / total);
    given += out[i];
    if (entries[i].weight > entries[largest].weight) largest = i;
  }
  out[largest] = std::uint16_t(out[largest] + (256 - given));  // what the rounding left goes to the heaviest
  return out;
}

ModelObject model_object(const model::Model& m, std::size_t part, const qrs::QrsObjects& objects,
                         std::span<const qrs::Texture> textures) {
  ModelObject o;
  if (part >= m.parts.size()) {
    o.kind = 3;
    return o;
  }
  const model::ModelPart& p = m.parts[part];
  o.kind = p.kind;
  o.scale = std::bit_cast<float>(m.scale);
  if (p.node) {
    o.node_flag = 1;
    o.node = *p.node;
  }
  if (p.b) std::tie(o.texture_flag, o.texture_id) = material_texture(*p.b, objects, textures);
  o.vertices.reserve(p.positions.size());
  for (const auto& v : p.positions) o.vertices.push_back(packed_vertex(v));
  o.normals = p.normals;
  o.colours = p.colours;
  o.uvs = p.uvs;
  o.influences.reserve(p.vertex_groups.size());
  for (const auto& group : p.vertex_groups) {
    const auto weights = weights_in_256ths(group);
    std::vector<Influence> vertex;
    vertex.reserve(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
      const auto& e = group[i];
      vertex.push_back({weights[i], packed_vertex({e.x, e.y, e.z}), e.node, e.normal});
    }
    o.influences.push_back(std::move(vertex));
  }
  o.triangles = p.triangles;
  return o;
}

}  // namespace tovel::gs
