#pragma once
// A segment query's sign tests settled in doubles where the doubles can settle them. Each
// test compares a short sum of products of console values with a threshold; the console
// rounds every step toward zero to 24 bits, so its sum lies within about 2^-20 of the sum
// of the products' magnitudes from the exact one. The double sum of the same values is far
// closer than that, so when it lies farther from the threshold than 2^-17 of those
// magnitudes (several times what the console's steps can move it), the console's answer is
// known without its arithmetic; otherwise it is worked out as before. A factor of 2^30 or
// more is always worked out: below it the flushes of tiny steps to zero and the clamps of
// huge ones stay far inside the margin. Not a number anywhere makes the double sum not a
// number, which settles nothing.
#include <array>
#include <bit>
#include <cstdint>

#include "tovel/data/ps2f_vec.h"

namespace tovel::hit {

// A console value as a double, exactly, as shadow::to_double gives it (a zero exponent is
// a zero of the value's sign), but inline: every query reads its points through here.
[[gnu::always_inline]] inline double exact(std::uint32_t v) {
  const std::uint64_t sign = std::uint64_t{v & 0x80000000u} << 32;
  const std::uint64_t e = (v >> 23) & 0xFFu;
  if (e == 0) return std::bit_cast<double>(sign);
  return std::bit_cast<double>(sign | ((e + 896) << 52) | (std::uint64_t{v & 0x7FFFFFu} << 29));
}

// A console value read as the host's float, widened. Exponents 1 to 254 mean the same on
// both, so those are exact; a zero-exponent pattern reads as a crumb below 2^-126 where the
// console reads zero (kSureFloor covers what crumbs can add), and the console's largest
// exponent reads as infinite or not a number, which leaves every test unsure.
[[gnu::always_inline]] inline double widened(std::uint32_t v) { return std::bit_cast<float>(v); }

struct Host3 {
  std::array<double, 3> v{};
  [[gnu::always_inline]] explicit Host3(const ps2f::Vec4& p) : v{widened(p.x), widened(p.y), widened(p.z)} {}
  double operator[](int i) const { return v[static_cast<std::size_t>(i)]; }
};

enum class Sure : std::uint8_t { Below, Above, Unsure };

inline constexpr double kSureScale = 0x1p-17;
inline constexpr double kSureFloor = 0x1p-60;  // what flushing tiny steps to zero can lose
inline constexpr double kSureLimit = 0x1p30;   // every factor below it: no step nears a clamp

// Where the console's value lies against `threshold`, given the double value and the sum of
// its products' magnitudes.
[[gnu::always_inline]] inline Sure sure_against(double value, double magnitude, double threshold) {
  const double margin = kSureScale * magnitude + kSureFloor;
  if (value + margin < threshold) return Sure::Below;
  if (value - margin > threshold) return Sure::Above;
  return Sure::Unsure;
}

[[gnu::always_inline]] inline double size_of(double x) { return x < 0 ? -x : x; }

// The largest magnitude of the three lanes.
[[gnu::always_inline]] inline double widest(const Host3& u) {
  const double m = size_of(u[0]) > size_of(u[1]) ? size_of(u[0]) : size_of(u[1]);
  return size_of(u[2]) > m ? size_of(u[2]) : m;
}

// dot3(cross3(edge, dir), sub3(a, p)) against the threshold, its steps as the console takes
// them.
[[gnu::always_inline]] inline Sure sure_edge_side(const Host3& edge, const Host3& dir, const Host3& a,
                                                  const Host3& p, double threshold) {
  if (!(widest(edge) < kSureLimit && widest(dir) < kSureLimit && widest(a) < kSureLimit && widest(p) < kSureLimit))
    return Sure::Unsure;
  double value = 0, magnitude = 0;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const double c = edge[j] * dir[k] - edge[k] * dir[j];
    const double cm = size_of(edge[j] * dir[k]) + size_of(edge[k] * dir[j]);
    value += c * (a[i] - p[i]);
    magnitude += cm * (size_of(a[i]) + size_of(p[i]));
  }
  return sure_against(value, magnitude, threshold);
}

// add(d, dot3(normal, b)) against zero.
[[gnu::always_inline]] inline Sure sure_plane_side(const Host3& normal, double d, const Host3& b) {
  if (!(widest(normal) < kSureLimit && widest(b) < kSureLimit && size_of(d) < kSureLimit)) return Sure::Unsure;
  double value = d, magnitude = size_of(d);
  for (int i = 0; i < 3; ++i) {
    value += normal[i] * b[i];
    magnitude += size_of(normal[i] * b[i]);
  }
  return sure_against(value, magnitude, 0.0);
}

}  // namespace tovel::hit
