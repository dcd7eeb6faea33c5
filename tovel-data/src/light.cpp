// Light records evaluated at a point, and the lighting matrices, in console floats.
#include "tovel/data/light.h"

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"

namespace tovel::light {
namespace {

using ps2f::add;
using ps2f::div;
using ps2f::mul;
using ps2f::sub;

using ps2f::k255;
using ps2f::kOne;
constexpr std::uint32_t kMinusOne = 0xBF800000, kFaint = 0x3C000000;
const Vec4 kDown{0, 0, kMinusOne, 0};

// |x| for the magnitude tests: a zero exponent counts as zero.
constexpr std::uint32_t mag(std::uint32_t x) { return ((x >> 23) & 0xFF) ? (x & 0x7FFFFFFFu) : 0; }
constexpr bool zero(std::uint32_t x) { return ((x >> 23) & 0xFF) == 0; }

// A linear ramp: all of c at r == inner, nothing at r == outer. With c 1, inner 2, outer 6 and r 5
// it gives 1 * (6 - 5) / (6 - 2) = 0.25. Callers have already ruled out r beyond outer.
std::uint32_t falloff(std::uint32_t inner, std::uint32_t outer, std::uint32_t c, std::uint32_t r) {
  return div(mul(c, sub(outer, r)), sub(outer, inner));
}

}  // namespace

Light Light::directional(const Mat4& matrix, const Vec4& colour, std::uint32_t intensity) {
  Light l;
  l.kind = Directional;
  l.direction = Mat4::apply(matrix, kDown);
  l.colour = colour;
  l.intensity = intensity;
  l.switch_byte = 255;
  return l;
}

// Empty means the light adds nothing at this point. The mode only picks the square root used for
// radial distances, so directional lights ignore it.
std::optional<LightHit> Light::apply(std::uint8_t mode, const Vec4& point) const {
  if (ps2f::le(intensity, kFaint)) return std::nullopt;
  auto root = [&](std::uint32_t x) { return libm::sqrtf_sel(mode, x); };
  std::uint32_t a = intensity;
  Vec4 dir;
  if (kind == Directional) {
    dir = direction;
  } else if (kind == CylinderSpot || kind == ConeSpot) {
    const Vec4 p = Mat4::apply(Mat4::inverse_rigid(matrix), point);
    // kDown points along -z, so a positive z in the light's own space is behind it. Past this test
    // the magnitude of p.z is the depth.
    if (ps2f::order_key(p.z) > 0) return std::nullopt;
    const bool ranged = !zero(axial_range);
    if (ranged && mag(p.z) > mag(axial_range)) return std::nullopt;
    const std::uint32_t h = add(mul(p.x, p.x), mul(p.y, p.y));
    std::uint32_t r = 0;
    if (kind == CylinderSpot) {
      if (mag(h) > mag(limit)) return std::nullopt;
      // Since p.z is not positive here, axial_range + p.z is the distance left. With range 10,
      // start 4 and z -7 the intensity is scaled by 3 / 6.
      if (ranged && mag(axial_start) < mag(p.z))
        a = div(mul(intensity, add(axial_range, p.z)), sub(axial_range, axial_start));
      r = root(h);
      // Passes a, not intensity, so the axial and radial fades multiply.
      if (mag(inner) < mag(r)) a = falloff(inner, outer, a, r);
    } else {
      r = root(h);
      const std::uint32_t depth = ps2f::neg(p.z);
      // For a cone, outer and inner are radii per unit of depth: outer 0.5 at depth 4 gives a
      // radius of 2.
      const std::uint32_t t = mul(outer, depth);
      if (mag(t) < mag(r)) return std::nullopt;
      if (ranged && mag(axial_start) < mag(p.z))
        a = div(mul(intensity, add(axial_range, p.z)), sub(axial_range, axial_start));
      const std::uint32_t v = mul(inner, depth);
      if (mag(v) < mag(r)) a = div(mul(a, sub(t, r)), sub(t, v));
    }
    dir = Mat4::apply(matrix, kDown);
  } else {
    const Vec4 d = Vec4::sub(point, position);
    const std::uint32_t s = add(mul(d.z, d.z), add(mul(d.x, d.x), mul(d.y, d.y)));
    // A zero outer radius means no limit and no fade. Otherwise s is a squared distance, so limit
    // must be in squared units too.
    if (!zero(outer)) {
      if (mag(s) > mag(limit)) return std::nullopt;
      const std::uint32_t r = root(s);
      if (mag(inner) < mag(r)) a = falloff(inner, outer, intensity, r);
    }
    dir = Vec4::normalize3(d);
  }
  // Tested again because the fades may have brought a down to the threshold.
  if (ps2f::le(a, kFaint)) return std::nullopt;
  return LightHit{dir, Vec4::scale(colour, a)};
}

// Negates and normalises d[0] to d[2], then transposes them: d[0] = (0, 0, -2) becomes (0, 0, 1),
// spread over the first components of the output vectors.
Mat4 Light::direction_matrix(const Mat4& d) {
  const Vec4 p = Vec4::normalize3(Vec4::scale(d[0], kMinusOne));
  const Vec4 q = Vec4::normalize3(Vec4::scale(d[1], kMinusOne));
  const Vec4 r = Vec4::normalize3(Vec4::scale(d[2], kMinusOne));
  return Mat4{{Vec4{p.x, q.x, r.x, 0}, Vec4{p.y, q.y, r.y, 0}, Vec4{p.z, q.z, r.z, 0}, Vec4{0, 0, 0, kOne}}};
}

LightRange LightRange::make(std::int32_t value, std::uint32_t radius) {
  return {value, radius, zero(radius) ? 0 : mul(radius, radius)};
}

// Component k of the three directions is gathered and scaled to unit length as one triple of
// normal. The ambient vector is passed on without the exponent shift.
ShadeMatrices shade(const Mat4& d, const Mat4& c) {
  ShadeMatrices out;
  for (int k = 0; k < 3; ++k) {
    const std::uint32_t p = d[0][k], q = d[1][k], s = d[2][k];
    const std::uint32_t f = div(kOne, ps2f::sqrt(add(add(mul(p, p), mul(q, q)), mul(s, s))));
    out.normal[std::size_t(3 * k)] = mul(p, f);
    out.normal[std::size_t(3 * k + 1)] = mul(q, f);
    out.normal[std::size_t(3 * k + 2)] = mul(s, f);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.colour[std::size_t(3 * i + j)] = shadow::shift_exponent(c[i][j], 1);
  out.ambient = c[3];
  return out;
}

Vec4 light_colour(std::uint32_t packed) {
  // The lowest byte becomes the first component and the top byte is ignored: 0x00FF8000 gives 0,
  // 128/255 and 1.
  auto lane = [&](int i) { return div(ps2f::from_i32(std::int32_t((packed >> (8 * i)) & 0xFF)), k255); };
  return {lane(0), lane(1), lane(2), 0};
}

}  // namespace tovel::light
