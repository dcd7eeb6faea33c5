#pragma once
// The object records of a QRS model as the renderer's model conversion reads them, and
// the small decoders of their packed fields. The QRS model reader fills these; until it
// exists they are made directly (tests, tools).
#include <array>
#include <cstdint>
#include <vector>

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
  std::uint8_t node = 0;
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

// u from bits 0-11 and v from bits 12-27, each shifted left by 4 and divided by 4096.
inline std::array<float, 2> unpack_uv(std::uint32_t packed) {
  return {float((packed & 0xFFFu) << 4) / 4096.0f, float(((packed >> 12) & 0xFFFFu) << 4) / 4096.0f};
}

// The position of a node-bound or skinned vertex before its node's matrix. The model
// reader owns the exact decode; this one scales like a static object's vertex.
inline Vec3 decode_node_vertex(const ModelObject& object, const PackedVertex& v) {
  const float s = object.scale / 4096.0f;
  return {float(v.x()) * s, float(v.y()) * s, float(v.z) * s};
}

}  // namespace tovel::gs
