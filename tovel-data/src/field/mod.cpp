/*
 * Finds the ground height under a point by dropping a vertical ray through the two triangles of
 * its grid cell, and keeps the field's error text and glyph numbering beside it. Heights and
 * coordinates travel as the bit patterns of floats in std::uint32_t, so arithmetic goes through
 * ps2f and libm, and sign or zero tests look at the bits. ground_hit does the work; ground_height
 * adds a value for a miss, and height_at_current asks about an all-zero grid.
 */
#include "tovel/data/field/mod.h"

#include <array>
#include <bit>

#include "field/floats.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel {

std::string FieldError::display() const {
  switch (kind) {
    case Kind::FieldType: return fmt::format("field type {} is not 0-10", value);
    case Kind::Ground: return fmt::format("ground {} is not 0-2", value);
    case Kind::NoSite: return fmt::format("no site for the {}", text);
    case Kind::Table: return fmt::format("field table: {}", text);
  }
  return {};
}

// Flag 0x4 is tested first and wins over 0x18. Under it code 17 gives 26746 and 18 gives 35960;
// under 0x18 code 30 gives 26747, and a code outside both the range and the switch gives no glyph.
std::optional<std::uint32_t> glyph_number(std::uint32_t flags, std::uint32_t code) {
  if (flags & 0x4) {
    if (static_cast<std::int32_t>(code) < 0) return std::nullopt;
    return code >= 18 ? code + 35942 : code + 26729;
  }
  if (!(flags & 0x18)) return std::nullopt;
  if (code >= 30 && code <= 79) return code + 26717;
  switch (code) {
    case 120: return 35968;
    case 121: return 35967;
    case 180: return 35964;
    case 181: return 35963;
    case 182: return 35965;
    case 183: return 35966;
    default: return std::nullopt;
  }
}

