// The many-at-once sine-cosine pairs, arc tangents (and the lone one), turns, moves,
// products, sums, path steps and projections (placed or not) against one scalar call
// each, bit for bit: dense sweeps of the angles and quotients where the lanes work, every
// class of sign and exponent (zeros, dirty zeros, tiny, huge, exponent 255, the
// extremes), the edges of the lanes' own ranges, odd lengths and the other host rounding
// directions.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/ps2f_vec_each.h"

namespace tovel {
namespace {

constexpr std::uint32_t kSignBit = 0x80000000u;

// A pattern of the given biased exponent with a random sign and fraction.
std::uint32_t with_exponent(std::mt19937& rng, std::uint32_t e) {
  return (rng() & kSignBit) | (e << 23) | (rng() & 0x7FFFFFu);
}

// Every exponent class the console knows, weighted towards the edges of the lanes' ranges.
std::uint32_t any_value(std::mt19937& rng) {
  constexpr std::uint32_t kEdges[] = {0, 1, 2, 40, 68, 69, 70, 71, 96, 97, 98, 99, 100, 118, 119,
                                      120, 126, 127, 128, 129, 130, 150, 183, 184, 185, 186, 254, 255};
  switch (rng() % 8) {
    case 0: return with_exponent(rng, kEdges[rng() % std::size(kEdges)]);
    case 1: return rng();
    case 2: return (rng() & kSignBit) | (rng() % 3 == 0 ? 0x7FFFFFFFu : rng() % 2 ? ps2f::kOne : 0u);
    default: return with_exponent(rng, 100 + rng() % 56);
  }
}

void expect_sin_cos_each(const std::vector<std::uint32_t>& angles) {
  std::vector<ps2f::SinCos> got(angles.size());
  ps2f::sin_cos_each(angles, got);
  for (std::size_t i = 0; i < angles.size(); ++i) {
    ASSERT_EQ(got[i], ps2f::sin_cos(angles[i])) << std::hex << angles[i];
  }
}

// The library's atan2f one console operation at a time around atanf, which takes no
// lanes: the reference for atan2f (a lone point takes the lanes too) and atan2f_each.
std::uint32_t atan2f_by_steps(std::uint32_t y, std::uint32_t x) {
  constexpr std::uint32_t kPi = 0x40490FDA, kPiLo = 0x34222168, kPiO2 = 0x3FC90FDB;
  if (x == ps2f::kOne) return libm::atanf(y);
  const std::uint32_t m = (y >> 31) + 2 * (x >> 31);
  if (((y >> 23) & 0xFF) == 0) {
    if (m < 2) return y;
    return m == 2 ? kPi : ps2f::neg(kPi);
  }
  if (((x >> 23) & 0xFF) == 0) return (y & kSignBit) | kPiO2;
  const std::int32_t k = static_cast<std::int32_t>(y & 0x7FFFFFFFu) - static_cast<std::int32_t>(x & 0x7FFFFFFFu);
  std::uint32_t z;
  if (k >= 0x1E800000) {
    z = 0x3FC90FDC;
  } else if ((x >> 31) != 0 && k < -0x1E000000) {
    z = 0;
  } else {
    z = libm::atanf(ps2f::abs(ps2f::div(y, x)));
  }
  switch (m) {
    case 0: return z;
    case 1: return ps2f::neg(z);
    case 2: return ps2f::sub(kPi, ps2f::sub(z, kPiLo));
    default: return ps2f::sub(ps2f::sub(z, kPiLo), kPi);
  }
}

void expect_atan2f_each(const std::vector<std::uint32_t>& y, const std::vector<std::uint32_t>& x) {
  std::vector<std::uint32_t> got(y.size());
  libm::atan2f_each(y, x, got);
  for (std::size_t i = 0; i < y.size(); ++i) {
    const std::uint32_t want = atan2f_by_steps(y[i], x[i]);
    ASSERT_EQ(libm::atan2f(y[i], x[i]), want) << std::hex << y[i] << " " << x[i];
    ASSERT_EQ(got[i], want) << std::hex << y[i] << " " << x[i];
  }
}

void expect_rotations_each(const std::vector<ps2f::Vec4>& angles) {
  std::vector<ps2f::Mat4> got(angles.size());
  ps2f::rotations_each(angles, got);
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const ps2f::Vec4& a = angles[i];
    ASSERT_EQ(got[i], ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), a))
        << std::hex << a.x << " " << a.y << " " << a.z << " at " << std::dec << i;
  }
}

