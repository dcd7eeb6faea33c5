// The four-lane matrix product and the rotations' short rows against the full scalar
// compositions they replace, bit for bit: special values, zeros of both signs, zero
// exponents with fraction bits, exponent 255, absorbed operands, cancellations, clamps,
// and every host rounding mode.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "host_modes.h"
#include "ps2f_lanes.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"
#include "tovel/data/shadow.h"

namespace tovel::ps2f {
namespace {

constexpr std::uint32_t kSignBit = 0x80000000u;

// Mat4::apply as the scalar operations define it.
Vec4 apply_ref(const Mat4& m, const Vec4& v) {
  auto lane = [&](int j) {
    return add(add(add(mul(m[0][j], v.x), mul(m[1][j], v.y)), mul(m[2][j], v.z)), mul(m[3][j], v.w));
  };
  return {lane(0), lane(1), lane(2), lane(3)};
}

// mul(first, second) as rows of apply_ref.
Mat4 mul_ref(const Mat4& first, const Mat4& second) {
  Mat4 out;
  for (int i = 0; i < 4; ++i) out[i] = apply_ref(first, second[i]);
  return out;
}

// The rotation matrices themselves, as the console's library builds them.
enum class Axis { X, Y, Z };
Mat4 rotation_ref(Axis axis, std::uint32_t angle) {
  const SinCos sc = sin_cos(angle);
  auto flush = [](std::uint32_t x) { return ((x >> 23) & 0xFF) ? x : 0u; };
  const std::uint32_t c = flush(sc.cos), s = flush(sc.sin), ns = ((sc.sin >> 23) & 0xFF) ? sc.sin ^ kSignBit : 0u;
  switch (axis) {
    case Axis::X: return Mat4{{Vec4{kOne, 0, 0, 0}, Vec4{0, c, s, 0}, Vec4{0, ns, c, 0}, Vec4{0, 0, 0, kOne}}};
    case Axis::Y: return Mat4{{Vec4{c, 0, ns, 0}, Vec4{0, kOne, 0, 0}, Vec4{s, 0, c, 0}, Vec4{0, 0, 0, kOne}}};
    default: return Mat4{{Vec4{c, s, 0, 0}, Vec4{ns, c, 0, 0}, Vec4{0, 0, kOne, 0}, Vec4{0, 0, 0, kOne}}};
  }
}

// Lane values drawn the way matrices and points hold them, with the console's special
// patterns mixed in: mostly moderate values, some exact zeros and ones, and now and then a
// dirty zero, a tiny or huge value, exponent 255, an extreme or a wider spread.
std::uint32_t lane_value(std::mt19937& rng) {
  const std::uint32_t sign = rng() & kSignBit, fraction = rng() & 0x7FFFFFu;
  switch (rng() % 64) {
    case 0: case 1: case 2: case 3: return sign;  // a clean zero
    case 4: case 5: case 6: case 7: return sign | kOne;  // 1.0 or -1.0
    case 8: return sign | fraction | (rng() % 2);  // a zero exponent, maybe dirty
    case 9: return sign | ((1 + rng() % 30) << 23) | fraction;  // tiny: exponents 1 to 30
    case 10: return sign | ((235 + rng() % 21) << 23) | fraction;  // huge: exponents 235 to 255
    case 11: return sign | 0x7FFFFFFFu;
    case 12: return sign | ((100 + rng() % 56) << 23) | fraction;  // exponents 100 to 155
    default: return sign | ((117 + rng() % 21) << 23) | fraction;  // exponents 117 to 137
  }
}

// Ordinary values only: exponents 117 to 137 (from about a thousandth to a thousand) and
// clean zeros.
std::uint32_t ordinary_value(std::mt19937& rng) {
  const std::uint32_t sign = rng() & kSignBit;
  if (rng() % 8 == 0) return sign;
  return sign | ((117 + rng() % 21) << 23) | (rng() & 0x7FFFFFu);
}

template <typename Draw>
Mat4 matrix(std::mt19937& rng, Draw draw) {
  Mat4 m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = draw(rng);
  return m;
}

template <typename Draw>
Vec4 vector(std::mt19937& rng, Draw draw) {
  return Vec4{draw(rng), draw(rng), draw(rng), draw(rng)};
}

TEST(Ps2fLanes, ApplyMatchesTheScalarProductOnEveryKindOfLane) {
  std::mt19937 rng(4242);
  int taken = 0;
  const int kCases = 200000;
  for (int i = 0; i < kCases; ++i) {
    const Mat4 m = matrix(rng, lane_value);
    const Vec4 v = vector(rng, lane_value);
    const Vec4 want = apply_ref(m, v);
    Vec4 got;
    if (lanes::apply(m, v, got)) {
      ++taken;
      ASSERT_EQ(got, want) << i;
    }
    ASSERT_EQ(Mat4::apply(m, v), want) << i;
  }
  // About a quarter of these products hold no special value; the rest mostly go lane by
  // lane, and both ways are checked.
  EXPECT_GT(taken, kCases / 10);
}

// The whole matrix product: the four rows together when every one is exact, otherwise row
// by row, and the same bits as four scalar applies either way. Mixing special rows into
// ordinary matrices makes one bad row send the other three back to the row-by-row path.
TEST(Ps2fLanes, MatrixProductsMatchTheScalarRows) {
  std::mt19937 rng(515);
  int taken = 0;
  const int kCases = 100000;
  for (int i = 0; i < kCases; ++i) {
    Mat4 first = matrix(rng, ordinary_value), second = matrix(rng, ordinary_value);
    if (i % 3 == 1) second[int(rng() % 4)] = vector(rng, lane_value);
    if (i % 3 == 2) first = matrix(rng, lane_value);
    const Mat4 want = mul_ref(first, second);
    Mat4 got;
    if (lanes::product(first, second, got)) {
      ++taken;
      ASSERT_EQ(got, want) << i;
    }
    ASSERT_EQ(Mat4::mul(first, second), want) << i;
  }
  EXPECT_GT(taken, kCases / 4);
  // A model's rotation under its scale is the product the animation readers form per key.
  const Mat4 rot = rotation_ref(Axis::Y, 0x3F000000);
  const Mat4 scale{{Vec4{0x40000000, 0, 0, 0}, Vec4{0, 0x3F000000, 0, 0}, Vec4{0, 0, kSignBit | kOne, 0},
                    Vec4{0, 0, 0, kOne}}};
  EXPECT_EQ(Mat4::mul(rot, scale), mul_ref(rot, scale));
}

TEST(Ps2fLanes, OrdinaryProductsTakeTheFourLanes) {
  std::mt19937 rng(77);
  int taken = 0;
  const int kCases = 200000;
  for (int i = 0; i < kCases; ++i) {
    const Mat4 m = matrix(rng, ordinary_value);
    const Vec4 v = vector(rng, ordinary_value);
    Vec4 got;
    if (lanes::apply(m, v, got)) {
      ++taken;
      ASSERT_EQ(got, apply_ref(m, v)) << i;
    }
  }
  // Only a sum whose operands lie 29 or more binades apart goes lane by lane, and those
  // are rare among ordinary values.
  EXPECT_GT(taken, kCases * 9 / 10);
}

// Lanes chosen for one rule each: the products are the row's entries times 1.0 and so the
// entries themselves, summed in order. The four lanes take exact sums of inputs of
// exponents 77 to 189 and zeros; everything else goes lane by lane.
TEST(Ps2fLanes, EachSumRuleInTheLanes) {
  struct Case {
    const char* name;
    std::uint32_t p[4];
    bool lanes;  // whether the four lanes take it
  } kCases[] = {
      {"plain sum", {0x3F800000, 0x40000000, 0x40400000, 0x40800000}, true},
      {"exact cancellation is +0", {0x3F800000, 0xBF800000, 0, 0}, true},
      {"two negative zeros stay negative", {kSignBit, kSignBit, kSignBit, kSignBit}, true},
      {"a positive zero among negative ones gives +0", {kSignBit, 0, kSignBit, kSignBit}, true},
      {"a zero term leaves a value alone", {0xBF800000, kSignBit, 0, kSignBit}, true},
      {"29 binades apart, still exact", {0x3F800000, 0xB1000000, 0, 0}, true},
      {"cancellation to a small difference", {0x3F800001, 0xBF800000, 0x34000000, 0}, true},
      {"the range's ends", {0x26800000, 0xA6800000, 0x5EFFFFFF, 0xDEFFFFFF}, true},
      {"a sum the double cannot hold exactly", {0x3F800000, 0xB0000001, 0, 0}, false},
      {"an absorbed operand of the other sign", {0x5E800000, 0xA6800001, 0, 0}, false},
      {"an absorbed operand of the same sign", {0x5E800000, 0x26800001, 0, 0}, false},
      {"a dirty zero", {0x3F800000, 0x00000001, 0, 0}, false},
      {"below the range", {0x267FFFFF, 0x3F800000, 0, 0}, false},
      {"above the range", {0x5F000000, 0x3F800000, 0, 0}, false},
      {"a sum past the largest magnitude clamps", {0x7F7FFFFF, 0x7F7FFFFF, 0x7F7FFFFF, 0x7F7FFFFF}, false},
      {"exponent 255", {0x7F800000, 0x3F800000, 0, 0}, false},
      {"an operand below exponent 24", {0x0B800000, 0x0B800001, 0, 0}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Mat4 m;
    for (int k = 0; k < 4; ++k) m[k].x = m[k].y = m[k].z = m[k].w = c.p[k];
    const Vec4 v{kOne, kOne, kOne, kOne};
    Vec4 got;
    const bool took = lanes::apply(m, v, got);
    EXPECT_EQ(took, c.lanes);
    if (took) {
      EXPECT_EQ(got, apply_ref(m, v));
    }
    EXPECT_EQ(Mat4::apply(m, v), apply_ref(m, v));
  }
}

// The lanes use host double sums; like add, they must not depend on the host's rounding
// direction or on flushing of denormals (away from round-to-nearest they step aside).
TEST(Ps2fLanes, TheLanesIgnoreTheHostRoundingMode) {
  std::mt19937 rng(9);
  std::vector<std::pair<Mat4, Vec4>> inputs;
  std::vector<Vec4> want;
  for (int i = 0; i < 20000; ++i) {
    inputs.emplace_back(matrix(rng, i % 2 ? lane_value : ordinary_value), vector(rng, lane_value));
    want.push_back(apply_ref(inputs.back().first, inputs.back().second));
  }
  test::in_every_host_mode([&](unsigned round, unsigned flush) {
    int wrong = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      Vec4 got;
      if (lanes::apply(inputs[i].first, inputs[i].second, got) && !(got == want[i])) ++wrong;
      Mat4 product;
      const Mat4 rows{{inputs[i].second, inputs[i].second, inputs[i].second, inputs[i].second}};
      if (lanes::product(inputs[i].first, rows, product) && !(product[3] == want[i])) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << std::hex << "rounding " << round << " flush " << flush;
  });
}

TEST(Ps2fLanes, RotationsMatchTheFullProductWithTheRotation) {
  struct Case {
    const char* name;
    Axis axis;
    Mat4 (*rotate)(const Mat4&, std::uint32_t);
  } kCases[] = {{"about x", Axis::X, &Mat4::rotate_x}, {"about y", Axis::Y, &Mat4::rotate_y}, {"about z", Axis::Z, &Mat4::rotate_z}};
  const std::uint32_t fixed_angles[] = {0, kSignBit, 0x00000001, 0x3FC90FDB, 0xBFC90FDB, 0x40490FDB, 0x40490FDA,
                                        0x3F000000, 0x33800000, 0x40600000, 0x7F800000};
  std::mt19937 rng(31337);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 30000; ++i) {
      const std::uint32_t angle = i < int(std::size(fixed_angles)) ? fixed_angles[i]
                                  : i % 3 == 0                      ? lane_value(rng)
                                                                    : (rng() & kSignBit) | ((110 + rng() % 18) << 23) | (rng() & 0x7FFFFFu);
      const Mat4 m = matrix(rng, i % 2 ? lane_value : ordinary_value);
      ASSERT_EQ(c.rotate(m, angle), mul_ref(rotation_ref(c.axis, angle), m)) << std::hex << angle << " " << std::dec << i;
    }
  }
}

// A turn from a sine and cosine worked out beforehand is the turn by the angle itself,
// over the same special angles and rows.
TEST(Ps2fLanes, RotationsBySinCosMatchTheRotationsByAngle) {
  struct Case {
    const char* name;
    Mat4 (*by_angle)(const Mat4&, std::uint32_t);
    Mat4 (*by_sin_cos)(const Mat4&, const SinCos&);
  } kCases[] = {{"about x", &Mat4::rotate_x, &Mat4::rotate_x_by},
                {"about y", &Mat4::rotate_y, &Mat4::rotate_y_by},
                {"about z", &Mat4::rotate_z, &Mat4::rotate_z_by}};
  const std::uint32_t fixed_angles[] = {0, kSignBit, 0x00000001, 0x80000001, 0x3FC90FDB, 0xBFC90FDB, 0x40490FDB,
                                        0xC0490FDB, 0x3F000000, 0x33800000, 0x40600000, 0x7F800000, 0xFF800000};
  std::mt19937 rng(2718);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 30000; ++i) {
      const std::uint32_t angle = i < int(std::size(fixed_angles)) ? fixed_angles[i]
                                  : i % 3 == 0                      ? lane_value(rng)
                                                                    : (rng() & kSignBit) | ((110 + rng() % 18) << 23) | (rng() & 0x7FFFFFu);
      const Mat4 m = matrix(rng, i % 2 ? lane_value : ordinary_value);
      ASSERT_EQ(c.by_sin_cos(m, sin_cos(angle)), c.by_angle(m, angle)) << std::hex << angle << " " << std::dec << i;
    }
  }
}

