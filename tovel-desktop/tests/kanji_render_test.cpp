// Glyphs rendered into the text picture, compared byte for byte with pictures drawn by
// hand: the bands' order (the picture is stored upside down), nibble shifts at odd pens,
// fixed-pitch cells and their trims, the space fill, and writes that would leave the
// picture.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "kanji_fixture.h"

namespace tovel::desktop {
namespace {

using testing::Bytes;
using testing::text;

// 'A': pixel rows 0-7 "1 2 3 4 5 6 7 8", rows 8-15 all 1; trim 1.
// 'B': rows 0-7 bytes BA DC FE 99, rows 8-15 all 2; trim 2.
// The space's rows are all E; large 'A' rows 0-9 bytes 31, 10-19 bytes 13; large space DD.
KanjiFont hand_font() {
  KanjiFont f = testing::blank_font();
  testing::fill_small(f, 0, 0, 15, {0xEE, 0xEE, 0xEE, 0xEE});
  testing::fill_small(f, 33, 0, 7, {0x21, 0x43, 0x65, 0x87});
  testing::fill_small(f, 33, 8, 15, {0x11, 0x11, 0x11, 0x11});
  testing::fill_small(f, 34, 0, 7, {0xBA, 0xDC, 0xFE, 0x99});
  testing::fill_small(f, 34, 8, 15, {0x22, 0x22, 0x22, 0x22});
  testing::fill_large(f, 0, 0, 19, Bytes(6, 0xDD));
  testing::fill_large(f, 33, 0, 9, Bytes(6, 0x31));
  testing::fill_large(f, 33, 10, 19, Bytes(6, 0x13));
  f.small_trims.assign(35, 0);
  f.small_trims[33] = 1;
  f.small_trims[34] = 2;
  return f;
}

// A row of 64 bytes: the given bytes, then `rest` to the end.
Bytes row_of(Bytes start, std::uint8_t rest) {
  start.resize(64, rest);
  return start;
}

void expect_rows(const Bytes& picture, std::size_t from, std::size_t to, const Bytes& row) {
  for (std::size_t r = from; r <= to; ++r) {
    SCOPED_TRACE(fmt::format("row {}", r));
    EXPECT_EQ(Bytes(picture.begin() + std::ptrdiff_t(r * 64), picture.begin() + std::ptrdiff_t(r * 64 + 64)), row);
  }
}

TEST(KanjiRender, ProportionalGlyphsShiftAtOddPensAndTheBandEndsInSpaces) {
  const KanjiFont f = hand_font();
  Bytes picture(1024, 0);
  EXPECT_EQ(f.render_glyphs(text("AB"), 0, 16, picture), 2u);
  // A at pixel 0 (4 bytes); B at pixel 7, a nibble over, 3 bytes and the cleared last one;
  // the band right of pixel 13 is the space's.
  expect_rows(picture, 8, 15, row_of({0x21, 0x43, 0x65, 0xA7, 0xCB, 0xED, 0x0F}, 0xEE));
  expect_rows(picture, 0, 7, row_of({0x11, 0x11, 0x11, 0x21, 0x22, 0x22, 0x02}, 0xEE));
}

TEST(KanjiRender, FixedPitchCellsAndTheirTrims) {
  KanjiFont f = hand_font();
  struct Case {
    const char* name;
    std::int16_t trim_b;
    Bytes top, bottom;
  } cases[] = {
      {"a trim below 4 keeps the cell", 2, {0x21, 0x43, 0x65, 0x87, 0xBA, 0xDC, 0xFE, 0x99},
       {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22}},
      {"trim 5 shifts by a byte", 5, {0x21, 0x43, 0x65, 0x87, 0x00, 0xBA, 0xDC, 0xFE},
       {0x11, 0x11, 0x11, 0x11, 0x00, 0x22, 0x22, 0x22}},
      {"trim -4 takes the row from its second byte", -4, {0x21, 0x43, 0x65, 0x87, 0xDC, 0xFE, 0x99, 0x00},
       {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.small_trims[34] = c.trim_b;
    Bytes picture(1024, 0x55);  // nothing right of the last cell is cleared
    EXPECT_EQ(f.render_glyphs(text("AB"), 1, 16, picture), 2u);
    expect_rows(picture, 8, 15, row_of(c.top, 0x55));
    expect_rows(picture, 0, 7, row_of(c.bottom, 0x55));
  }
}

TEST(KanjiRender, TheSecondBandLiesBelowTheFirst) {
  KanjiFont f = hand_font();
  f.small_trims[33] = 0;
  Bytes picture(2048, 0);
  EXPECT_EQ(f.render_glyphs(text(std::string(17, 'A')), 0, 32, picture), 17u);
  Bytes full;
  for (int k = 0; k < 16; ++k) full.insert(full.end(), {0x21, 0x43, 0x65, 0x87});
  expect_rows(picture, 24, 31, full);                                       // band 0, rows 0-7
  expect_rows(picture, 16, 23, Bytes(64, 0x11));                            // band 0, rows 8-15
  expect_rows(picture, 8, 15, row_of({0x21, 0x43, 0x65, 0x87}, 0xEE));      // band 1
  expect_rows(picture, 0, 7, row_of({0x11, 0x11, 0x11, 0x11}, 0xEE));
  // One band holds sixteen: the seventeenth is neither rendered nor counted.
  Bytes small(1024, 0);
  EXPECT_EQ(f.render_glyphs(text(std::string(17, 'A')), 0, 16, small), 16u);
}

TEST(KanjiRender, LargeGlyphsSitBelowTheEightRowOffset) {
  const KanjiFont f = hand_font();
  Bytes picture(8192, 0);
  EXPECT_EQ(f.render_glyphs(text("A"), 2, 128, picture), 1u);
  expect_rows(picture, 118, 127, row_of(Bytes(6, 0x31), 0xDD));
  expect_rows(picture, 108, 117, row_of(Bytes(6, 0x13), 0xDD));
  expect_rows(picture, 0, 107, Bytes(64, 0));
  Bytes fixed(8192, 0);
  EXPECT_EQ(f.render_glyphs(text("A"), 3, 128, fixed), 1u);
  expect_rows(fixed, 118, 127, row_of(Bytes(6, 0x31), 0));
}

TEST(KanjiRender, EscapesDrawNothing) {
  const KanjiFont f = hand_font();
  Bytes picture(1024, 0);
  EXPECT_EQ(f.render_glyphs(text("#Y%!#"), 0, 16, picture), 0u);
  EXPECT_EQ(picture, Bytes(1024, 0));
  EXPECT_EQ(f.render_glyphs(text("%%"), 0, 16, picture), 1u);
}

// The renderer moves a glyph row as one word, as whole bytes, or byte by byte where the
// bitmap ends within the row: the three give the same picture. Glyph 'A' is the last
// glyph of a cut bitmap, so its rows end exactly at (or two bytes past) the bitmap's end.
TEST(KanjiRender, EveryCopyOfAGlyphRowGivesTheSamePicture) {
  struct Case {
    std::uint8_t size_class;
    std::size_t full_end;  // the end of 'A''s last row
  } cases[] = {{0, 2 * 1024 + 15 * 64 + 4 + 4}, {2, 2 * 1920 + 19 * 96 + 6 + 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.size_class));
    KanjiFont f = hand_font();
    f.small_trims[33] = 1;
    f.large_trims.assign(34, 0);
    f.large_trims[33] = 3;
    // Every row of 'A' different, so a row copied to the wrong place shows.
    for (std::uint32_t r = 0; r < 20; ++r) {
      const std::uint8_t v = static_cast<std::uint8_t>(0x10 * (r % 15 + 1) + r % 13 + 1);
      if (r < 16) testing::fill_small(f, 33, r, r, {v, std::uint8_t(v ^ 0x5A), std::uint8_t(v + 3), std::uint8_t(v ^ 0xC3)});
      testing::fill_large(f, 33, r, r, {v, std::uint8_t(v ^ 0x5A), std::uint8_t(v + 3), std::uint8_t(v ^ 0xC3), std::uint8_t(v + 7), std::uint8_t(v ^ 0x99)});
    }
    const Bytes line = text("A AA A  AAA A A");
    auto render = [&](const KanjiFont& font) {
      Bytes picture(8192, 0x33);
      EXPECT_EQ(font.render_glyphs(line, c.size_class, 128, picture), line.size());
      return picture;
    };
    const Bytes by_word = render(f);
    auto bitmap_of = [](KanjiFont& font, std::uint8_t cls) -> Bytes& {
      return cls == 0 ? font.small_glyphs : font.large_glyphs;
    };
    KanjiFont whole = f;
    bitmap_of(whole, c.size_class).resize(c.full_end);
    EXPECT_EQ(render(whole), by_word) << "whole bytes";
    // Cut two bytes shorter, the last row's last two bytes read as 0: as a full bitmap
    // whose 'A' has them 0.
    KanjiFont cut = f, zeroed = f;
    bitmap_of(cut, c.size_class).resize(c.full_end - 2);
    bitmap_of(zeroed, c.size_class)[c.full_end - 1] = 0;
    bitmap_of(zeroed, c.size_class)[c.full_end - 2] = 0;
    EXPECT_EQ(render(cut), render(zeroed)) << "byte by byte";
  }
}

// No table, trim or picture height puts a byte outside the picture: the picture sits in
// a larger buffer whose guard bytes must stay as they were.
TEST(KanjiRender, WritesOutsideThePictureAreDropped) {
  struct Case {
    const char* name;
    std::uint8_t size_class;
    std::int32_t rows;
    std::size_t bytes;
    std::int16_t trim;
  } cases[] = {
      {"a large class on 40 rows", 2, 40, 2560, 0},
      {"a fixed large class on 40 rows", 3, 40, 2560, 0},
      {"rows beyond the picture", 0, 128, 1000, 0},
      {"fixed rows beyond the picture", 1, 128, 1000, 0},
      {"a huge negative trim", 0, 16, 1024, -30000},
      {"a huge trim", 0, 16, 1024, 30000},
      {"a huge negative fixed trim", 1, 16, 1024, -30000},
      {"a huge fixed trim", 3, 128, 8192, 30000},
      {"negative rows", 0, -16, 1024, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KanjiFont f = hand_font();
    testing::fill_large(f, 34, 0, 19, Bytes(6, 0x77));
    f.small_trims.assign(131, c.trim);
    f.large_trims.assign(131, c.trim);
    Bytes buffer(c.bytes + 128, 0xA5);
    const std::span<std::uint8_t> picture(buffer.data() + 64, c.bytes);
    (void)f.render_glyphs(text("ABABABABABABABABABABABABAB%Z"), c.size_class, c.rows, picture);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 64), Bytes(64, 0xA5));
    EXPECT_EQ(Bytes(buffer.end() - 64, buffer.end()), Bytes(64, 0xA5));
  }
}

}  // namespace
}  // namespace tovel::desktop