void expect_moves_each(const std::vector<ps2f::Vec4>& angles, const std::vector<ps2f::Vec4>& velocities,
                       const std::vector<ps2f::Vec4>& from) {
  std::vector<ps2f::Vec4> got(angles.size());
  ps2f::moves_each(angles, velocities, from, got);
  for (std::size_t i = 0; i < angles.size(); ++i) {
    const ps2f::Mat4 turn = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), angles[i]);
    ASSERT_EQ(got[i], ps2f::Vec4::add(from[i], ps2f::Mat4::apply(turn, velocities[i])))
        << std::hex << angles[i].x << " " << angles[i].y << " " << angles[i].z << " v " << velocities[i].x << " "
        << velocities[i].y << " " << velocities[i].z << " " << velocities[i].w << " from " << from[i].x << " "
        << from[i].y << " " << from[i].z << " " << from[i].w << " at " << std::dec << i;
  }
}

void expect_apply_each(const std::vector<ps2f::Mat4>& m, const std::vector<ps2f::Vec4>& v) {
  std::vector<ps2f::Vec4> got(m.size());
  ps2f::apply_each(m, v, got);
  for (std::size_t i = 0; i < m.size(); ++i) ASSERT_EQ(got[i], ps2f::Mat4::apply(m[i], v[i])) << i;
}

// With and without a lift of z, which the lanes carry beside the w lane; and the same
// moves made in place on points that lie apart, read through pointers in reverse order so
// no two neighbours of a four lie side by side.
void expect_x_moves_each(const std::vector<ps2f::Mat4>& m, const std::vector<std::uint32_t>& x, std::uint32_t w,
                         const std::vector<ps2f::Vec4>& from, const std::vector<std::uint32_t>& lift = {}) {
  std::vector<ps2f::Vec4> got(m.size()), lifted(m.size());
  ps2f::x_moves_each(m, x, w, {}, from, got);
  if (!lift.empty()) ps2f::x_moves_each(m, x, w, lift, from, lifted);
  const std::size_t n = m.size();
  std::vector<ps2f::Vec4> in_place(from.rbegin(), from.rend()), lifted_in_place = in_place;
  std::vector<const ps2f::Mat4*> turns(n);
  std::vector<ps2f::Vec4*> points(n), lifted_points(n);
  for (std::size_t i = 0; i < n; ++i) {
    turns[i] = &m[i];
    points[i] = &in_place[n - 1 - i];
    lifted_points[i] = &lifted_in_place[n - 1 - i];
  }
  ps2f::x_moves_at(turns, x, w, {}, points);
  if (!lift.empty()) ps2f::x_moves_at(turns, x, w, lift, lifted_points);
  for (std::size_t i = 0; i < n; ++i) {
    ps2f::Vec4 want = ps2f::Vec4::add(from[i], ps2f::Mat4::apply(m[i], {x[i], 0, 0, w}));
    ASSERT_EQ(got[i], want) << i;
    ASSERT_EQ(*points[i], want) << i << " in place";
    if (lift.empty()) continue;
    want.z = ps2f::add(want.z, lift[i]);
    ASSERT_EQ(lifted[i], want) << i;
    ASSERT_EQ(*lifted_points[i], want) << i << " in place";
  }
}

void expect_sums_each(const std::vector<ps2f::Vec4>& a, const std::vector<ps2f::Vec4>& b) {
  std::vector<ps2f::Vec4> sums(a.size()), differences(a.size());
  ps2f::add_each(a, b, sums);
  ps2f::sub_each(a, b, differences);
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(sums[i], ps2f::Vec4::add(a[i], b[i])) << std::hex << a[i].x << " " << b[i].x;
    ASSERT_EQ(differences[i], ps2f::Vec4::sub(a[i], b[i])) << std::hex << a[i].x << " " << b[i].x;
  }
}

void expect_lengths_each(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::vector<std::uint32_t> got(a.size());
  ps2f::lengths_each(a, b, got);
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(got[i], ps2f::sqrt(ps2f::add(ps2f::mul(a[i], a[i]), ps2f::mul(b[i], b[i]))))
        << std::hex << a[i] << " " << b[i];
  }
}

void expect_projections_each(const std::vector<ps2f::Vec4>& lead, const ps2f::Vec4& tail) {
  using ps2f::add, ps2f::mul;
  std::vector<ps2f::Vec4> got(lead.size());
  ps2f::projections_each(lead, tail, got);
  for (std::size_t i = 0; i < lead.size(); ++i) {
    const ps2f::Vec4& l = lead[i];
    const std::uint32_t w = ps2f::div(ps2f::kOne, add(l.w, tail.w));
    const ps2f::Vec4 want{mul(add(l.x, tail.x), w), mul(add(l.y, tail.y), w), mul(add(l.z, tail.z), w), w};
    ASSERT_EQ(got[i], want) << std::hex << l.x << " " << l.y << " " << l.z << " " << l.w << " at " << std::dec << i;
  }
}