// The scaled, turned and placed matrix from sines and cosines worked out beforehand is the
// chain of turns it replaces: diag(s) turned about x, y and z, then translated. Scales,
// places and angles mix the special patterns with ordinary values, and the sines and
// cosines are drawn as patterns too, so that every zero rule of the chain is reached and
// the vector lanes both take the rows and step aside; in every host rounding mode.
TEST(Ps2fLanes, ScaledTurnedMatrixMatchesTheChainOfTurns) {
  auto chain = [](const Vec4& t, const std::array<SinCos, 3>& turns, const Vec4& s) {
    Mat4 d;
    d[0].x = s.x;
    d[1].y = s.y;
    d[2].z = s.z;
    d[3].w = kOne;
    return Mat4::translate(
        Mat4::rotate_z_by(Mat4::rotate_y_by(Mat4::rotate_x_by(d, turns[0]), turns[1]), turns[2]), t);
  };
  struct Input {
    Vec4 t, s, r;
    std::array<SinCos, 3> turns;
    bool by_angle;
    Mat4 want;
  };
  std::mt19937 rng(4242);
  auto vec = [&](auto draw) { return Vec4{draw(rng), draw(rng), draw(rng), draw(rng)}; };
  std::vector<Input> inputs;
  for (int i = 0; i < 200000; ++i) {
    const auto draw = [&](std::mt19937& r) { return i % 2 ? lane_value(r) : ordinary_value(r); };
    Input in{vec(draw), vec(draw), vec(draw), {}, i % 4 < 2, {}};
    in.turns = in.by_angle ? std::array<SinCos, 3>{sin_cos(in.r.x), sin_cos(in.r.y), sin_cos(in.r.z)}
                           : std::array<SinCos, 3>{SinCos{draw(rng), draw(rng)}, SinCos{draw(rng), draw(rng)},
                                                   SinCos{draw(rng), draw(rng)}};
    in.want = chain(in.t, in.turns, in.s);
    inputs.push_back(in);
  }
  test::in_every_host_mode([&](unsigned round, unsigned flush) {
    int wrong = 0;
    for (const Input& in : inputs) {
      if (!(Mat4::from_srt_xyz_by(in.t, in.turns, in.s) == in.want)) ++wrong;
      if (in.by_angle && !(Mat4::from_srt_xyz(in.t, in.r, in.s) == in.want)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << std::hex << "rounding " << round << " flush " << flush;
  });
}

// A quarter turn about z either way is the full turn by the angle, for every row made of
// the special lanes (each row turns on its own) and for drawn matrices.
TEST(Ps2fLanes, QuarterTurnsAboutZMatchTheTurnsByTheAngle) {
  const std::uint32_t special[] = {0,          kSignBit,   0x00000001, 0x80400001, kOne,       kOne | kSignBit,
                                   0x7FFFFFFF, 0xFFFFFFFF, 0x00800000, 0x3FC90FDB, 0xC2C80000, 0x7F800000};
  constexpr std::size_t n = std::size(special);
  struct Case {
    const char* name;
    bool back;
    std::uint32_t angle;
  } kCases[] = {{"a quarter turn", false, 0x3FC90FDB}, {"a quarter turn back", true, 0xBFC90FDB}};
  std::mt19937 rng(1618);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Mat4 turn = rotation_ref(Axis::Z, c.angle);
    for (std::size_t k = 0; k < n * n * n * n; ++k) {
      Mat4 m = matrix(rng, lane_value);
      m[int(k % 4)] = Vec4{special[k % n], special[k / n % n], special[k / n / n % n], special[k / n / n / n % n]};
      const Mat4 got = Mat4::rotate_z_quarter(m, c.back);
      ASSERT_EQ(got, Mat4::rotate_z(m, c.angle)) << k;
      ASSERT_EQ(got, mul_ref(turn, m)) << k;
    }
    for (int i = 0; i < 50000; ++i) {
      const Mat4 m = matrix(rng, i % 2 ? lane_value : ordinary_value);
      ASSERT_EQ(Mat4::rotate_z_quarter(m, c.back), Mat4::rotate_z(m, c.angle)) << i;
    }
  }
}

// The turned lanes of a rotation, for ordinary rows and angles: nearly all go through the
// vector lanes, and those give the rows' scalar terms.
TEST(Ps2fLanes, OrdinaryRotationsTakeTheFourLanes) {
  std::mt19937 rng(5150);
  auto plus_zero_of = [](std::uint32_t r, std::uint32_t a) { return ((r >> 23) & 0xFF) ? r : (r & a & kSignBit); };
  int taken = 0;
  const int kCases = 50000;
  for (int i = 0; i < kCases; ++i) {
    const Vec4 col_p = vector(rng, ordinary_value), col_q = vector(rng, ordinary_value);
    const Vec4 before = vector(rng, ordinary_value), after = vector(rng, ordinary_value);
    const std::uint32_t at_p = ordinary_value(rng), at_q = ordinary_value(rng);
    Vec4 got;
    if (!lanes::turned_lanes(col_p, col_q, before, after, at_p, at_q, got)) continue;
    ++taken;
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t first = plus_zero_of(mul(at_p, col_p[k]), before[k]);
      ASSERT_EQ(got[k], plus_zero_of(add(first, mul(at_q, col_q[k])), after[k])) << i << " " << k;
    }
  }
  EXPECT_GT(taken, kCases * 9 / 10);
}

