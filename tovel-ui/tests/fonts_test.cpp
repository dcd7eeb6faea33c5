#include "tovel/ui/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "font_book.h"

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

// What the launcher shows of a volume's texts: the servers' Greek letters, the game's own
// symbols and the Database tables' mark are all baked, drawn as wide as they are
// measured, and none falls back to another glyph. The symbols the faces lack are drawn
// by the book: a filled shape is inked at its middle, an outline is not.
TEST(Fonts, BakesTheLettersAndSymbolsOfTheGamesTexts) {
  FontBook book;
  ASSERT_TRUE(add_embedded_fonts(book));
  const std::pair<FontWeight, float> wanted[] = {{FontWeight::Regular, 14}, {FontWeight::SemiBold, 26}};
  book.impl().ensure(wanted);
  enum class Ink : std::uint8_t { Face, Filled, Outline };
  struct Case {
    const char* name;
    int codepoint;
    const char* utf8;
    Ink ink;
  } cases[] = {
      {"delta", 0x394, "\u0394", Ink::Face},         {"lambda", 0x39B, "\u039B", Ink::Face},
      {"sigma", 0x3A3, "\u03A3", Ink::Face},         {"omega", 0x3A9, "\u03A9", Ink::Face},
      {"theta", 0x398, "\u0398", Ink::Face},         {"times", 0xD7, "\u00D7", Ink::Face},
      {"left quote", 0x2018, "\u2018", Ink::Face},   {"registered", 0xAE, "\u00AE", Ink::Face},
      {"table mark", 0x25CF, "\u25CF", Ink::Filled}, {"circle", 0x25CB, "\u25CB", Ink::Outline},
      {"triangle", 0x25B3, "\u25B3", Ink::Outline},  {"square", 0x25A1, "\u25A1", Ink::Outline},
      {"star", 0x2605, "\u2605", Ink::Filled},       {"barred circle", 0x2298, "\u2298", Ink::Filled},
  };
  const ImFontAtlas& atlas = book.impl().atlas;
  ASSERT_NE(atlas.TexPixelsAlpha8, nullptr);
  const auto alpha = [&](float u, float v) {
    const int x = std::clamp(int(u * float(atlas.TexWidth)), 0, atlas.TexWidth - 1);
    const int y = std::clamp(int(v * float(atlas.TexHeight)), 0, atlas.TexHeight - 1);
    return atlas.TexPixelsAlpha8[std::size_t(y) * std::size_t(atlas.TexWidth) + std::size_t(x)];
  };
  for (const auto& [weight, size] : wanted)
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << size);
      const ImFont* font = book.impl().font(weight, size);
      ASSERT_NE(font, nullptr);
      const ImFontGlyph* g = font->FindGlyphNoFallback(ImWchar(c.codepoint));
      ASSERT_NE(g, nullptr) << "not baked";
      EXPECT_TRUE(g->Visible);
      EXPECT_NEAR(g->AdvanceX, book.width(c.utf8, size, weight), 0.05);
      EXPECT_GT(g->X1 - g->X0, 1.0f);
      if (c.ink == Ink::Face) continue;
      const float mu = (g->U0 + g->U1) / 2, mv = (g->V0 + g->V1) / 2;
      if (c.ink == Ink::Filled) EXPECT_GT(alpha(mu, mv), 128);
      else EXPECT_LT(alpha(mu, mv), 40);
      // Every symbol is inked somewhere along its middle row.
      int inked = 0;
      for (float u = g->U0; u < g->U1; u += 1.0f / float(atlas.TexWidth)) inked += alpha(u, mv) > 64;
      EXPECT_GT(inked, 0);
    }
}

}  // namespace
}  // namespace tovel::ui