void expect_placed_projections(const ps2f::Mat4& m, const ps2f::Vec4& base, const ps2f::Vec4& at,
                               const std::vector<ps2f::Vec4>& lead) {
  using ps2f::add;
  const auto expect_placed = [&](const ps2f::Vec4& point, const ps2f::Vec4& last, const std::vector<ps2f::Vec4>& got) {
    std::vector<ps2f::Vec4> want(lead.size());
    const ps2f::Vec4 product =
        ps2f::Mat4::apply(m, {add(base.x, point.x), add(base.y, point.y), add(base.z, point.z), base.w});
    ASSERT_EQ(last, product) << std::hex << point.x << " " << point.y << " " << point.z;
    const auto clean = [](std::uint32_t v) { return ps2f::mul(v, ps2f::kOne); };
    ps2f::projections_each(lead, {clean(product.x), clean(product.y), clean(product.z), clean(product.w)}, want);
    for (std::size_t i = 0; i < lead.size(); ++i) ASSERT_EQ(got[i], want[i]) << std::hex << point.x << " at " << i;
  };
  std::vector<ps2f::Vec4> got(lead.size());
  const ps2f::Vec4 last = ps2f::placed_projections(m, base, at, lead, got);
  expect_placed(at, last, got);
  // One frame made for m, base and the leads places many points: the point, then it with
  // x and y swapped and z negated; in the wider lanes where the host has them, and in the
  // pairs.
  const ps2f::PlacedFrame frame = ps2f::placed_frame(m, base, lead);
  for (const bool wider : {true, false}) {
    for (const ps2f::Vec4& point : {at, ps2f::Vec4{at.y, at.x, ps2f::neg(at.z), at.w}}) {
      std::vector<ps2f::Vec4> placed(lead.size());
      const ps2f::Vec4 placed_last = ps2f::placed_projections(frame, point, placed, wider);
      expect_placed(point, placed_last, placed);
    }
  }
}

// Four values of every pair of exponent classes, with random fractions and signs.
void every_exponent_pair(std::mt19937& rng, std::vector<std::uint32_t>& a, std::vector<std::uint32_t>& b) {
  for (std::uint32_t ea = 0; ea < 256; ++ea) {
    for (std::uint32_t eb = 0; eb < 256; ++eb) {
      for (int k = 0; k < 4; ++k) {
        a.push_back(with_exponent(rng, ea));
        b.push_back(with_exponent(rng, eb));
      }
    }
  }
}

// Values four to a vector.
std::vector<ps2f::Vec4> fours(const std::vector<std::uint32_t>& v) {
  std::vector<ps2f::Vec4> out;
  for (std::size_t i = 0; i + 4 <= v.size(); i += 4) out.push_back({v[i], v[i + 1], v[i + 2], v[i + 3]});
  return out;
}

TEST(LanesEach, SinCosOfManyAnglesIsOneCallEach) {
  std::vector<std::uint32_t> angles;
  // Every 1531st pattern up to 4 in magnitude, both signs: all the lanes take.
  for (std::uint32_t a = 0; a < 0x40800000u; a += 1531) {
    angles.push_back(a);
    angles.push_back(a | kSignBit);
  }
  // Every pattern within 2^16 units of pi/2 and of 4, where t falls below 2^-8 or the
  // lanes' range ends.
  for (std::uint32_t centre : {0x3FC90FDBu, 0x40800000u}) {
    for (std::uint32_t a = centre - 0x10000; a < centre + 0x10000; ++a) angles.push_back(a | (a & 1 ? kSignBit : 0));
  }
  std::mt19937 rng(3141);
  for (int i = 0; i < 400000; ++i) angles.push_back(any_value(rng));
  expect_sin_cos_each(angles);
  // Odd lengths leave one angle to the single call.
  expect_sin_cos_each({0x3F000000u});
  expect_sin_cos_each({0x3F000000u, 0xC0000000u, 0x00000001u});
  expect_sin_cos_each({});
}

TEST(LanesEach, ArcTangentsOfManyPointsAreOneCallEach) {
  std::vector<std::uint32_t> y, x;
  // Every pattern of y over 1.0 from 2^-31 to 2^31, and 1.0 over every x, both signs:
  // every interval and edge of atanf, the unit shortcut, and the ends of the lanes' spread.
  for (std::uint32_t a = 0x30000000u; a < 0x4F000000u; a += 1543) {
    for (std::uint32_t s : {0u, kSignBit}) {
      y.push_back(a | s);
      x.push_back(ps2f::kOne | (a & 2 ? kSignBit : 0));
      y.push_back(ps2f::kOne | s);
      x.push_back(a | (a & 4 ? kSignBit : 0));
    }
  }
  // Every pair of exponent classes, each with a few random fractions and signs.
  std::mt19937 rng(2718);
  every_exponent_pair(rng, y, x);
  // Ordinary points, and special patterns of every kind.
  for (int i = 0; i < 300000; ++i) {
    y.push_back(i % 3 ? with_exponent(rng, 110 + rng() % 36) : any_value(rng));
    x.push_back(i % 5 ? with_exponent(rng, 110 + rng() % 36) : any_value(rng));
  }
  expect_atan2f_each(y, x);
  expect_atan2f_each({0x3F000000u}, {0xBF400000u});
  expect_atan2f_each({}, {});
}

