// Vector-unit geometry on console floats: the worked sine and cosine values, the fixed
// accumulate order, and the matrix helpers' composition rules.
#include "tovel/data/ps2f_vec.h"

#include <gtest/gtest.h>

#include "tovel/data/ps2f.h"

namespace tovel::ps2f {
namespace {

constexpr std::uint32_t kOne = 0x3F800000;

TEST(Ps2fVec, SinCosWorkedValues) {
  struct Case {
    std::uint32_t x, sin, cos;
  } kCases[] = {
      {0x00000000, 0x00000000, 0x3F800000}, {0x3F800000, 0x3F576AA5, 0x3F0A513F},
      {0xBF800000, 0xBF576AA5, 0x3F0A513F}, {0x3FC90FDB, 0x3F800000, 0x00000000},
      {0x40490FDB, 0x00000000, 0xBF800000}, {0x3F000000, 0x3EF57748, 0x3F60A93F},
      {0x40000000, 0x3F68C7B7, 0xBED51130}, {0x40490FD0, 0x39B504F3, 0xBF7FFFFF},
      {0x40490FDA, 0x00000000, 0xBF800000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.x);
    const SinCos sc = sin_cos(c.x);
    EXPECT_EQ(sc.sin, c.sin);
    EXPECT_EQ(sc.cos, c.cos);
  }
  // Beyond pi the formulas keep going: the sine keeps x's sign, the cosine grows.
  EXPECT_EQ(sin_cos(0x40600000).sin, 0x3EB398D4u);  // 3.5
  EXPECT_EQ(sin_cos(0x41200000).cos, 0xC35F47A0u);  // 10.0
  EXPECT_EQ(sin_cos(0xC0600000).sin, 0xBEB398D4u);
  // A zero-exponent negative angle has a +0 sine.
  EXPECT_EQ(sin_cos(0x80000001), (SinCos{0x00000000, 0x3F800000}));
}

TEST(Ps2fVec, VectorOperations) {
  const Vec4 a{0x40400000, 0x40800000, 0x00000000, 0x3F800000};  // (3, 4, 0, 1)
  const Vec4 b{0x3F800000, 0x40000000, 0x40400000, 0x40000000};  // (1, 2, 3, 2)
  EXPECT_EQ(Vec4::dot3(a, b), 0x41300000u);                      // 3 + 8 + 0 = 11
  EXPECT_EQ(Vec4::add(a, b), (Vec4{0x40800000, 0x40C00000, 0x40400000, 0x40400000}));
  EXPECT_EQ(Vec4::sub(a, b), (Vec4{0x40000000, 0x40000000, 0xC0400000, 0xBF800000}));
  EXPECT_EQ(Vec4::mul(a, b), (Vec4{0x40400000, 0x41000000, 0x00000000, 0x40000000}));
  EXPECT_EQ(Vec4::scale(a, 0x40000000), (Vec4{0x40C00000, 0x41000000, 0x00000000, 0x40000000}));
  EXPECT_EQ(Vec4::scale_xyz(a, 0x40000000), (Vec4{0x40C00000, 0x41000000, 0x00000000, kOne}));
  // (4*3 - 0*2, 0*1 - 3*3, 3*2 - 4*1, +0)
  EXPECT_EQ(Vec4::cross(a, b), (Vec4{0x41400000, 0xC1100000, 0x40000000, 0}));
  // The sum is taken (x + y) + z: 1 + 2^-24 truncates away, then -1 cancels to +0, while
  // x + (y + z) would keep the small term.
  const Vec4 ones{kOne, kOne, kOne, 0};
  EXPECT_EQ(Vec4::dot3(Vec4{kOne, 0x33800000, 0xBF800000, 0}, ones), 0u);
}

TEST(Ps2fVec, Normalize) {
  EXPECT_EQ(Vec4::normalize3(Vec4{0x40400000, 0x40800000, 0, 0}),
            (Vec4{0x3F199999, 0x3F4CCCCC, 0x00000000, 0x00000000}));
  EXPECT_EQ(Vec4::normalize3(Vec4{0x80000000, 0x00000000, 0x80000000, kOne}),
            (Vec4{0x80000000, 0x00000000, 0x80000000, 0x00000000}));
  const std::uint32_t tiny = 0x1E3CE508;  // 1e-20: its square underflows
  EXPECT_EQ(Vec4::normalize3(Vec4{tiny, tiny, tiny, 0}),
            (Vec4{0x5EBCE507, 0x5EBCE507, 0x5EBCE507, 0}));
}

Mat4 sample_matrix() {
  return Mat4::from_srt_xyz(Vec4{0x41200000, 0xC0A00000, 0x3F000000, 0},
                            Vec4{0x3F000000, 0xBF800000, 0x3E800000, 0},
                            Vec4{0x40000000, 0x3FC00000, 0x3F800000, kOne});
}

TEST(Ps2fVec, ApplyAndMultiplyKeepTheAccumulateOrder) {
  const Vec4 v{0x40400000, 0xBF800000, 0x80000001, 0x3F800000};
  // Identity: lanes come back, a denormal lane as a zero of mul's and add's sign.
  EXPECT_EQ(Mat4::apply(Mat4::identity(), v), (Vec4{0x40400000, 0xBF800000, 0x00000000, kOne}));
  // Small integers keep every step exact, so the composition rule shows on its own:
  // mul(A, B) maps through B first, then A.
  Mat4 a = Mat4::from_translation(Vec4{0x40400000, 0xC0000000, kOne, 0});
  a[0].y = 0x40000000;
  a[2].x = 0xBF800000;
  const Mat4 b = Mat4::rotate_z(Mat4::from_translation(Vec4{kOne, 0, 0x40A00000, 0}), 0x3FC90FDB);
  const Vec4 p{0x40400000, 0xC0800000, 0x41100000, kOne};
  EXPECT_EQ(Mat4::apply(Mat4::mul(a, b), p), Mat4::apply(a, Mat4::apply(b, p)));
  EXPECT_NE(Mat4::apply(Mat4::mul(b, a), p), Mat4::apply(a, Mat4::apply(b, p)));
  EXPECT_NE(Mat4::mul(a, b), Mat4::mul(b, a));
  // Each lane is ((m0 x + m1 y) + m2 z) + m3 w: here 1 + 2^-24 - 1 gives +0, whereas a
  // sum that took the w term earlier would not.
  Mat4 m;
  m[0].x = kOne;
  m[1].x = 0x33800000;
  m[2].x = 0xBF800000;
  m[3].x = 0x33800000;
  EXPECT_EQ(Mat4::apply(m, Vec4{kOne, kOne, kOne, kOne}).x, 0x33800000u);
}

TEST(Ps2fVec, RotationsByZeroAndQuarterTurn) {
  const Mat4 a = sample_matrix();  // no zero-exponent lanes in rows 0 to 2
  EXPECT_EQ(Mat4::rotate_x(a, 0)[0], a[0]);
  EXPECT_EQ(Mat4::rotate_y(a, 0)[1], a[1]);
  EXPECT_EQ(Mat4::rotate_z(a, 0)[2], a[2]);
  Mat4 full = a;
  full[3] = Vec4{0x3F800000, 0x40000000, 0x40400000, kOne};
  for (auto* rot : {&Mat4::rotate_x, &Mat4::rotate_y, &Mat4::rotate_z}) {
    EXPECT_EQ(rot(full, 0), full);
  }
  Mat4 row;
  row[0] = Vec4{0, kOne, 0, 0};
  EXPECT_EQ(Mat4::rotate_x(row, 0x3FC90FDB)[0], (Vec4{0, 0, kOne, 0}));
  // About z by a quarter turn x goes to y, about y z goes to x.
  Mat4 axes;
  axes[0] = Vec4{kOne, 0, 0, 0};
  axes[1] = Vec4{0, 0, kOne, 0};
  EXPECT_EQ(Mat4::rotate_z(axes, 0x3FC90FDB)[0], (Vec4{0, kOne, 0, 0}));
  EXPECT_EQ(Mat4::rotate_y(axes, 0x3FC90FDB)[1], (Vec4{kOne, 0, 0, 0}));
}

TEST(Ps2fVec, CompoundConstructorsFollowTheirRotationOrder) {
  const Vec4 t{0x41200000, 0xC0A00000, 0x3F000000, 0x12345678};
  const Vec4 r{0x3F000000, 0xBF800000, 0x3E800000, 0x40000000};
  const Vec4 s{0x40000000, 0x3FC00000, 0x3F800000, 0x40400000};
  Mat4 diag;
  diag[0].x = s.x;
  diag[1].y = s.y;
  diag[2].z = s.z;
  diag[3].w = kOne;
  EXPECT_EQ(Mat4::from_srt_xyz(t, r, s),
            Mat4::translate(Mat4::rotate_z(Mat4::rotate_y(Mat4::rotate_x(diag, r.x), r.y), r.z), t));
  EXPECT_EQ(Mat4::from_srt_zyx(t, r, s), Mat4::translate(Mat4::rotate_zyx(diag, r), t));
  EXPECT_EQ(Mat4::rotate_zyx(diag, r),
            Mat4::rotate_x(Mat4::rotate_y(Mat4::rotate_z(diag, r.z), r.y), r.x));
  EXPECT_EQ(Mat4::from_rotation_translation(t, r),
            Mat4::translate(Mat4::rotate_zyx(Mat4::identity(), r), t));
  EXPECT_EQ(Mat4::from_rt_xyz(t, r), Mat4::from_srt_xyz(t, r, Vec4{kOne, kOne, kOne, kOne}));
  EXPECT_NE(Mat4::from_srt_xyz(t, r, s), Mat4::from_srt_zyx(t, r, s));
  // Translation rows: flushed lanes and w = 1.0, the translation's own w ignored.
  const Mat4 ft = Mat4::from_translation(Vec4{0x40000000, 0x80000001, 0xC0000000, 0x40400000});
  EXPECT_EQ(ft[3], (Vec4{0x40000000, 0, 0xC0000000, kOne}));
  EXPECT_EQ(ft[0], (Vec4{kOne, 0, 0, 0}));
  const Mat4 tr = Mat4::translate(ft, Vec4{kOne, kOne, kOne, kOne});
  EXPECT_EQ(tr[3], (Vec4{0x40400000, kOne, 0xBF800000, kOne}));
}

TEST(Ps2fVec, InverseRigid) {
  const Mat4 m = Mat4::from_translation(Vec4{0x40000000, 0xC0400000, 0, 0});
  Mat4 want = Mat4::from_translation(Vec4{0xC0000000, 0x40400000, 0, 0});
  EXPECT_EQ(Mat4::inverse_rigid(m), want);
  Mat4 kept_w = m;
  kept_w[3].w = 0x40000000;
  want[3].w = 0x40000000;
  EXPECT_EQ(Mat4::inverse_rigid(kept_w), want);
  // A rotation: the 3x3 part comes back transposed, w lanes of rows 0 to 2 cleared.
  Mat4 rot = Mat4::from_rotation_translation(Vec4{kOne, 0x40000000, 0x40400000, 0},
                                             Vec4{0x3F000000, 0x3F800000, 0x3E800000, 0});
  Mat4 stray_w = rot;
  stray_w[0].w = 0x3F800000;
  const Mat4 transposed = Mat4::inverse_rigid(stray_w);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(transposed[i][j], rot[j][i]);
    EXPECT_EQ(transposed[i].w, 0u);
  }
  const Mat4 inv = Mat4::inverse_rigid(rot);
  const Vec4 back = Mat4::apply(inv, Mat4::apply(rot, Vec4{0x40A00000, 0xC0000000, kOne, kOne}));
  // Round trip in hundredths: the truncation error stays below one hundredth.
  const int want_hundredths[3] = {500, -200, 100};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(to_i32(mul(back[i], 0x42C80000)), want_hundredths[i], 1) << i;
  }
}

TEST(Ps2fVec, DestinationMayBeTheInput) {
  const Mat4 a = sample_matrix();
  const Mat4 b = Mat4::rotate_zyx(Mat4::identity(), Vec4{0x3F000000, 0x3F800000, 0x3E800000, 0});
  Mat4 m = a;
  m = Mat4::mul(m, b);
  EXPECT_EQ(m, Mat4::mul(a, b));
  m = a;
  m = Mat4::mul(b, m);
  EXPECT_EQ(m, Mat4::mul(b, a));
  m = a;
  m = Mat4::rotate_zyx(m, Vec4{kOne, kOne, kOne, 0});
  EXPECT_EQ(m, Mat4::rotate_zyx(a, Vec4{kOne, kOne, kOne, 0}));
  m = a;
  m = Mat4::inverse_rigid(m);
  EXPECT_EQ(m, Mat4::inverse_rigid(a));
  EXPECT_EQ(Mat4::copy(a), a);
  EXPECT_EQ(Mat4::copy_rows(a), a);
}

}  // namespace
}  // namespace tovel::ps2f
