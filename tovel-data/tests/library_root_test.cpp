// The square root of code that takes many a frame (effects, collision): the host's root
// where it is the library's, the library's and the unit's own everywhere else, bit for
// bit sqrtf_sel either way.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>
#include <random>

#include "tovel/data/libm.h"
#include "tovel/data/quotients_each.h"

namespace tovel::libm {
namespace {

TEST(LibraryRoot, SpecialPatternsGiveTheVolumesRoot) {
  const std::uint32_t patterns[] = {0,          0x80000000, 0x00000005, 0x80000005, 0xBF800000, 0x80800000,
                                    0x7F800000, 0x7FFFFFFF, 0x7F800001, 0x00800000, 0x00800001, 0x7F7FFFFF,
                                    0x3F800000, 0x40000000, 0x40400000, 0x3F7FFFFF, 0x4B7FFFFF, 0xFFFFFFFF};
  for (const std::uint8_t sel : {0, 1, 2, 5}) {
    const auto root = [s = std::uint8_t(sel)](std::uint32_t x) { return libm::root(s, x); };
    for (const std::uint32_t x : patterns)
      EXPECT_EQ(root(x), libm::sqrtf_sel(sel, x)) << std::hex << x << " volume " << int{sel};
  }
}

TEST(LibraryRoot, NumbersOfEveryExponentGiveTheLibrarysRoot) {
  std::mt19937 rng(65537);
  for (const std::uint8_t sel : {0, 1, 3}) {
    const auto root = [s = std::uint8_t(sel)](std::uint32_t x) { return libm::root(s, x); };
    for (std::uint32_t e = 1; e <= 255; ++e)
      for (std::uint32_t k = 0; k < 512; ++k) {
        const std::uint32_t x = (e << 23) | (k << 14) | (rng() & 0x3FFFu);
        ASSERT_EQ(root(x), libm::sqrtf_sel(sel, x)) << std::hex << x << " volume " << int{sel};
      }
  }
  // The root's fraction depends only on the fraction and the exponent's parity: two whole
  // exponents, every seventh pattern.
  const auto root = [s = std::uint8_t(0)](std::uint32_t x) { return libm::root(s, x); };
  for (std::uint32_t x = 0x3F800000; x < 0x40800000; x += 7) ASSERT_EQ(root(x), libm::ieee754_sqrtf(x)) << std::hex << x;
}

TEST(LibraryRoot, AnotherHostRoundingDirectionTakesTheLibrarysOwnRoot) {
  const unsigned saved = _mm_getcsr();
  std::mt19937 rng(99);
  for (const unsigned direction : {_MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
    _mm_setcsr((saved & ~_MM_ROUND_MASK) | direction);
    const auto root = [s = std::uint8_t(0)](std::uint32_t x) { return libm::root(s, x); };
    int wrong = 0;
    for (int i = 0; i < 20000; ++i) {
      const std::uint32_t x = ((1 + rng() % 254) << 23) | (rng() & 0x7FFFFFu);
      if (root(x) != libm::ieee754_sqrtf(x)) ++wrong;
    }
    _mm_setcsr(saved);
    EXPECT_EQ(wrong, 0) << direction;
  }
}

}  // namespace
}  // namespace tovel::libm
