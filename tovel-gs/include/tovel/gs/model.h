#pragma once
// The object records of a QRS model as the renderer's model conversion reads them, the
// one bridge that makes them from the model reader's parts, and the small decoders of
// their packed fields, which belong to the model reader.
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "tovel/data/model.h"
#include "tovel/data/qrs_objects.h"
#include "tovel/data/qrs_texture.h"

namespace tovel::gs {

// 6 bytes in the file: x in the low and y in the high signed 16 bits of a word, then z.
struct PackedVertex {
  std::uint32_t xy = 0;
  std::int16_t z = 0;
  std::int16_t x() const { return static_cast<std::int16_t>(xy & 0xFFFFu); }
  std::int16_t y() const { return static_cast<std::int16_t>(xy >> 16); }
};

struct Influence {
  std::uint16_t weight = 0;  // 1/256
  PackedVertex position;
  std::uint16_t node = 0;  // 9 bits in the file
  std::array<std::int8_t, 3> normal{};  // / 64
};

struct ModelObject {
  std::uint8_t kind = 0;  // 0 static, 1 bound to one node, 2 skinned, 3 never drawn
  std::int32_t node_flag = 0;
  std::uint32_t node = 0;
  std::int32_t texture_flag = 0;
  std::int32_t texture_id = 0;
  float scale = 1.0f;  // positions are multiplied by scale / 4096
  std::vector<PackedVertex> vertices;
  std::vector<std::array<std::int8_t, 3>> normals;
  std::vector<std::array<std::uint8_t, 4>> colours;
  std::vector<std::uint32_t> uvs;  // kinds 1 and 2: unpack_uv; kind 0: two u16 in 8.8
  std::vector<std::vector<Influence>> influences;
  std::vector<std::array<std::uint32_t, 3>> triangles;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// u from bits 0-11 and v from bits 16-27, in 1/256.
inline std::array<float, 2> unpack_uv(std::uint32_t packed) { return model::unpack_uv(packed); }

// The position of a node-bound or skinned vertex before its node's matrix, in the
// console's floats: coordinate × scale / 4096.
inline Vec3 decode_node_vertex(const ModelObject& object, const PackedVertex& v) {
  const auto p = model::vertex_position(std::bit_cast<std::uint32_t>(object.scale), {v.x(), v.y(), v.z});
  return {std::bit_cast<float>(p[0]), std::bit_cast<float>(p[1]), std::bit_cast<float>(p[2])};
}

PackedVertex packed_vertex(const model::Position& p);

// Part `part` of the model as the renderer's object record. The part header's B word is
// the material id; the material names the texture, which must be one of the file's.
ModelObject model_object(const model::Model& m, std::size_t part, const qrs::QrsObjects& objects,
                         std::span<const qrs::Texture> textures);

// A material's texture: (1, texture id) when the material exists and names one of the
// file's textures, else (0, 0). Mesh materials of the toolkit read it the same way.
std::pair<std::int32_t, std::int32_t> material_texture(std::uint32_t material, const qrs::QrsObjects& objects,
                                                       std::span<const qrs::Texture> textures);

// A vertex's 6-bit weights in the renderer's unit: they sum to 256.
std::vector<std::uint16_t> weights_in_256ths(std::span<const model::WeightedEntry> entries);

}  // namespace tovel::gs