namespace field {
namespace {

using ps2f::Vec4;

constexpr std::uint32_t kOne = f32(1.0f);
constexpr std::uint32_t kCell = f32(600.0f);
constexpr std::uint32_t kTop = f32(2500.0f);
constexpr std::uint32_t kBottom = f32(-1200.0f);
constexpr std::uint32_t kLevelled = f32(-500.0f);
constexpr std::uint32_t kMissed = f32(-1.0f);
// An inside-test value this small counts as on the edge, not outside it.
constexpr std::uint32_t kEdgeTolerance = 0x3A831270;


// Corner (x, y) of the grid: each coordinate wraps once by 80; an index still off the
// grid reads 0.0.
std::uint32_t corner(std::span<const std::uint32_t> heights, std::int64_t x, std::int64_t y) {
  auto wrap = [](std::int64_t v) { return v >= 80 ? v - 80 : v < 0 ? v + 80 : v; };
  const std::int64_t index = wrap(x) * 80 + wrap(y);
  return index >= 0 && index < static_cast<std::int64_t>(heights.size()) ? heights[std::size_t(index)] : 0;
}

struct Corner {
  std::uint32_t lx, ly;
  int dx, dy;
};
// The two triangles of a cell: local position and the grid corner giving the height.
constexpr std::array<std::array<Corner, 3>, 2> kTriangles{{
    {{{0, kCell, 0, 1}, {0, 0, 0, 0}, {kCell, kCell, 1, 1}}},
    {{{kCell, 0, 1, 0}, {kCell, kCell, 1, 1}, {0, 0, 0, 0}}},
}};

// Whether the point lies outside the edge from vs to ve, seen along dir.
bool outside(const Vec4& vs, const Vec4& ve, const Vec4& dir, const Vec4& top) {
  const std::uint32_t s =
      Vec4::dot3(Vec4::cross(Vec4::sub(ve, vs), dir), Vec4::normalize3(Vec4::sub(top, vs)));
  // Clearing the sign and the low four bits leaves a magnitude that can be compared as an integer,
  // since positive floats sort like their bit patterns.
  return negative(s) && ((s & ~0xFu) & 0x7FFFFFFFu) >= kEdgeTolerance;
}

}  // namespace

// Cross product of b - a and c - b, left unnormalised. The corner order sets the sign: (0,600),
// (0,0), (600,600) at equal heights gives z = +360000, so reversing the corners would turn the
// normal downwards.
Vec4 triangle_normal(const Vec4& a, const Vec4& b, const Vec4& c) {
  const Vec4 e1 = Vec4::sub(b, a), e2 = Vec4::sub(c, b);
  using ps2f::mul, ps2f::sub;
  return {sub(mul(e1.y, e2.z), mul(e1.z, e2.y)), sub(mul(e1.z, e2.x), mul(e1.x, e2.z)),
          sub(mul(e1.x, e2.y), mul(e1.y, e2.x)), 0};
}

std::optional<std::uint32_t> ground_hit(std::span<const std::uint32_t> heights, std::span<const std::uint8_t> levels,
                                        std::uint32_t x, std::uint32_t y) {
  const std::int64_t cx = ps2f::to_i32(ps2f::div(x, kCell));
  const std::int64_t cy = ps2f::to_i32(ps2f::div(y, kCell));
  // A site is two cells wide: x = 1900 is cell 3, site 1. A site marked 1 answers -500 before any
  // height is read.
  const std::int64_t level = (cx / 2) * 40 + cy / 2;
  if (level >= 0 && level < static_cast<std::int64_t>(levels.size()) && levels[std::size_t(level)] == 1)
    return kLevelled;
  auto local = [](std::uint32_t v) {
    const std::uint32_t r = libm::fmodf(v, kCell);
    return zero_exponent(r) ? r & 0x80000000u : r;
  };
  const std::uint32_t lx = local(x), ly = local(y);
  const Vec4 top{lx, ly, kTop, 0}, bottom{lx, ly, kBottom, 0};
  // bottom - top: its x and y lanes cancel to +0 whatever the point, so the direction
  // is the same for every query.
  static const Vec4 dir = Vec4::normalize3(Vec4{0, 0, ps2f::sub(kBottom, kTop), 0});
  for (const auto& triangle : kTriangles) {
    std::array<Vec4, 3> v;
    for (std::size_t i = 0; i < 3; ++i) {
      const Corner& c = triangle[i];
      v[i] = {c.lx, c.ly, corner(heights, cx + c.dx, cy + c.dy), kOne};
    }
    const Vec4 n = Vec4::normalize3(triangle_normal(v[0], v[1], v[2]));
    const std::uint32_t d = ps2f::neg(Vec4::dot3(n, v[0]));
    const std::uint32_t dt = ps2f::add(d, Vec4::dot3(n, top));
    const std::uint32_t db = ps2f::add(d, Vec4::dot3(n, bottom));
    // The ray crosses the plane only if its top is not below it and its bottom not above. On flat
    // ground at 0, dt is 2500 and db -1200; denom is -1, p.z is -2500 and the result is 0.
    if (negative(dt) || !(negative(db) || zero_exponent(db))) continue;
    const std::uint32_t denom = Vec4::dot3(n, dir);
    // A plane parallel to the ray would make the division below divide by zero.
    if (zero_exponent(denom)) continue;
    if (outside(v[0], v[1], dir, top) || outside(v[1], v[2], dir, top) || outside(v[2], v[0], dir, top)) continue;
    const Vec4 p = Vec4::scale(Vec4::scale(dir, ps2f::neg(dt)), ps2f::div(kOne, denom));
    return ps2f::add(kTop, p.z);
  }
  return std::nullopt;
}

// A miss comes back as -1.0, which a real height could equal too; use ground_hit where the two
// must be told apart.
std::uint32_t ground_height(std::span<const std::uint32_t> heights, std::span<const std::uint8_t> levels,
                            std::uint32_t x, std::uint32_t y) {
  return ground_hit(heights, levels, x, y).value_or(kMissed);
}

std::uint32_t height_at_current(std::uint32_t x, std::uint32_t y) {
  static constexpr std::array<std::uint32_t, kGridPoints> kFlat{};
  static constexpr std::array<std::uint8_t, kSiteCells> kUnlevelled{};
  return ground_height(kFlat, kUnlevelled, x, y);
}

}  // namespace field

}  // namespace tovel