TEST(LanesEach, TurnsOfManyAnglesAreOneCallEach) {
  std::vector<ps2f::Vec4> angles;
  // A dense first angle over a turn and a half either way, with the second level (-0, as
  // every aimed particle has it), +0, a dirty zero or an angle of its own, and a third
  // anywhere in that range.
  std::mt19937 rng(1618);
  const std::uint32_t kSeconds[] = {0x80000000u, 0u, 0x00000010u, 0x3E800000u, 0xBFC90FDBu};
  for (std::uint32_t a = 0; a < 0x40980000u; a += 4603) {
    const std::uint32_t z = (rng() & kSignBit) | (rng() % 0x40980000u);
    angles.push_back({a | (a & 8 ? kSignBit : 0), kSeconds[a % std::size(kSeconds)], z, 0});
  }
  // The same with every second angle level (the first three seconds), as a breath's
  // aimed particles have them: whole groups of eight then share the level pair.
  for (std::uint32_t a = 0; a < 0x40980000u; a += 4603) {
    const std::uint32_t z = (rng() & kSignBit) | (rng() % 0x40980000u);
    angles.push_back({a | (a & 4 ? kSignBit : 0), kSeconds[a % 3], z, 0});
  }
  // Where a sine or cosine comes out zero, tiny or one: every pattern either side of 2^-12
  // (below it the sine is 0), of pi/2 and of pi, in each of the three places.
  for (std::uint32_t centre : {0x39800000u, 0x3FC90FDBu, 0x40490FDBu}) {
    for (std::uint32_t a = centre - 0x2000; a < centre + 0x2000; ++a) {
      const std::uint32_t other = with_exponent(rng, 120 + rng() % 8);
      angles.push_back({a, 0x80000000u, other, 0});
      angles.push_back({other, a | kSignBit, other, 0});
      angles.push_back({other, 0x80000000u, a, 0});
    }
  }
  // Every exponent class in every place, sines and cosines far outside the lanes' range
  // among them.
  for (int i = 0; i < 100000; ++i) {
    angles.push_back({any_value(rng), i % 2 ? any_value(rng) : 0x80000000u, any_value(rng), any_value(rng)});
  }
  expect_rotations_each(angles);
  // Lengths around a group of eight and the chunk of 64.
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u, 130u}) {
    expect_rotations_each(std::vector<ps2f::Vec4>(angles.begin() + 1000, angles.begin() + 1000 + static_cast<long>(n)));
  }
}

