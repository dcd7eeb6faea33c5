#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tovel/mpeg/csc.h"
#include "tovel/mpeg/idct.h"

namespace tovel::mpeg {
namespace {

TEST(Idct, WorkedBlocksComeOutAsComputedByHand) {
  // Only DC 8: the rows give 64 in row 0, every column (16383 x 64 + 524256) >> 20 = 1.
  Block dc{};
  dc[0] = 8;
  std::vector<std::uint8_t> plane(8 * 8, 99);
  idct_put(dc, plane, 0, 8);
  EXPECT_EQ(plane, std::vector<std::uint8_t>(64, 1));

  struct Case {
    const char* name;
    std::int16_t x0, x4;
    std::array<std::int16_t, 8> row;
  } cases[] = {
      {"full formula", 2047, 1, {16383, 16367, 16367, 16383, 16383, 16367, 16367, 16383}},
      {"DC shortcut", 2047, 0, {16376, 16376, 16376, 16376, 16376, 16376, 16376, 16376}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Block b{};
    b[0] = c.x0;
    b[4] = c.x4;
    idct_rows(b);
    EXPECT_TRUE(std::equal(c.row.begin(), c.row.end(), b.begin()));
  }
}

TEST(Idct, AddClampsTheSumToAByte) {
  // DC 80 gives +10 everywhere ((16383 x 640 + 524256) >> 20 = 10), -80 gives -10.
  struct Case {
    std::int16_t dc;
    std::uint8_t prediction, out;
  } cases[] = {{80, 250, 255}, {-80, 3, 0}, {80, 100, 110}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dc);
    Block b{};
    b[0] = c.dc;
    std::vector<std::uint8_t> plane(16 * 9, c.prediction);
    idct_add(b, plane, 16 + 4, 16);
    EXPECT_EQ(plane[16 + 4], c.out);
    EXPECT_EQ(plane[16 * 8 + 11], c.out);
    EXPECT_EQ(plane[16 + 3], c.prediction);
  }
}

TEST(Idct, OverflowingBlocksWrapWithoutUndefinedBehaviour) {
  // Coefficients at the edge of their range overflow the 32-bit sums; the result only has
  // to be the same wrapped value on every run, which the sanitizer build checks is defined.
  Block b;
  b.fill(2047);
  for (std::size_t i = 1; i < 64; i += 2) b[i] = -2048;
  std::vector<std::uint8_t> plane(64);
  idct_put(b, plane, 0, 8);
  Block again;
  again.fill(2047);
  for (std::size_t i = 1; i < 64; i += 2) again[i] = -2048;
  std::vector<std::uint8_t> second(64);
  idct_put(again, second, 0, 8);
  EXPECT_EQ(plane, second);
}

TEST(Idct, FastPathGivesThePlainLoopsBits) {
  // Blocks of every density, from a lone coefficient to a full one at the edges of the
  // range (where the sums wrap), some rows with only their first coefficient.
  struct Case {
    const char* name;
    int filled;  // coefficients set of 64
    int low, high;
  } cases[] = {
      {"sparse, small", 3, -40, 40},
      {"half, coded range", 32, -2048, 2047},
      {"full, coded range", 64, -2048, 2047},
      {"full, any 16-bit value", 64, -32768, 32767},
  };
  std::mt19937 random(207);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 0; n < 500; ++n) {
      Block block{};
      std::uniform_int_distribution<int> at(0, 63), value(c.low, c.high);
      for (int k = 0; k < c.filled; ++k) block[std::size_t(at(random))] = static_cast<std::int16_t>(value(random));
      if (n % 3 == 0)
        for (std::size_t r = 0; r < 8; r += 2) std::fill_n(block.begin() + std::ptrdiff_t(8 * r + 1), 7, 0);
      std::vector<std::uint8_t> prediction(24 * 10);
      for (auto& p : prediction) p = static_cast<std::uint8_t>(random());
      for (const bool add : {false, true}) {
        Block fast = block, plain = block;
        auto fast_plane = prediction, plain_plane = prediction;
        if (add) {
          idct_add(fast, fast_plane, 24 + 3, 24);
          idct_add_plain(plain, plain_plane, 24 + 3, 24);
        } else {
          idct_put(fast, fast_plane, 24 + 3, 24);
          idct_put_plain(plain, plain_plane, 24 + 3, 24);
        }
        ASSERT_EQ(fast_plane, plain_plane) << "block " << n << (add ? " added" : " put");
      }
    }
  }
}

DecodedPicture flat(std::uint64_t w, std::uint64_t h, std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
  DecodedPicture p;
  p.width = w;
  p.height = h;
  p.y.assign(w * h, y);
  p.cb.assign((w - w / 2) * (h - h / 2), cb);
  p.cr.assign((w - w / 2) * (h - h / 2), cr);
  return p;
}

TEST(Csc, ConvertsTheWorkedColours) {
  struct Case {
    std::uint8_t y, cb, cr;
    std::array<std::uint8_t, 4> rgba;
  } cases[] = {
      {16, 128, 128, {0, 0, 0, 0x80}},   {235, 128, 128, {255, 255, 255, 0x80}},
      {0, 128, 128, {0, 0, 0, 0x80}},    {81, 90, 240, {254, 0, 0, 0x80}},
      {128, 128, 128, {130, 130, 130, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.y));
    const auto rgba = yuv420_to_rgba(flat(2, 2, c.y, c.cb, c.cr));
    ASSERT_EQ(rgba.size(), 16u);
    EXPECT_EQ((std::vector<std::uint8_t>(rgba.begin() + 12, rgba.end())), (std::vector<std::uint8_t>(c.rgba.begin(), c.rgba.end())));
  }
}

TEST(Csc, AnOddWidthTakesTheLastChromaSampleForItsLastPixel) {
  // Width 5: chroma rows of 3; pixel 4 uses sample 2. Only that sample is red.
  DecodedPicture p = flat(5, 3, 81, 128, 128);
  for (std::size_t row = 0; row < 2; ++row) {
    p.cb[row * 3 + 2] = 90;
    p.cr[row * 3 + 2] = 240;
  }
  const auto rgba = yuv420_to_rgba(p);
  ASSERT_EQ(rgba.size(), 5u * 3 * 4);
  for (std::size_t y = 0; y < 3; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(rgba[(y * 5 + 4) * 4], 254);
    EXPECT_EQ(rgba[(y * 5 + 3) * 4], rgba[(y * 5 + 0) * 4]);
    EXPECT_EQ(rgba[(y * 5 + 4) * 4 + 3], kOpaqueAlpha);
  }
}

}  // namespace
}  // namespace tovel::mpeg
