#include "tovel/ui/fonts.h"

#include <gtest/gtest.h>

namespace tovel::ui {
namespace {

TEST(Fonts, EmbeddedFacesAreTrueTypeAndMeasureByWeight) {
  FontBook book;
  for (auto bytes : {font_regular(), font_semibold()}) {
    ASSERT_GT(bytes.size(), 100000u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);  // TrueType outlines, version 1.0
  }
  ASSERT_TRUE(book.add(font_regular(), FontWeight::Regular));
  // Without a SemiBold face the Regular one stands in.
  float regular = book.width("tovel quodle", 16, FontWeight::Regular);
  EXPECT_FLOAT_EQ(book.width("tovel quodle", 16, FontWeight::SemiBold), regular);
  ASSERT_TRUE(book.add(font_semibold(), FontWeight::SemiBold));
  float bold = book.width("tovel quodle", 16, FontWeight::SemiBold);
  EXPECT_GT(bold, regular);
  EXPECT_GT(regular, 60);
  EXPECT_LT(regular, 120);
  // Widths scale with the em size; line height is the face's normal one.
  EXPECT_NEAR(book.width("tovel quodle", 32, FontWeight::Regular), 2 * regular, 1e-3);
  EXPECT_NEAR(book.line_height(10), 12, 0.5);
  EXPECT_EQ(book.width("", 16, FontWeight::Regular), 0);
  EXPECT_GT(book.width("\xC3\xA9\xE2\x80\xA6", 16, FontWeight::Regular), 0);  // é and the ellipsis
}

TEST(Fonts, RejectsBytesThatAreNotAFont) {
  FontBook book;
  static const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct C { const char* name; std::span<const std::uint8_t> bytes; } cases[] = {
      {"empty", {}}, {"short", std::span(junk).first(4)}, {"junk", junk}};
  for (const C& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = book.add(c.bytes, FontWeight::Regular);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the font is not a TrueType font");
  }
  EXPECT_FALSE(book.has(FontWeight::Regular));
}

}  // namespace
}  // namespace tovel::ui