TEST(LanesEach, MovesOfManyParticlesAreOneCallEach) {
  std::mt19937 rng(2024);
  std::vector<ps2f::Vec4> angles, velocities, from;
  // A lane of a velocity or a start: mostly inside the lanes' ranges, often a signed zero
  // or just either side of a range's edge.
  auto lane = [&](std::uint32_t lowest, std::uint32_t highest) -> std::uint32_t {
    switch (rng() % 8) {
      case 0: return rng() & kSignBit;
      case 1: return with_exponent(rng, rng() % 2 ? lowest - 1 + rng() % 2 : highest + rng() % 2);
      case 2: return with_exponent(rng, lowest + rng() % (highest - lowest + 1));
      default: return with_exponent(rng, 110 + rng() % 36);
    }
  };
  auto angle = [&]() -> std::uint32_t {
    return rng() % 10 == 0 ? any_value(rng) : (rng() & kSignBit) | (rng() % 0x40980000u);
  };
  for (int i = 0; i < 120000; ++i) {
    const std::uint32_t second = i % 3 == 0 ? angle() : (i % 3 == 1 ? kSignBit : 0u);
    angles.push_back({angle(), second, angle(), i % 5 == 0 ? any_value(rng) : 0u});
    velocities.push_back({lane(83, 249), lane(83, 249), lane(83, 249), i % 4 == 0 ? lane(83, 249) : 0u});
    from.push_back({lane(24, 253), lane(24, 253), lane(24, 253), i % 4 == 0 ? lane(24, 253) : 0u});
  }
  // Level second angles only, whole groups of eight of them.
  for (int i = 0; i < 40000; ++i) {
    angles.push_back({angle(), i % 3 == 0 ? kSignBit : (i % 3 == 1 ? 0u : 0x00000010u), angle(), 0});
    velocities.push_back({lane(83, 249), lane(83, 249), lane(83, 249), i % 4 == 0 ? lane(83, 249) : 0u});
    from.push_back({lane(24, 253), lane(24, 253), lane(24, 253), i % 4 == 0 ? lane(24, 253) : 0u});
  }
  // Unturned moves that cancel their start exactly, or to a neighbour of either side, or
  // lie far below it, so the last sum cancels, borrows or absorbs.
  for (int i = 0; i < 30000; ++i) {
    const ps2f::Vec4 v{with_exponent(rng, 100 + rng() % 60), with_exponent(rng, 100 + rng() % 60),
                       with_exponent(rng, 100 + rng() % 60), 0};
    const std::uint32_t nudge = i % 3 == 0 ? 0u : (i % 3 == 1 ? 1u : 0xFFFFFFFFu);
    ps2f::Vec4 start{(v.x + nudge) ^ kSignBit, v.y ^ kSignBit, (v.z + nudge) ^ kSignBit, kSignBit};
    if (i % 7 == 0) start.y = with_exponent(rng, ((v.y >> 23) & 0xFF) + 30 + rng() % 4);
    angles.push_back({0, i % 2 ? kSignBit : 0u, 0, 0});
    velocities.push_back(v);
    from.push_back(start);
  }
  // Every exponent class in every lane, specials among them.
  for (int i = 0; i < 60000; ++i) {
    angles.push_back({angle(), i % 2 ? any_value(rng) : kSignBit, angle(), 0});
    velocities.push_back({any_value(rng), any_value(rng), any_value(rng), any_value(rng)});
    from.push_back({any_value(rng), any_value(rng), any_value(rng), any_value(rng)});
  }
  expect_moves_each(angles, velocities, from);
  // Lengths around a group of eight.
  for (long n : {0L, 1L, 7L, 9L, 65L}) {
    const auto slice = [&](const std::vector<ps2f::Vec4>& v) {
      return std::vector<ps2f::Vec4>(v.begin() + 500, v.begin() + 500 + n);
    };
    expect_moves_each(slice(angles), slice(velocities), slice(from));
  }
}

TEST(LanesEach, ProductsOfManyMatricesAndVectorsAreOneCallEach) {
  std::mt19937 rng(1414);
  std::vector<ps2f::Mat4> m;
  std::vector<ps2f::Vec4> v;
  auto entry = [&](std::uint32_t lo, std::uint32_t span) -> std::uint32_t {
    return rng() % 7 == 0 ? (rng() & kSignBit) : with_exponent(rng, lo + rng() % span);
  };
  // Entries over the lanes' whole range and across its edges (exponents 76 and 190),
  // zeros of both signs among them, so that sums cancel, absorb and borrow.
  for (int i = 0; i < 200000; ++i) {
    const bool edge = i % 4 == 0;
    ps2f::Mat4 a;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) a[r][c] = edge ? entry(74, 118) : entry(77, 113);
    }
    const ps2f::Vec4 b{entry(77, 113), entry(77, 113), entry(77, 113), i % 3 ? ps2f::kOne : entry(77, 113)};
    m.push_back(a);
    v.push_back(b);
  }
  // Rows that cancel exactly, and ones a whole binade apart or far apart.
  for (int i = 0; i < 50000; ++i) {
    const std::uint32_t x = with_exponent(rng, 100 + rng() % 40), y = with_exponent(rng, 100 + rng() % 80);
    ps2f::Mat4 a;
    a[0] = {x, y, x, y};
    a[1] = {x ^ kSignBit, y, y, x + 1};
    a[2] = {y, x ^ kSignBit, y ^ kSignBit, x - 1};
    a[3] = {0, kSignBit, x, 0};
    m.push_back(a);
    const std::uint32_t s = with_exponent(rng, 120 + rng() % 10);
    v.push_back({s, s, i % 2 ? s : 0, ps2f::kOne});
  }
  // Every exponent class, the specials among them.
  for (int i = 0; i < 50000; ++i) {
    ps2f::Mat4 a;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) a[r][c] = rng() % 4 == 0 ? any_value(rng) : entry(100, 40);
    }
    m.push_back(a);
    v.push_back({any_value(rng), entry(100, 40), any_value(rng), entry(100, 40)});
  }
  expect_apply_each(m, v);
  expect_apply_each({}, {});
}

