#pragma once
// Four-lane vectors and 4x4 matrices on console floats, as the console's vector unit
// computed them: every lane operation is a ps2f operation and every sum keeps the unit's
// accumulate order, because truncating addition is not associative.
//
// Points are row vectors multiplied on the left: v maps to v.x × row 0 + v.y × row 1 +
// v.z × row 2 + v.w × row 3, so rows 0 to 2 are the transformed axes and row 3 the
// translation. Every function returns a new value, so a destination may alias an input.
#include <array>
#include <cstdint>
#include <span>

namespace tovel::ps2f {

struct SinCos;

struct Vec4 {
  std::uint32_t x = 0, y = 0, z = 0, w = 0;

  std::uint32_t& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  std::uint32_t operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  friend bool operator==(const Vec4&, const Vec4&) = default;

  /// Lane-wise add, sub and mul of all four lanes.
  static Vec4 add(const Vec4& a, const Vec4& b);
  static Vec4 sub(const Vec4& a, const Vec4& b);
  static Vec4 mul(const Vec4& a, const Vec4& b);
  /// All four lanes times s.
  static Vec4 scale(const Vec4& v, std::uint32_t s);
  /// x, y and z times s; w unchanged.
  static Vec4 scale_xyz(const Vec4& v, std::uint32_t s);
  /// (ax×bx + ay×by) + az×bz.
  static std::uint32_t dot3(const Vec4& a, const Vec4& b);
  /// The cross product of x, y, z; w is +0.
  static Vec4 cross(const Vec4& a, const Vec4& b);
  /// x, y, z times 1 / sqrt(dot3(v, v)), w +0. A squared length with a zero exponent
  /// gives the factor 0x7FFFFFFF: the zero vector stays zero, a tiny one becomes huge.
  static Vec4 normalize3(const Vec4& v);
};

struct Mat4 {
  std::array<Vec4, 4> rows{};

  Vec4& operator[](int i) { return rows[static_cast<std::size_t>(i)]; }
  const Vec4& operator[](int i) const { return rows[static_cast<std::size_t>(i)]; }
  friend bool operator==(const Mat4&, const Mat4&) = default;

  static Mat4 identity();
  /// The row vector v transformed by m; each lane accumulates x, y, z, w terms in order.
  static Vec4 apply(const Mat4& m, const Vec4& v);
  /// second × first: row i is apply(first, row i of second), so a point goes through
  /// second, then first.
  static Mat4 mul(const Mat4& first, const Mat4& second);
  static Mat4 copy(const Mat4& m);
  static Mat4 copy_rows(const Mat4& m);
  /// m × R(angle) about one axis, the rotation built from sin_cos of the angle (radians).
  static Mat4 rotate_x(const Mat4& m, std::uint32_t angle);
  static Mat4 rotate_y(const Mat4& m, std::uint32_t angle);
  static Mat4 rotate_z(const Mat4& m, std::uint32_t angle);
  /// The same turns from an angle's sin_cos worked out once beforehand: bit for bit
  /// rotate_x(m, a) and the others when sc is sin_cos(a), for turns by a fixed angle
  /// and for angles whose sin_cos went through sin_cos_each.
  static Mat4 rotate_x_by(const Mat4& m, const SinCos& sc);
  static Mat4 rotate_y_by(const Mat4& m, const SinCos& sc);
  static Mat4 rotate_z_by(const Mat4& m, const SinCos& sc);
  /// Bit for bit rotate_z(m, pi/2), or rotate_z(m, -pi/2) when back, whose sine and
  /// cosine are exactly ±1 and 0: each row's x and y trade places, one of them negated.
  static Mat4 rotate_z_quarter(const Mat4& m, bool back);
  /// m × Rz(angles.z) × Ry(angles.y) × Rx(angles.x); angles.w is not read.
  static Mat4 rotate_zyx(const Mat4& m, const Vec4& angles);
  /// m with row 3's x, y, z increased by t's.
  static Mat4 translate(const Mat4& m, const Vec4& t);
  /// The identity with row 3 = (t.x, t.y, t.z, 1.0), zero-exponent lanes as +0.
  static Mat4 from_translation(const Vec4& t);
  /// rotate_zyx(identity, r), then translated by t.
  static Mat4 from_rotation_translation(const Vec4& t, const Vec4& r);
  /// diag(s) rotated about x, then y, then z, then translated by t.
  static Mat4 from_srt_xyz(const Vec4& t, const Vec4& r, const Vec4& s);
  /// from_srt_xyz from the sines and cosines of r.x, r.y and r.z worked out beforehand
  /// (turns[0] to [2]), bit for bit, for a model that grows or moves while it holds its turn.
  static Mat4 from_srt_xyz_by(const Vec4& t, const std::array<SinCos, 3>& turns, const Vec4& s);
  /// from_srt_xyz with a scale of 1.0 on every lane.
  static Mat4 from_rt_xyz(const Vec4& t, const Vec4& r);
  /// diag(s) rotated by rotate_zyx, then translated by t.
  static Mat4 from_srt_zyx(const Vec4& t, const Vec4& r, const Vec4& s);
  /// The inverse of a rotation plus translation: the 3x3 part transposed, row 3 minus the
  /// translation's dot products with rows 0 to 2, row 3's w copied.
  static Mat4 inverse_rigid(const Mat4& m);
};

struct SinCos {
  std::uint32_t sin = 0, cos = 0;
  friend bool operator==(const SinCos&, const SinCos&) = default;
};

/// The vector unit library's sine and cosine of an angle in radians: a polynomial in
/// pi/2 - |x| for the cosine and sqrt(1 - cos²) with x's sign for the sine. There is no
/// range reduction; meant for |x| up to pi.
SinCos sin_cos(std::uint32_t angle);

/// sin_cos of every angle, bit for bit the same as one call each, worked out two at a time
/// in the host's vector lanes where they can take them. The spans have one length.
void sin_cos_each(std::span<const std::uint32_t> angles, std::span<SinCos> out);

}  // namespace tovel::ps2f
