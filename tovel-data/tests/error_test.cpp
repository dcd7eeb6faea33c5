/*
 * Pins the text a DataError shows for its cases and checks that reads from a byte buffer stay
 * inside it. error_of turns a result into an optional error, so the refused reads can sit in one
 * table and be compared by their text.
 */
#include "tovel/data/error.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

namespace tovel {
namespace {

template <class T>
std::optional<DataError> error_of(const DataResult<T>& r) {
  if (r) return std::nullopt;
  return r.error();
}

TEST(DataError, ShowsItsCaseThroughItsText) {
  EXPECT_EQ(DataError::not_found("DATA/GCMN.PRG").display(), "not found: DATA/GCMN.PRG");
  EXPECT_EQ(DataError::format("empty root record").display(), "format: empty root record");
  // An I/O error shows the bare system message, without a case prefix.
  EXPECT_EQ(DataError::io("Permission denied").display(), "Permission denied");
  EXPECT_EQ(fmt::format("{}", DataError::format("x")), "format: x");
  const DataError io = DataError::io_errno(ENOENT);
  EXPECT_TRUE(io.is_io());
  EXPECT_EQ(io.display(), std::strerror(ENOENT));
}

TEST(BoundedReads, ReadInsideAndRefusePastTheEnd) {
  const std::array<std::uint8_t, 8> buf = {1, 2, 3, 4, 5, 6, 7, 8};
  ByteView b(buf);
  // Bytes are little-endian: 5, 6, 7, 8 at offset 4 give 0x08070605. Each of these three reads
  // ends exactly on the last byte.
  EXPECT_EQ(read_u32_at(b, 4).value(), 0x08070605u);
  EXPECT_EQ(read_u16_at(b, 6).value(), 0x0807u);
  EXPECT_EQ(read_u8_at(b, 7).value(), 8u);

  // The last case is about wrapping: the largest offset plus 2 is 1, which a check on the sum
  // would accept.
  struct Case {
    const char* name;
    std::optional<DataError> error;
    const char* text;
  } cases[] = {
      {"u32 at 5", error_of(read_u32_at(b, 5)), "format: read of 4 bytes at 0x5 runs past the end (0x8)"},
      {"u8 at length", error_of(read_u8_at(b, 8)), "format: read of 1 bytes at 0x8 runs past the end (0x8)"},
      {"u16 at max", error_of(read_u16_at(b, std::numeric_limits<std::size_t>::max())),
       "format: read of 2 bytes at 0xffffffffffffffff runs past the end (0x8)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.error.has_value());
    EXPECT_EQ(c.error->display(), c.text);
  }
}

TEST(BoundedReads, SliceAtTheEndIsEmptyAndPastItFails) {
  std::array<std::uint8_t, 16> buf{};
  EXPECT_TRUE(slice_at(buf, 16, 0).value().empty());
  EXPECT_FALSE(slice_at(buf, 17, 0).has_value());
  // 8 plus the largest size wraps to 7, below the length of 16, yet it must fail.
  EXPECT_FALSE(slice_at(buf, 8, std::numeric_limits<std::size_t>::max()).has_value());
  EXPECT_EQ(slice_at(buf, 4, 4).value().data(), buf.data() + 4);
}

}  // namespace
}  // namespace tovel
