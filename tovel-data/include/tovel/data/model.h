#pragma once
// Models of a QRS file: model chunks read into parts of 16-bit vertices with normals,
// colours, texture coordinates and triangles from strip flags, or skinned to the nodes of
// an animated hierarchy; and what is computed from them in console floats: bounds,
// silhouette meshes, vertex positions and morphs. Floats are ps2f bit patterns.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/qrs.h"

namespace tovel::model {

using Position = std::array<std::int16_t, 3>;
using Normal = std::array<std::int8_t, 3>;
using Colour = std::array<std::uint8_t, 4>;  // R, G, B, A
using Triangle = std::array<std::uint32_t, 3>;

namespace flag {
inline constexpr std::uint16_t kSkipColours = 0x1, kLongHeader = 0x2, kSkinned = 0x4, kSilhouette = 0x8,
                               kNoNormals = 0x40, kNoColours = 0x200, kNoUvs = 0x400;
}

enum PartKind : std::uint8_t { Rigid = 0, SingleNode = 1, Weighted = 2, Silhouette = 3 };

struct WeightedEntry {
  std::uint16_t node = 0;  // 9 bits
  std::int16_t x = 0, y = 0, z = 0;
  std::uint8_t weight = 0;  // 6 bits
  Normal normal{};
  friend bool operator==(const WeightedEntry&, const WeightedEntry&) = default;
};

struct ModelPart {
  std::vector<Position> positions;
  std::vector<Normal> normals;
  std::vector<std::uint8_t> strip_flags;  // non-zero: the vertex closes no triangle
  std::vector<Colour> colours;
  std::vector<std::uint32_t> uvs;
  std::vector<std::vector<WeightedEntry>> vertex_groups;  // weighted parts: one per vertex
  std::vector<Triangle> triangles;
  std::optional<std::uint32_t> a, b, node;
  std::uint8_t kind = Rigid;
};

struct Model {
  std::vector<ModelPart> parts;
  std::uint64_t offset = 0, end = 0;
  std::int32_t id = 0;
  std::uint32_t scale = 0;  // a coordinate v stands for v × scale / 4096
  std::uint16_t flags = 0;  // masked by the file's version
  std::uint16_t kept_a = 0, kept_b = 0;
};

// Every model chunk before the frame stream, in file order; the first failure fails all.
DataResult<std::vector<Model>> read_models(const qrs::QrsIndex& index);

// The reader's own end against the walk's: a model that decodes to another length is damaged.
DataResult<void> check_model_end(std::uint64_t offset, std::uint64_t decoded, std::uint64_t walked);

// The triangles of a strip: a flagged vertex starts a strip and closes nothing.
std::vector<Triangle> strip_triangles(std::span<const std::uint8_t> flags);

struct Bounds {
  ps2f::Vec4 min, max, centre;  // w = 1.0
};
// None for skinned models and those with the long part header.
std::optional<Bounds> model_bounds(const Model& model);

struct SilhouetteEdge {
  std::uint16_t shared = 0, other_plane = 0;
  std::uint32_t first = 0, second = 0;
  std::uint16_t plane = 0;
  friend bool operator==(const SilhouetteEdge&, const SilhouetteEdge&) = default;
};
struct SilhouetteFace {
  Triangle vertices{};
  std::uint16_t plane = 0;
  friend bool operator==(const SilhouetteFace&, const SilhouetteFace&) = default;
};
struct SilhouetteMesh {
  std::vector<Position> positions;
  std::vector<std::array<std::int32_t, 3>> planes;  // integer face normals, at most 494
  std::vector<SilhouetteFace> faces;
  std::vector<SilhouetteEdge> edges;
};
inline constexpr std::size_t kMaxSilhouettePlanes = 494;
// The faces grouped by plane and the edges between them; none for a part that is not a
// silhouette part, has more opening than closing edges, too many planes or no edge.
std::optional<SilhouetteMesh> build_silhouette_mesh(const ModelPart& part);

// A vertex in model units: coordinate × scale / 4096.
std::array<std::uint32_t, 3> vertex_position(const Model& model, const Position& position);
// The same for a model's scale bit pattern.
std::array<std::uint32_t, 3> vertex_position(std::uint32_t scale, const Position& position);

struct MorphTarget {
  const Model* model = nullptr;
  float weight = 0;
};
// The base part's positions moved toward each target's part by its weight, in the
// console's 16-bit fixed point; none when the base has no such part or no positions.
std::optional<std::vector<Position>> morph_part_vertices(const Model& base, std::size_t part,
                                                         std::span<const MorphTarget> targets);

// A skinned part's texture coordinate word: u from bits 0-11, v from bits 16-27, in 1/256.
std::array<float, 2> unpack_uv(std::uint32_t word);

// Each value / 4096.
std::array<std::uint32_t, 3> fixed_point_xyz(const std::array<std::int32_t, 3>& v);

}  // namespace tovel::model