// sin_cos as the vector unit's library defines it, every term through the scalar
// operations.
SinCos sin_cos_ref(std::uint32_t x) {
  constexpr std::uint32_t kHalfPi = 0x3FC90FDB;
  constexpr std::uint32_t c1 = 0xBE2AAAA4, c2 = 0x3C08873E, c3 = 0xB94FB21F, c4 = 0x362E9C14;
  const std::uint32_t t = sub(kHalfPi, abs(x));
  const std::uint32_t u = mul(t, t);
  const std::uint32_t p1 = mul(mul(c1, t), u);
  const std::uint32_t p2 = mul(mul(mul(c2, t), u), u);
  const std::uint32_t p3 = mul(mul(mul(mul(c3, t), u), u), u);
  const std::uint32_t p4 = mul(mul(mul(mul(mul(c4, t), u), u), u), u);
  const std::uint32_t cos = add(add(add(add(t, p1), p2), p3), p4);
  const std::uint32_t r = sqrt(sub(kOne, mul(cos, cos)));
  const bool negative = ((x >> 23) & 0xFF) != 0 && (x & kSignBit) != 0;
  const bool zero = ((r >> 23) & 0xFF) == 0;
  return {zero ? 0u : negative ? r ^ kSignBit : r, cos};
}

TEST(Ps2fLanes, SinCosMatchesItsScalarTerms) {
  std::mt19937 rng(8080);
  // Every angle from -4 to 4 in steps of a few units, where the terms take the lanes, then
  // random patterns of every kind, where most do not.
  for (std::uint32_t a = 0; a < 0x40800000u; a += 997) {
    for (std::uint32_t x : {a, a | kSignBit}) {
      ASSERT_EQ(sin_cos(x), sin_cos_ref(x)) << std::hex << x;
    }
  }
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t x = i % 2 ? lane_value(rng) : rng();
    ASSERT_EQ(sin_cos(x), sin_cos_ref(x)) << std::hex << x;
  }
}

