#pragma once
// The vector unit's operations on many vectors and matrices at once, for the particle
// systems that turn and move dozens of points a frame. Each gives, bit for bit, what one
// call of the operation in ps2f_vec.h gives for every element; the host's vector lanes do
// the elements they can take and the single operation does the rest. The spans of one
// call have one length.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tovel/data/ps2f_vec.h"

namespace tovel::ps2f {

/// Mat4::rotate_zyx(Mat4::identity(), angles[i]) for every i.
void rotations_each(std::span<const Vec4> angles, std::span<Mat4> out);

/// Vec4::add(from[i], Mat4::apply(Mat4::rotate_zyx(Mat4::identity(), angles[i]), velocities[i]))
/// for every i: a particle's whole move, its turn made and used without leaving the lanes.
void moves_each(std::span<const Vec4> angles, std::span<const Vec4> velocities, std::span<const Vec4> from,
                std::span<Vec4> out);

/// Mat4::apply(m[i], v[i]) for every i.
void apply_each(std::span<const Mat4> m, std::span<const Vec4> v, std::span<Vec4> out);

/// Vec4::add(from[i], Mat4::apply(m[i], {x[i], 0, 0, w})) for every i, then its z with
/// lift[i] added: points moved along their own turned x axes and raised, as a magic
/// circle's ring moves most of its particles each frame. An empty `lift` raises nothing.
void x_moves_each(std::span<const Mat4> m, std::span<const std::uint32_t> x, std::uint32_t w,
                  std::span<const std::uint32_t> lift, std::span<const Vec4> from, std::span<Vec4> out);

/// The same moves of points that lie apart, each in place: *points[i] becomes
/// Vec4::add(*points[i], Mat4::apply(*m[i], {x[i], 0, 0, w})), its z then with lift[i]
/// added. A ring moves its particles where they lie and reads their turns where they are.
void x_moves_at(std::span<const Mat4* const> m, std::span<const std::uint32_t> x, std::uint32_t w,
                std::span<const std::uint32_t> lift, std::span<Vec4* const> points);

/// Vec4::add(a[i], b[i]) and Vec4::sub(a[i], b[i]) for every i.
void add_each(std::span<const Vec4> a, std::span<const Vec4> b, std::span<Vec4> out);
void sub_each(std::span<const Vec4> a, std::span<const Vec4> b, std::span<Vec4> out);

/// The perspective divide of lead[i] + tail for every i, as a sprite's corners take it:
/// out[i].w = quotient(kOne, add(lead[i].w, tail.w)), and out[i].x is
/// mul(add(lead[i].x, tail.x), out[i].w), and so for y and z.
void projections_each(std::span<const Vec4> lead, const Vec4& tail, std::span<Vec4> out);

/// A sprite's corners seen through its screen matrix m: the point at moved by base (x, y
/// and z summed, base's w kept) and transformed by m, as Mat4::apply does, then every
/// lead[i] divided as projections_each does with that product, its zero-exponent lanes
/// made zeros of their sign (the console's mul by 1.0), for the tail. Returns the product;
/// at most four points.
Vec4 placed_projections(const Mat4& m, const Vec4& base, const Vec4& at, std::span<const Vec4> lead,
                        std::span<Vec4> out);

/// What placed_projections works out from m, base and lead alone, made once for the many
/// sprites of a frame that share them: their lanes, and whether the lanes take them.
struct PlacedFrame {
  Mat4 m;
  Vec4 base;
  std::array<Vec4, 4> lead;
  std::size_t count = 0;
  bool lanes = false;
  alignas(16) std::array<double, 16> wide_m{};
  alignas(16) std::array<double, 4> wide_base{};
  alignas(16) std::array<double, 16> wide_lead{};
};
PlacedFrame placed_frame(const Mat4& m, const Vec4& base, std::span<const Vec4> lead);

/// placed_projections(f.m, f.base, at, f.lead (its first f.count), out), to the same bits.
/// The wider lanes run where the host has them unless `wider` is false.
Vec4 placed_projections(const PlacedFrame& f, const Vec4& at, std::span<Vec4> out, bool wider = true);

/// sqrt(a[i] × a[i] + b[i] × b[i]) for every i, the length of a two-lane vector.
void lengths_each(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::span<std::uint32_t> out);

/// The steps of a path of points (x[i], y[i]), a lift (a third lane already squared) for
/// each: for every i, dx[i] = sub(x[i + 1], x[i]) and dy[i] likewise, level[i] is
/// add(mul(dx[i], dx[i]), mul(dy[i], dy[i])) and square[i] = add(level[i], lift[i]). The
/// points' spans hold one more than the others.
struct PathSteps {
  std::span<std::uint32_t> dx, dy, level, square;
};
void path_steps_each(std::span<const std::uint32_t> x, std::span<const std::uint32_t> y,
                     std::span<const std::uint32_t> lift, const PathSteps& out);

}  // namespace tovel::ps2f
