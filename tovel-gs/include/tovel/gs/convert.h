#pragma once
// Conversion of GS primitives into the GPU triangles of the "gs" program: batches as
// they are, model parts transformed, lit, projected and clipped as the console's vector
// unit did. Every vertex carries the draw parameter word, so one program applies each
// primitive's GS state per pixel.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tovel/gs/frame.h"
#include "tovel/gs/model.h"

namespace tovel::gs {

// The vertex-buffer format of the "gs" pipeline: 56 bytes, little-endian.
struct GpuVertex {
  float clip[4];    // clip-space x, y, z, w
  float uv[2];      // normalised texture coordinates
  float colour[4];  // GS units
  std::uint32_t params;
  std::uint32_t fog;  // FOGCOL in bits 0-23, F in bits 24-31
  float fog_f;
  std::uint32_t region;
};
static_assert(sizeof(GpuVertex) == 56);

struct TextureInfo {
  bool textured = false;
  float width = 1, height = 1;
};

// The target as conversion sees it: frame size in frame pixels (0 taken as 1) and the
// render scale.
struct ViewInfo {
  float width = 512, height = 448, scale = 1;
};

// The triangle index list of a list, strip or fan of n vertices (prim 1, 2, 3+).
std::vector<std::array<std::uint32_t, 3>> triangle_indices(std::uint8_t prim, std::size_t n);

std::vector<GpuVertex> convert_batch(const GsBatch& batch, const TextureInfo& texture, const ViewInfo& view,
                                     std::uint32_t params);
// As convert_batch, appending to out (the draw's one vertex list).
void append_batch(std::vector<GpuVertex>& out, const GsBatch& batch, const TextureInfo& texture, const ViewInfo& view,
                  std::uint32_t params);

// Per-part replacements worked out by the caller: the morph-blended or overridden packed
// vertices and the overridden colours of the part's object (empty: the object's own).
struct PartInputs {
  std::span<const PackedVertex> vertices;
  std::span<const std::array<std::uint8_t, 4>> colours;
};

struct ModelPartArgs {
  float far_limit = 1000.0f;
  std::span<const ModelObject> objects;
  ModelPart part;
  std::span<const Mat4> nodes;
  Mat4 matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::optional<LightSet> light;
  std::uint8_t cull = 0;
  ViewInfo view;
  std::uint32_t params = 0;
  std::uint32_t fog = 0;
  std::optional<FogCurve> fog_curve;
  PartInputs inputs;
};

std::vector<GpuVertex> convert_model_part(const ModelPartArgs& args);

}  // namespace tovel::gs
