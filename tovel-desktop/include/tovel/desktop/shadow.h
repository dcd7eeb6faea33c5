#pragma once
// The frame's shadow set: the light that shadows are cast from and the shadow targets
// they are filed into. Every Layers carries one; a Layers made without shadows carries
// the set below, which has no light and so files and draws nothing.
//
// A drawn object files its shadow mesh with draw: the set tests whether the shadow can
// reach the light's rectangle, prepares the object's shadow transform and files it by
// strength. When the frame is flattened, take_items turns each target's shadows into
// one GS shadow record whose triangles are the shadow volumes of vu1.h.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "tovel/data/model.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

// The shadow mesh of a model: its planes are the faces that the facing list covers, its
// faces the caps, and an edge's shared flag and other plane are its neighbour kind and
// code.
using ShadowMesh = model::SilhouetteMesh;

// The scene's shadow light, in the light's homogeneous space.
struct ShadowLight {
  std::array<float, 16> matrix{};        // world to light space, rows
  std::array<float, 16> point_matrix{};  // for the projected light point
  std::array<float, 4> rect{};           // x0, y0, x1, y1 in light x and y
  std::array<float, 2> centre{};
  float near_depth = 0, far_depth = 0;   // compared with the light-space w
};

// A GS register word and its value, as the vector unit's program writes them before a
// primitive; the renderer counts a primitive up when the value is the front value.
struct RegisterPair {
  std::uint64_t word = 0, value = 0;
  friend bool operator==(const RegisterPair&, const RegisterPair&) = default;
};

// What one object's shadow is drawn with. Floats are console bit patterns.
struct ShadowTransform {
  ps2f::Mat4 matrix;                 // object space to GS shadow-target coordinates
  ps2f::Vec4 lower, upper;           // the target's rectangle around 2048 (w -1 and 1)
  ps2f::Vec4 guard_lower, guard_upper;  // x, y, a zero word, then near and far depth
  RegisterPair pair_a, pair_b;
  ps2f::Vec4 light_point;            // projected into the target
  ps2f::Vec4 light_direction;        // in object space
  ps2f::Vec4 offset;                 // the extrusion, w 0
  std::uint64_t xyoffset = 0;        // OFX in bits 0-15, OFY in bits 32-47
};

struct ShadowDraw {
  std::shared_ptr<const ShadowMesh> mesh;
  ShadowTransform transform;
};

struct ShadowBucket {
  std::vector<ShadowDraw> draws;
  std::uint8_t level = 0;
};

// The shadow sample offsets of a target, in pixels.
std::vector<std::pair<float, float>> shadow_samples(std::uint8_t kind, std::uint8_t count, std::uint8_t scale);

// One shadow target: where its record is drawn and how the renderer counts it.
struct ShadowPart {
  std::vector<ShadowBucket> buckets;  // falling level order, at most 15
  std::int16_t layer = 2;
  std::uint16_t width = 0, height = 0;  // texels, powers of two
  std::uint8_t kind = 1;                // 1 to 3
  std::uint8_t darkness = 128;          // 128 = full strength
  std::uint8_t count = 1;               // sample offsets
  std::uint8_t sample_scale = 14;

  // The target's record of everything filed since the last one (the buckets are left
  // empty), or none when nothing was filed. `front` is the register value that marks a
  // primitive counting up.
  std::optional<gs::GsShadow> take_item(const std::array<float, 4>& rect, std::uint64_t front);
  // Files a draw at level l (0 to 128): its own bucket, a new one, or past 15 buckets
  // the nearest, a tie going to the stronger.
  void file(ShadowDraw draw, std::uint8_t level);
};

// The object arguments of prepare_shadow.
struct ShadowObject {
  ps2f::Mat4 matrix;
  ps2f::Vec4 light_direction;
  std::uint32_t scale = 0, far_scale = 0;
  std::uint32_t log2_width = 0, log2_height = 0;
  std::uint32_t kind = 0;  // the part's kind minus 1
};

// The cached light point: held (with the point) or none.
struct LightPointState {
  std::uint32_t tag = 0;  // 0 a point is held, 1 none
  ps2f::Vec4 point;
};

// The object's shadow transform, or none when its shadow cannot reach the light's
// rectangle between the near and far depths.
std::optional<ShadowTransform> prepare_shadow(const ShadowMesh& mesh, const ShadowLight& light,
                                              const ShadowObject& object, std::span<const std::uint64_t> alpha_blend,
                                              const LightPointState& light_point);

// The light point argument of ShadowSet::draw.
struct ForgetLightPoint {};
using LightPointArg = std::variant<std::monostate, ps2f::Vec4, ForgetLightPoint>;

struct ShadowSet {
  std::uint8_t enabled = 0;
  std::uint64_t part_index = 0;
  std::vector<ShadowPart> parts;
  std::array<float, 4> light_direction{0, 0, -1, 0};
  std::uint32_t light_present = 0;
  ShadowLight light;
  std::uint32_t light_point_tag = 0;  // 0 a point is held, 1 none
  std::array<float, 4> light_point{};
  float far_scale = 1000.0f;
  std::uint8_t level = 128;  // strength of the shadows filed now, 0 to 128
  // The Kanji group's alpha blend register values the register pairs come from.
  std::vector<std::uint64_t> alpha_blend;

  // A collecting set with the light and the two default targets.
  static ShadowSet make(const std::array<float, 4>& direction, const ShadowLight& light,
                        std::vector<std::uint64_t> alpha_blend);

  bool has_light() const { return light_present == 1; }

  // Files the object's shadow into the current part; the mesh is kept by reference.
  void draw(const std::shared_ptr<const ShadowMesh>& mesh, float scale, const std::array<float, 16>& matrix,
            const LightPointArg& light_point);
  // One (layer, shadow item) pair per target that holds shadows, the last target's
  // first; empty without a light. The buckets are left empty.
  std::vector<std::pair<std::int16_t, gs::GsItem>> take_items();
};

}  // namespace tovel::desktop