TEST(Ps2fLanes, TurnMatchesItsScalarSteps) {
  std::mt19937 rng(1999);
  auto turn_ref = [](const Vec4& a, const Vec4& b, const Vec4& c) {
    return shadow::cross2({sub(b.x, a.x), sub(b.y, a.y)}, {sub(c.x, b.x), sub(c.y, b.y)});
  };
  int taken = 0;
  const int kCases = 200000;
  for (int i = 0; i < kCases; ++i) {
    auto draw = i % 2 ? lane_value : ordinary_value;
    const Vec4 a = vector(rng, draw), b = vector(rng, draw);
    // A third of the triangles have a repeated or mirrored corner, where steps cancel.
    Vec4 c = vector(rng, draw);
    if (i % 3 == 0) c = i % 6 == 0 ? a : Vec4{b.x ^ kSignBit, a.y, c.z, c.w};
    std::uint32_t got = 0;
    if (i % 2 == 0 && lanes::turn(a, b, c, got)) {
      ++taken;
      ASSERT_EQ(got, turn_ref(a, b, c)) << i;
    }
    ASSERT_EQ(shadow::turn(a, b, c), turn_ref(a, b, c)) << i;
  }
  EXPECT_GT(taken, kCases / 2 * 9 / 10);
}

}  // namespace
}  // namespace tovel::ps2f
