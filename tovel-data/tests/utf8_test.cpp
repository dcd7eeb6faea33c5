// Code points read from and written to UTF-8, one at a time.
#include "tovel/data/utf8.h"

#include <gtest/gtest.h>

namespace tovel {
namespace {

TEST(Utf8, DecodesOneCodePointAtATime) {
  struct Case {
    const char* name;
    std::string bytes;
    char32_t code_point;
    // The number of bytes the decoder consumed. For malformed input the table expects 1, whatever
    // was left to read, so a caller can step on by one byte and try again.
    std::size_t length;
  } cases[] = {
      {"ASCII", "A", U'A', 1},
      {"two bytes", "\xc2\xa5", 0xA5, 2},
      {"three bytes", "\xe3\x80\x80", 0x3000, 3},
      {"four bytes", "\xf0\x9f\x98\x80", 0x1F600, 4},
      {"a continuation byte", "\x80", 0xFFFD, 1},
      {"an overlong form", "\xc0\xaf", 0xFFFD, 1},
      {"a surrogate", "\xed\xa0\x80", 0xFFFD, 1},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 0xFFFD, 1},
      {"cut short", "\xe3\x80", 0xFFFD, 1},
      {"0xFF", "\xff", 0xFFFD, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t length = 0;
    EXPECT_EQ(utf8::decode_at(c.bytes, 0, length), c.code_point);
    EXPECT_EQ(length, c.length);
    // The malformed rows can't round-trip: appending U+FFFD writes its own three bytes, not the
    // bad input.
    if (c.code_point != 0xFFFD) {
      std::string back;
      utf8::append(c.code_point, back);
      EXPECT_EQ(back, c.bytes);
    }
  }
  std::size_t length = 0;
  // Decoding starts past the "a", and the length counts from there: E4 BA 9C carries 4, 0x3A and
  // 0x1C, giving 0x4000 + 0xE80 + 0x1C = 0x4E9C.
  EXPECT_EQ(utf8::decode_at("a\xe4\xba\x9c", 1, length), 0x4E9Cu);
  EXPECT_EQ(length, 3u);
}

}  // namespace
}  // namespace tovel
