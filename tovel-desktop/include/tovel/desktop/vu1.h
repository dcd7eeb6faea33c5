#pragma once
// The shadow volume of one filed shadow, as the console's vector-unit shadow program
// built it: the caps (the mesh's triangles, those facing away from the light moved
// along the extrusion), one side quad for every silhouette edge, each tagged with the
// register pair that makes the renderer count it up or down, and a clipping stage for
// the pieces that leave the GS coordinate range or the depth range. Then the volume as
// the renderer's shadow triangles.
#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "tovel/desktop/shadow.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop::vu1 {

// Kick words: a vertex that draws, and one that does not (the GS's kick-disable bit).
inline constexpr std::uint32_t kDraws = 0x7F80, kNoKick = 0x8000;
// Caps and silhouette edges go to the GS in batches of at most this many.
inline constexpr std::size_t kBatch = 24;

// X, Y, Z in 12.4 fixed point, then a zero word or the kick word.
using Vertex = std::array<std::uint32_t, 4>;

struct CapTriangle {
  RegisterPair pair;
  std::array<Vertex, 3> vertices;
};
struct CapBatch {
  std::vector<CapTriangle> triangles;
};
struct SideQuad {
  std::array<Vertex, 4> vertices;
  RegisterPair pair;
};
struct SideBatch {
  std::vector<SideQuad> quads;
};
struct RegisterHeader {
  RegisterPair pair;
};
struct ClippedPolygon {
  std::vector<Vertex> vertices;
  RegisterPair pair;
};
using VolumeRecord = std::variant<CapBatch, SideBatch, RegisterHeader, ClippedPolygon>;
using VolumeBatch = std::vector<VolumeRecord>;

// The vector unit's memory where the facing list lies: addresses 493 to 529 are the
// carry table, 530 + i is facing entry i. The clipping stage's scratch writes land here
// too, so a long clip buffer overwrites facing entries and later edges see that.
class VuMemory {
 public:
  static constexpr std::int64_t kCarry = 493, kFacing = 530;
  explicit VuMemory(std::vector<std::uint32_t> facing) : facing_(std::move(facing)) {}
  // Below 493 there is no neighbour: 0, as past the facing list's end.
  std::uint32_t read(std::int64_t address) const;
  void write(std::int64_t address, std::uint32_t word);
  std::size_t facing_count() const { return facing_.size(); }
  // The facing entries as they stand: read(kFacing + i) for every i below facing_count().
  std::span<const std::uint32_t> facing_list() const { return facing_; }

 private:
  std::array<std::uint32_t, kFacing - kCarry> carry_{};
  std::vector<std::uint32_t> facing_;
};

// 0x80 for a face whose normal looks toward the light (d · n negative or -0), else 0.
std::uint32_t facing(const ps2f::Vec4& direction, const std::array<std::int32_t, 3>& plane);

// The four planes of the clipping stage's second step: keep x >= -lower.x w,
// x <= upper.x w, y >= -lower.y w, y <= upper.y w, in that order. The console's program
// may use other forms; they live here alone so that it can confirm or replace them.
std::uint32_t clip_distance(const ShadowTransform& t, int plane, const ps2f::Vec4& p);

// The volume records of one draw, in the order the vector unit produced them.
VolumeBatch shadow_volume(const ShadowMesh& mesh, const ShadowTransform& t);

// The draw's records as the renderer's triangles, appended to `out`; `front` is the
// register value that marks a primitive counting up.
void append_triangles(const VolumeBatch& volume, const ShadowTransform& t, std::uint64_t front,
                      std::vector<gs::ShadowTriangle>& out);

// append_triangles of shadow_volume, without building the records: what every frame's
// shadowed characters go through.
void append_volume_triangles(const ShadowMesh& mesh, const ShadowTransform& t, std::uint64_t front,
                             std::vector<gs::ShadowTriangle>& out);

}  // namespace tovel::desktop::vu1