TEST(LanesEach, MovesAlongTurnedXAxesAreOneCallEach) {
  std::mt19937 rng(2718);
  auto entry = [&](std::uint32_t lo, std::uint32_t span) -> std::uint32_t {
    return rng() % 7 == 0 ? (rng() & kSignBit) : with_exponent(rng, lo + rng() % span);
  };
  struct Case {
    const char* name;
    std::uint32_t w;
  } kCases[] = {{"a point", ps2f::kOne}, {"a direction", 0}, {"a negative zero w", kSignBit},
                {"an ordinary w", 0x40400000u}, {"a w past the lanes", 0x7F000000u}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ps2f::Mat4> m;
    std::vector<std::uint32_t> x;
    std::vector<ps2f::Vec4> from;
    std::vector<std::uint32_t> lift;
    // Rings' turns and starts across the lanes' edges (exponents 76 and 190), zeros of both
    // signs and dirty zeros in the rows only the signs of which count, starts that cancel
    // the turned step, and every exponent class now and then.
    for (int i = 0; i < 60000; ++i) {
      const bool edge = i % 4 == 0, any = i % 9 == 0;
      ps2f::Mat4 a;
      for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) a[r][k] = any ? any_value(rng) : edge ? entry(74, 118) : entry(100, 40);
      }
      a[1].y = rng() % 3 == 0 ? (rng() & (kSignBit | 0x7FFFFFu)) : a[1].y;
      // Runs of four turned identities (row 3 of +0, +0, +0 and 1.0, row 0's w a zero of
      // either sign, clean or dirty), now and then one whose row 3 is off by a sign, a
      // dirty zero or a w of 2.0.
      if ((i / 4) % 3 == 0) {
        a[3] = {0, 0, 0, ps2f::kOne};
        a[0].w = rng() % 2 ? 0 : rng() & (kSignBit | 0x7FFFFFu);
        if (rng() % 25 == 0) a[3][static_cast<int>(rng() % 3)] = rng() % 2 ? kSignBit : 1;
        if (rng() % 25 == 0) a[3].w = 0x40000000u;
      }
      const std::uint32_t step = edge ? entry(74, 118) : entry(110, 20);
      ps2f::Vec4 start{entry(100, 40), entry(100, 40), entry(100, 40), any ? any_value(rng) : entry(100, 40)};
      if (i % 5 == 0) start.x = ps2f::mul(a[0].x, step) ^ kSignBit;
      m.push_back(a);
      x.push_back(any ? any_value(rng) : step);
      from.push_back(start);
      // Lifts that cancel the moved z now and then, or lie past the lanes.
      lift.push_back(i % 11 == 0 ? any_value(rng) : i % 6 == 0 ? start.z ^ kSignBit : entry(100, 40));
    }
    expect_x_moves_each(m, x, c.w, from, lift);
  }
  expect_x_moves_each({}, {}, ps2f::kOne, {});
}

TEST(LanesEach, SumsOfManyVectorsAreOneCallEach) {
  std::mt19937 rng(1732);
  std::vector<std::uint32_t> ea, eb;
  every_exponent_pair(rng, ea, eb);
  std::vector<ps2f::Vec4> a = fours(ea), b = fours(eb);
  // Equal and opposite operands, neighbours, and the far-apart ones that absorb.
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t x = with_exponent(rng, 20 + rng() % 236);
    const std::uint32_t far = with_exponent(rng, ((x >> 23) & 0xFF) > 60 ? ((x >> 23) & 0xFF) - 29 - rng() % 4 : 1);
    a.push_back({x, x, x, x});
    b.push_back({x, x ^ kSignBit, (x + 1) ^ kSignBit, far});
  }
  for (int i = 0; i < 100000; ++i) {
    a.push_back({any_value(rng), any_value(rng), any_value(rng), any_value(rng)});
    b.push_back({any_value(rng), any_value(rng), any_value(rng), any_value(rng)});
  }
  expect_sums_each(a, b);
  expect_sums_each({}, {});
}

