#pragma once
// Lights as the console game lit its models: a light record (directional, cylinder spot,
// cone spot or point) evaluated at a point into one direction and colour, the pair of
// lighting matrices the vertex lighting multiplies with, and the keyed lights an
// animation chunk carries. Floats are ps2f bit patterns.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tovel/data/anim.h"
#include "tovel/data/error.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::light {

using ps2f::Mat4;
using ps2f::Vec4;

enum LightKind : std::uint32_t { Directional = 0, CylinderSpot = 1, ConeSpot = 2, Point = 3 };

struct LightHit {
  Vec4 direction, colour;
  friend bool operator==(const LightHit&, const LightHit&) = default;
};

struct Light {
  std::uint32_t kind = Directional;
  // The kinds share these slots, as the console's record did:
  //   directional: direction;
  //   cylinder spot: axial start, axial range, unread, radial inner, radial outer, radial
  //     limit squared, matrix;
  //   cone spot: axial start, axial range, unread, inner slope, outer slope, matrix;
  //   point: inner radius (inner), outer radius (outer), outer radius squared (limit),
  //     position.
  Vec4 direction;
  std::uint32_t axial_start = 0, axial_range = 0, unread = 0, inner = 0, outer = 0, limit = 0;
  Mat4 matrix;
  Vec4 position;
  Vec4 colour;
  std::uint32_t intensity = 0;
  std::uint8_t switch_byte = 0;  // callers skip a light whose byte is 128
  std::array<std::uint8_t, 3> carried{};

  // A directional light along the matrix's -z.
  static Light directional(const Mat4& matrix, const Vec4& colour, std::uint32_t intensity);
  // The light at a point (w = 1.0): none when it does not reach or is too faint. Mode
  // bytes 0 and 1 take the library's square root, others the FPU's.
  std::optional<LightHit> apply(std::uint8_t mode, const Vec4& point) const;
  // The first three rows are light directions: normals times the result give their dot
  // products with the negated, normalised directions.
  static Mat4 direction_matrix(const Mat4& directions);
};

struct LightRange {
  std::int32_t value = 0;
  std::uint32_t radius = 0, radius_squared = 0;
  static LightRange make(std::int32_t value, std::uint32_t radius);
};

struct ShadeMatrices {
  std::array<std::uint32_t, 9> normal{}, colour{};  // row-major
  Vec4 ambient;
};
// The direction matrix transposed with its columns normalised, the colours doubled.
ShadeMatrices shade(const Mat4& directions, const Mat4& colours);

// Bytes 0-2 of a packed colour, each / 255; w = 0.
Vec4 light_colour(std::uint32_t packed);

// A colour word: red, green, blue in bytes 0-2 when the top byte is 0, else hue,
// saturation and value; times k.
Vec4 colour_from_word(std::uint32_t word, std::uint32_t k);
inline Vec4 colour_vec4(std::uint32_t word, std::uint32_t k) { return colour_from_word(word, k); }

struct ColourSegment {
  std::uint32_t duration = 0, word = 0;  // the word at the segment's end
  friend bool operator==(const ColourSegment&, const ColourSegment&) = default;
};
struct ColourController {
  anim::ControllerKind kind = anim::ControllerKind::Constant;
  std::uint32_t word = 0;  // the constant, or the first key's
  std::vector<ColourSegment> segments;
  Vec4 eval(std::uint32_t t) const;
};

struct KeyedLight {
  std::uint32_t kind = Directional, id = 0;
  anim::Vec3Controller position;
  anim::RotationController rotation;
  ColourController colour;
  anim::ScalarController intensity, a, b, c, d;
  // The light record at time t under the parent's matrix.
  Light eval(std::uint32_t t, const Mat4& parent) const;
};

struct LightSet {
  bool ambient_present = false;
  std::uint32_t ambient = 0;
  std::vector<KeyedLight> lights;
};

namespace subchunk {
inline constexpr std::uint16_t kAmbient = 0x0601, kDirectional = 0x0603, kCylinder = 0x0605, kCone = 0x0607,
                               kPoint = 0x0609;
}

// The lights of the animation chunk at `offset`.
DataResult<LightSet> read_light_set(ByteView bytes, std::uint64_t offset);

}  // namespace tovel::light
