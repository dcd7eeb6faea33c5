/*
 * Checks the bytes that encode_png makes from RGBA rows, first by hand and then through other
 * decoders. The hand checks rely on a fixed layout of signature, IHDR, one IDAT and IEND, which
 * lets them find each chunk by offset. The last test reads a picture back through libpng and,
 * where it is installed, hands the file to pngcheck.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tovel/gs/png.h"

namespace tovel::gs {
namespace {

// Reads a big-endian number, the byte order of PNG; the caller must make sure that four bytes
// follow.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The zlib stream of the single IDAT chunk, inflated.
std::vector<std::uint8_t> idat_inflated(const std::vector<std::uint8_t>& png) {
  // Signature 8, then the IHDR chunk: 13 data bytes and 12 for its length, type and CRC. IDAT so
  // starts at 33 and its data at 41.
  const std::size_t at = 8 + 12 + 13;
  EXPECT_EQ(std::string(png.begin() + at + 4, png.begin() + at + 8), "IDAT");
  const std::uint32_t len = be32(png, at);
  // Room for 64 KiB; a larger picture would make uncompress fail.
  std::vector<std::uint8_t> out(1 << 16);
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, png.data() + at + 8, len), Z_OK);
  out.resize(size);
  return out;
}

TEST(EncodePng, OnePixelPicture) {
  const std::vector<std::uint8_t> px = {10, 20, 30, 40};
  auto png = encode_png(1, 1, px);
  const std::vector<std::uint8_t> sig = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_TRUE(std::equal(sig.begin(), sig.end(), png.begin()));
  // The leading 0 is the row's filter byte, meaning unfiltered.
  EXPECT_EQ(idat_inflated(png), (std::vector<std::uint8_t>{0, 10, 20, 30, 40}));
  const std::vector<std::uint8_t> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  EXPECT_TRUE(std::equal(iend.begin(), iend.end(), png.end() - 12));
}

TEST(EncodePng, HeaderBytesOf640By480) {
  std::vector<std::uint8_t> px(640 * 480 * 4, 0);
  auto png = encode_png(640, 480, px);
  const std::vector<std::uint8_t> want = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 2, 128, 0, 0, 1, 224, 8, 6, 0, 0, 0};
  EXPECT_TRUE(std::equal(want.begin(), want.end(), png.begin() + 8));
  // The CRC covers type and data, 4 + 13 bytes from offset 12, and leaves out the length.
  EXPECT_EQ(be32(png, 8 + 21), crc32(0, png.data() + 12, 17));
}

// A row is 12 bytes, so the 6 extra ones are half a row; ten rows of 1 + 12 bytes must remain.
TEST(EncodePng, TrailingHalfRowIsDropped) {
  std::vector<std::uint8_t> px(3 * 4 * 10 + 6, 7);
  auto raw = idat_inflated(encode_png(3, 10, px));
  EXPECT_EQ(raw.size(), 10u * (1 + 12));
}

TEST(EncodePng, LibpngAndPngcheckAcceptIt) {
  const std::uint32_t w = 5, h = 3;
  std::vector<std::uint8_t> px(w * h * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 7);
  auto png = encode_png(w, h, px);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  // Set after the header is read, which fills in this field, and before PNG_IMAGE_SIZE, which
  // depends on it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(image.width, w);
  EXPECT_EQ(image.height, h);
  EXPECT_EQ(back, px);

  if (std::system("command -v pngcheck > /dev/null 2>&1") != 0) {
    // With CI set a missing tool is a failure, so the check can't be skipped there unnoticed.
    if (std::getenv("CI")) FAIL() << "pngcheck is missing (scripts/install-deps installs it)";
    GTEST_SKIP() << "pngcheck is not installed";
  }
  std::filesystem::create_directories(TOVEL_TEST_TMP);
  const auto path = std::filesystem::path(TOVEL_TEST_TMP) / "encode_png_check.png";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  EXPECT_EQ(std::system(("pngcheck -q '" + path.string() + "' > /dev/null").c_str()), 0);
}

}  // namespace
}  // namespace tovel::gs