TEST(LanesEach, ProjectionsOfManyCornersAreOneCallEach) {
  std::mt19937 rng(4096);
  // Mostly corners about a sprite a few hundred to a few thousand units away, whose sums,
  // divisors and products the lanes take, among every class of pattern, divisors that
  // cancel to zero, operands too far apart to sum exactly and products that leave the
  // console's range; lengths that are not a multiple of four.
  const auto near = [&](std::uint32_t e) { return with_exponent(rng, e + rng() % 5); };
  const auto odd = [&] { return ps2f::Vec4{any_value(rng), any_value(rng), any_value(rng), any_value(rng)}; };
  for (int t = 0; t < 2000; ++t) {
    const ps2f::Vec4 tail = t % 9 == 0 ? odd() : ps2f::Vec4{near(134), near(134), near(134), near(134)};
    std::vector<ps2f::Vec4> lead;
    const std::size_t n = 1 + rng() % 9;
    for (std::size_t k = 0; k < n; ++k) {
      switch (rng() % 12) {
        case 0: lead.push_back(odd()); break;
        case 1: lead.push_back({near(132), near(132), 0, tail.w ^ kSignBit}); break;
        case 2: lead.push_back({with_exponent(rng, 250), near(132), 0, with_exponent(rng, 30)}); break;
        case 3: lead.push_back({near(100), near(132), near(165), near(132)}); break;
        default: lead.push_back({near(132), near(132), 0, near(128)}); break;
      }
    }
    expect_projections_each(lead, tail);
    // The same corners through a screen matrix, the point and its base placed about it:
    // turns and scales of about 1, a point and base some thousands of units out.
    ps2f::Mat4 m;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) m[r][c] = t % 7 == 0 ? any_value(rng) : rng() % 4 == 0 ? 0u : near(124);
    }
    const ps2f::Vec4 base{near(134), near(134), near(134), t % 3 == 0 ? any_value(rng) : ps2f::kOne};
    const ps2f::Vec4 at = t % 8 == 0 ? odd() : ps2f::Vec4{near(134), near(134) ^ kSignBit, near(134), ps2f::kOne};
    lead.resize(std::min<std::size_t>(lead.size(), 4));
    expect_placed_projections(m, base, at, lead);
  }
  expect_projections_each({}, {});
}

TEST(LanesEach, LengthsOfManyPairsAreOneCallEach) {
  std::vector<std::uint32_t> a, b;
  // Every pair of exponent classes (the lanes' edges 76, 77, 189 and 190 among them), with
  // random fractions and signs, so one square absorbs the other or both are alike.
  std::mt19937 rng(2236);
  every_exponent_pair(rng, a, b);
  // Squares that are whole and ones that are not, zeros of both signs, and specials.
  for (std::uint32_t x = 0x3F800000u; x < 0x40000000u; x += 977) {
    a.push_back(x);
    b.push_back(x & 1 ? 0u : kSignBit);
  }
  for (int i = 0; i < 100000; ++i) {
    a.push_back(any_value(rng));
    b.push_back(i % 3 ? with_exponent(rng, 100 + rng() % 50) : any_value(rng));
  }
  expect_lengths_each(a, b);
  expect_lengths_each({0x40400000u}, {0x40800000u});
  expect_lengths_each({}, {});
}

void expect_path_steps_each(const std::vector<std::uint32_t>& x, const std::vector<std::uint32_t>& y,
                            const std::vector<std::uint32_t>& lift) {
  using ps2f::add, ps2f::mul, ps2f::sub;
  const std::size_t n = lift.size();
  std::vector<std::uint32_t> dx(n), dy(n), level(n), square(n);
  ps2f::path_steps_each(x, y, lift, {dx, dy, level, square});
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t wx = sub(x[i + 1], x[i]), wy = sub(y[i + 1], y[i]);
    const std::uint32_t wl = add(mul(wx, wx), mul(wy, wy));
    ASSERT_EQ(dx[i], wx) << std::hex << x[i] << " " << x[i + 1];
    ASSERT_EQ(dy[i], wy) << std::hex << y[i] << " " << y[i + 1];
    ASSERT_EQ(level[i], wl) << std::hex << wx << " " << wy;
    ASSERT_EQ(square[i], add(wl, lift[i])) << std::hex << wl << " " << lift[i];
  }
}

TEST(LanesEach, PathStepsAreOneChainEach) {
  // How far a point lies from the one before it, and what lifts the steps carry.
  enum class Step { kNear, kLastPlaces, kAny };
  struct Case {
    const char* what;
    Step step;
    bool any_lift;
    int rounding;
  } kCases[] = {
      {"points a bolt's segment apart, squared heights", Step::kNear, false, _MM_ROUND_NEAREST},
      {"points a few last places apart, so the differences cancel", Step::kLastPlaces, false, _MM_ROUND_NEAREST},
      {"every class of point and lift", Step::kAny, true, _MM_ROUND_NEAREST},
      {"every class, rounding down", Step::kAny, true, _MM_ROUND_DOWN},
      {"points a segment apart, rounding up", Step::kNear, false, _MM_ROUND_UP},
      {"every class, rounding toward zero", Step::kAny, true, _MM_ROUND_TOWARD_ZERO},
  };
  const unsigned saved = _MM_GET_ROUNDING_MODE();
  std::mt19937 rng(1907);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> x, y, lift;
    for (int i = 0; i < 30001; ++i) {
      const auto point = [&](const std::vector<std::uint32_t>& path) {
        switch (c.step) {
          case Step::kNear: return with_exponent(rng, 125 + rng() % 12);
          case Step::kLastPlaces:
            return path.empty() ? with_exponent(rng, 130) : std::uint32_t(path.back() + rng() % 5 - 2);
          case Step::kAny: break;
        }
        return any_value(rng);
      };
      x.push_back(point(x));
      y.push_back(point(y));
      const std::uint32_t h = with_exponent(rng, 100 + rng() % 60);
      lift.push_back(c.any_lift && i % 2 ? any_value(rng) : ps2f::mul(h, h));
    }
    lift.pop_back();
    _MM_SET_ROUNDING_MODE(static_cast<unsigned>(c.rounding));
    expect_path_steps_each(x, y, lift);
    // An odd count leaves its last step to the single chain.
    expect_path_steps_each({x.begin(), x.begin() + 4}, {y.begin(), y.begin() + 4}, {lift.begin(), lift.begin() + 3});
    _MM_SET_ROUNDING_MODE(saved);
  }
  expect_path_steps_each({0}, {0}, {});
}

