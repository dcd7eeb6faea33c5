#pragma once
// The per-vertex and per-face arithmetic of the vector unit's shadow program, for every
// shadowed character every frame: which faces look toward the light, and each mesh
// vertex through the shadow matrix. Both are worked out in host double lanes where the
// result is provably the console's bit for bit, and through the scalar console
// operations where it is not; the plain forms stay beside them as the reference.
#include <array>
#include <cstdint>
#include <span>

#include "tovel/data/ps2f_vec.h"

namespace tovel::shadow {

/// 0x80 for a face whose normal (each i32 through from_i32) looks toward the light
/// along d, d · n being negative or -0; else 0.
std::uint32_t facing_of(const ps2f::Vec4& d, const std::array<std::int32_t, 3>& plane);
/// facing_of of every plane into `out` (as long as `planes`), most of them two at a time.
void facings(const ps2f::Vec4& d, std::span<const std::array<std::int32_t, 3>> planes, std::span<std::uint32_t> out);

/// A mesh vertex through the shadow matrix.
struct ShadowVertex {
  ps2f::Vec4 q, d;                      // before and after perspective_divide
  std::array<std::int32_t, 3> fixed{};  // ftoi4 of d.x, d.y and d.z
  bool inside = false;                  // guard_lower <= d <= guard_upper in x, y and w
  // d.x and d.y as host doubles of the same value, when they are lane inputs for
  // turns_negative.
  bool wide = false;
  std::array<double, 2> xy{};

  friend bool operator==(const ShadowVertex& a, const ShadowVertex& b) {
    return a.q == b.q && a.d == b.d && a.fixed == b.fixed && a.inside == b.inside;
  }
};

/// Whether turn(a.d, b.d, c.d) is below zero: which way a projected triangle turns, for
/// every cap and side of every shadow volume.
bool turns_negative(const ShadowVertex& a, const ShadowVertex& b, const ShadowVertex& c);

/// The vertices of one draw: a position in object units (itof12 of each coordinate,
/// w 1), moved by the extrusion when asked, through the matrix and perspective_divide,
/// then the guard test and ftoi4. The matrix, extrusion and guard are widened once per
/// draw rather than once per vertex.
class ShadowProjector {
 public:
  ShadowProjector(const ps2f::Mat4& matrix, const ps2f::Vec4& offset, const ps2f::Vec4& guard_lower,
                  const ps2f::Vec4& guard_upper);
  ShadowVertex project(const std::array<std::int16_t, 3>& position, bool moved) const;
  /// The same through the scalar operations alone.
  ShadowVertex project_plain(const std::array<std::int16_t, 3>& position, bool moved) const;

 private:
  ps2f::Mat4 matrix_;
  ps2f::Vec4 offset_, lower_, upper_;
  // Row-major widened copies: row i's lanes x, y, z, w.
  alignas(16) double rows_[4][4]{};
  alignas(16) double offset_wide_[4]{};
  alignas(16) double lower_wide_[4]{}, upper_wide_[4]{};
  bool lanes_ = false, offset_lanes_ = false, guard_lanes_ = false;
};

}  // namespace tovel::shadow