TEST(LanesEach, OtherRoundingDirectionsGiveTheSameBits) {
  const unsigned saved = _MM_GET_ROUNDING_MODE();
  std::mt19937 rng(99);
  std::vector<std::uint32_t> a, b;
  for (int i = 0; i < 20000; ++i) {
    a.push_back(i % 2 ? with_exponent(rng, 120 + rng() % 8) : any_value(rng));
    b.push_back(with_exponent(rng, 115 + rng() % 20));
  }
  std::vector<ps2f::Vec4> turns, vectors, moves;
  std::vector<ps2f::Mat4> matrices;
  for (std::size_t i = 0; i + 4 <= a.size(); i += 4) {
    turns.push_back({a[i], 0x80000000u, a[i + 1], 0});
    vectors.push_back({a[i], b[i], a[i + 1], b[i + 1]});
    moves.push_back({b[i + 2], a[i + 2] ^ kSignBit, b[i + 3], a[i + 3]});
  }
  for (const ps2f::Vec4& t : turns) matrices.push_back(ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), t));
  for (unsigned mode : {_MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
    _MM_SET_ROUNDING_MODE(mode);
    expect_sin_cos_each(a);
    expect_atan2f_each(a, b);
    expect_rotations_each(turns);
    expect_apply_each(matrices, vectors);
    expect_sums_each(vectors, moves);
    expect_moves_each(turns, vectors, moves);
    expect_x_moves_each(matrices, std::vector<std::uint32_t>(a.begin(), a.begin() + matrices.size()), ps2f::kOne,
                        moves);
    expect_lengths_each(a, b);
    expect_projections_each(vectors, moves.front());
    _MM_SET_ROUNDING_MODE(saved);
    ASSERT_FALSE(testing::Test::HasFatalFailure()) << mode;
  }
}

TEST(LanesEachDeathTest, SpansOfDifferentLengthsStop) {
  const std::uint32_t two[2] = {0, 0};
  std::uint32_t one[1] = {0};
  ps2f::SinCos pair[1];
  EXPECT_DEATH(ps2f::sin_cos_each(two, pair), "sin_cos_each was given spans of different lengths");
  EXPECT_DEATH(libm::atan2f_each(two, two, one), "atan2f_each was given spans of different lengths");
  const ps2f::Vec4 vectors[2];
  ps2f::Vec4 out[1];
  ps2f::Mat4 matrices[1];
  EXPECT_DEATH(ps2f::rotations_each(vectors, matrices), "rotations_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::apply_each(matrices, vectors, out), "apply_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::moves_each(vectors, vectors, out, out), "moves_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::moves_each(out, out, vectors, out), "moves_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::x_moves_each(matrices, two, 0, {}, vectors, out), "x_moves_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::x_moves_each(matrices, one, 0, two, out, out), "x_moves_each was given spans of different lengths");
  const std::vector<const ps2f::Mat4*> turns(1, &matrices[0]);
  const std::vector<ps2f::Vec4*> points(1, &out[0]);
  EXPECT_DEATH(ps2f::x_moves_at(turns, two, 0, {}, points), "x_moves_at was given spans of different lengths");
  EXPECT_DEATH(ps2f::x_moves_at(turns, one, 0, two, points), "x_moves_at was given spans of different lengths");
  EXPECT_DEATH(ps2f::add_each(vectors, vectors, out), "add_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::sub_each(vectors, out, out), "sub_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::lengths_each(two, one, one), "lengths_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::projections_each(vectors, vectors[0], out), "projections_each was given spans of different lengths");
  EXPECT_DEATH(ps2f::placed_projections(matrices[0], vectors[0], vectors[0], vectors, out),
               "placed_projections was given spans of different lengths");
}

}  // namespace
}  // namespace tovel
