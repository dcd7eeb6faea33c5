// The game font's loading and the text walks without a picture: glyph numbers, expansion,
// measurement, the console's glyph and the number formatter.
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "kanji_fixture.h"
#include "qrs_builder.h"

namespace tovel::desktop {
namespace {

using testing::Bytes;
using testing::text;

// Advance g for glyph g in class 0: the trim of glyph g is 8 - g.
KanjiFont counting_font() {
  KanjiFont f = testing::blank_font();
  for (int g = 0; g < 131; ++g) f.small_trims.push_back(std::int16_t(8 - g));
  // Class 2 cells are 12 wide, so a trim of 12 - g makes the advance g there as well, and the
  // measured width of a single glyph is its number.
  for (int g = 0; g < 131; ++g) f.large_trims.push_back(std::int16_t(12 - g));
  return f;
}

using testing::kNames;

// Plain bytes map to byte - 0x20, so "A" is 0x41 - 0x20 = 33. "%0" starts the digits at 95 and
// "%A" the letters at 105. A control byte or a cut-off lead byte becomes 63, the number of "_".
TEST(KanjiFont, GlyphNumbersOfEveryElement) {
  const KanjiFont f = counting_font();
  struct Case {
    const char* name;
    Bytes text;
    std::uint32_t glyph;
  } cases[] = {
      {"%0", text("%0"), 95},       {"%9", text("%9"), 104},   {"%A", text("%A"), 105},
      {"%Z", text("%Z"), 130},      {"%%", text("%%"), 5},     {"%#", text("%#"), 3},
      {"a space", text(" "), 0},    {"A", text("A"), 33},      {"0x7F", {0x7F}, 95},
      {"a control byte", {0x01}, 63}, {"a lead byte at the end", {0x88}, 63},
      {"the symbol 0x819B, \"%5\"", {0x81, 0x9B}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.line_width(c.text, 0, kNames), c.glyph);
    // Class 2 reads the other trim table, so this catches a glyph number that is right for just
    // one of the two.
    EXPECT_EQ(f.line_width(c.text, 2, kNames), c.glyph);
  }
}

TEST(KanjiFont, PercentWithoutAGlyphCountsOnlyInTheFixedClasses) {
  const KanjiFont f = counting_font();
  // Classes 1 and 3 ignore the trims and advance by the whole cell, 8 or 12, even for "%!".
  // Classes 0 and 2 take the advance from a glyph's trim, and with no glyph they add nothing.
  const std::pair<std::uint8_t, std::uint32_t> cases[] = {{0, 0}, {1, 8}, {2, 0}, {3, 12}};
  for (auto [cls, want] : cases) {
    SCOPED_TRACE(int(cls));
    EXPECT_EQ(f.line_width(text("%!"), cls, kNames), want);
    EXPECT_EQ(f.line_width(text("%A"), cls, kNames), cls == 0 ? 105u : cls == 2 ? 105u : want);
  }
}

// Expansion yields single-byte text. A two-byte symbol with a glyph turns into its "%" escape, and
// a lead byte without one turns into "_" while the next byte is examined afresh. That is why 0x88
// 0x41 gives "_A" but 0x88 0x9F gives two underscores.
TEST(KanjiFont, ExpansionInsertsNamesAndRewritesSymbols) {
  const KanjiFont f = counting_font();
  struct Case {
    const char* name;
    Bytes in;
    std::string_view out;
  } cases[] = {
      {"the user name", text("A#1B"), "APlayerB"},
      {"the character name", text("#0!"), "Coryl!"},
      {"another escape stays", text("#X"), "#X"},
      {"a glyph escape stays", text("%%%!"), "%%%!"},
      {"a symbol", {0x81, 0x9B}, "%5"},
      {"a kanji: both bytes lead", {0x88, 0x9F}, "__"},
      {"a lead byte and ASCII", {0x88, 0x41}, "_A"},
      {"delta", {0x83, 0xA2, 'x'}, "%0x"},
      {"the text ends at its NUL", {'a', 0, 'b'}, "a"},
      {"a lone # at the end", text("ab#"), "ab#"},
      {"a lone % at the end", text("ab%"), "ab%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = f.expand(c.in, kNames);
    // Comparing whole strings checks the length too, so a NUL or anything after it in the output
    // would fail.
    EXPECT_EQ(std::string(got.begin(), got.end()), c.out);
  }
}

TEST(KanjiFont, TheLeftQuoteMeasuresAsPercentD) {
  const KanjiFont f = counting_font();
  for (std::uint8_t cls = 0; cls < 4; ++cls) {
    SCOPED_TRACE(int(cls));
    EXPECT_EQ(f.line_width(Bytes{0x81, 0x65}, cls, kNames), f.line_width(text("%D"), cls, kNames));
  }
  // The loop would also pass if both texts measured nothing, so the number is pinned here: "%D" is
  // glyph 105 + 3 = 108.
  EXPECT_EQ(f.line_width(Bytes{0x81, 0x65}, 0, kNames), 108u);
}

TEST(KanjiFont, NamesCountWithTheirOwnEscapesOneLevelDeep) {
  KanjiFont f = testing::blank_font();
  // "#0" inserts the first name and "#1" the second. Both contain escapes that lead back to
  // themselves, so expanding without a depth limit would never end.
  const PlayerNames looping{text("#0#1A"), text("#1")};
  // "A" advances 8; the name's own "#0" and "#1" count nothing, and the user name none.
  EXPECT_EQ(f.line_width(text("#0"), 0, looping), 8u);
  // Each "#1" inserts a name that is itself just "#1". At the second level that counts nothing,
  // even in a class of fixed advances.
  EXPECT_EQ(f.line_width(text("#1#1"), 1, looping), 0u);
  EXPECT_EQ(f.line_width(text("x#0"), 0, looping), 16u);
  const auto expanded = f.expand(text("#0"), looping);
  // Expansion also stops after one level, but it leaves the name's own escapes in the output as
  // plain bytes instead of dropping them.
  EXPECT_EQ(std::string(expanded.begin(), expanded.end()), "#0#1A");
  TextStyle style = TextStyle::make(3, 16);
  const auto quads = f.layout(style, text("#0"), 0xFFFFFFFFu, Viewport::full_screen(), looping);
  // The layout agrees with the measurement: "A" is the one glyph drawn, and its single segment
  // gives a shadow quad and a text quad.
  EXPECT_EQ(style.glyph_count, 1u);
  EXPECT_EQ(quads.size(), 2u);
}

// Lines of one band each and the widest line's advance; the picture is the renderer's.
TEST(KanjiFont, MeasureCountsBandsAndTheWidestLine) {
  const KanjiFont f = testing::blank_font();  // every advance 8 (class 0), 12 (class 2)
  // A band is 128 pixels wide and holds 16 small glyphs of 8, or 10 large ones of 12. Sixteen
  // glyphs fill a band without opening another, and the seventeenth opens the second.
  const Bytes sixteen(16, 'a'), seventeen(17, 'a');
  struct Case {
    const char* name;
    Bytes text;
    std::int32_t x;
    std::uint32_t line_width;
    std::uint8_t size_class;
    TextSize want;
  } kCases[] = {
      {"nothing", {}, 0, 128, 0, {0, 0}},
      {"two glyphs", text("AB"), 0, 128, 0, {1, 16}},
      {"from x", text("AB"), 10, 128, 0, {1, 26}},
      {"escapes take no cell", text("#GA%xB#W"), 0, 128, 0, {1, 16}},
      {"a full band", sixteen, 0, 128, 0, {1, 128}},
      {"the seventeenth glyph starts a line", seventeen, 0, 128, 0, {2, 128}},
      {"a line is cut at the width", sixteen, 8, 128, 0, {1, 128}},
      {"a narrow width", text("ABCD"), 0, 20, 0, {1, 20}},
      {"the later line may be the widest", seventeen, -125, 128, 0, {2, 8}},
      {"ten large glyphs a line", Bytes(11, 'a'), 0, 200, 2, {2, 120}},
  };
  // x moves the first line only and does not shift the break between bands. With x = -125 and 17
  // glyphs the first line ends at -125 + 128 = 3 and the second at 8, so the width is 8. With x =
  // 8 and 16 glyphs the end at 136 is cut to 128.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Measuring also draws the glyphs into the caller's picture. Both buffers are 128 x 128 at
    // four bits, 8192 bytes, and start with the same filler, so a byte that just one of the two
    // calls writes shows up as a difference.
    std::vector<std::uint8_t> picture(8192, 0xEE), rendered(8192, 0xEE);
    EXPECT_EQ(f.measure(c.text, c.x, c.line_width, picture, c.size_class), c.want);
    f.render_glyphs(c.text, c.size_class, 128, rendered);
    EXPECT_EQ(picture, rendered);
  }
}

// Pad 0 drops leading places, 1 fills them with spaces and 2 with zeros. A number too long for its
// digits keeps the low ones, so 12345 in three is "345". Zero digits give an empty text, and the
// field stops at 16 characters even when 20 are asked for.
TEST(KanjiFont, FormatNumber) {
  struct Case {
    std::int32_t value;
    std::uint32_t digits, pad;
    std::string_view want;
  } cases[] = {
      {7, 3, 0, "7"},     {7, 3, 1, "  7"},   {7, 3, 2, "007"},   {0, 3, 0, "0"},     {0, 3, 1, "  0"},
      {123, 0, 2, ""},    {12345, 3, 0, "345"}, {12345, 3, 2, "345"}, {1005, 4, 0, "1005"}, {42, 20, 1, "              42"},
      {2147483647, 10, 0, "2147483647"}, {-7, 2, 0, ")"},  // '0' - 7
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto got = format_number(c.value, c.digits, c.pad);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.want);
  }
  // The most negative value has no undefined step: ten digits, each below '0'.
  const auto low = format_number(INT32_MIN, 10, 0);
  ASSERT_EQ(low.size(), 10u);
  // A remainder in C++ keeps the sign of the dividend, so -2147483648 yields -2 for the first
  // place and -8 for the last, each added to '0'.
  EXPECT_EQ(low.front(), std::uint8_t('0' - 2));
  EXPECT_EQ(low.back(), std::uint8_t('0' - 8));
}

TEST(KanjiFont, TheConsolesGlyph) {
  KanjiFont f = testing::blank_font();
  // The table covers glyph 0 alone, so the space has a trim of 3 while "A", glyph 33, lies past
  // its end.
  f.small_trims = {3};
  testing::fill_small(f, 33, 0, 15, {0x21, 0x43, 0x65, 0x87});
  EXPECT_FALSE(f.glyph(0x1F));
  EXPECT_FALSE(f.glyph(0x80));
  auto space = f.glyph(0x20);
  ASSERT_TRUE(space);
  EXPECT_EQ(space->trim, 3);
  EXPECT_EQ(space->pixels, (std::array<std::uint8_t, 128>{}));
  auto a = f.glyph('A');
  ASSERT_TRUE(a);
  EXPECT_EQ(a->trim, 0);  // missing from the table
  // Pixels come out one per byte, the low four bits of a packed byte first: 0x21 gives 1 then 2.
  EXPECT_EQ((std::vector<std::uint8_t>(a->pixels.begin(), a->pixels.begin() + 8)),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(a->pixels[127], 8);
}

// The copy ends at the first NUL, and three zero bytes always follow, even after an empty text.
TEST(KanjiFont, NulPaddedCopy) {
  EXPECT_EQ(nul_padded_copy(text("ab")), (Bytes{'a', 'b', 0, 0, 0}));
  EXPECT_EQ(nul_padded_copy(Bytes{'a', 0, 'b'}), (Bytes{'a', 0, 0, 0}));
  EXPECT_EQ(nul_padded_copy({}), (Bytes{0, 0, 0}));
}

TEST(KanjiFont, LoadsFromTheArchiveAndTheGroups) {
  testing::StoreFiles files(testing::font_groups());
  test::QrsBuilder q("xasc00");
  q.indexed4("xasc00", 3, 3, std::vector<std::uint8_t>(64, 1), {{0, 0, 0, 0}, {0xF0, 0xE0, 0xD0, 0x80}});
  auto archive = Archive::open(test::ArchiveBuilder().add("xasc00.qrs", q.build()).build());
  ASSERT_TRUE(archive) << archive.error().display();
  auto font = KanjiFont::load(2, **archive);
  ASSERT_TRUE(font) << font.error().display();
  // The palette entry's four bytes are packed with the first one lowest: F0 E0 D0 80 becomes
  // 0x80D0E0F0.
  EXPECT_EQ(font->palette, (std::vector<std::uint32_t>{0, 0x80D0E0F0u}));
  // A band of 16 small glyphs takes 128 x 16 / 2 = 1024 bytes. Seven bands hold glyphs 0 to 111,
  // and two more from the other volume cover the rest up to 130.
  ASSERT_EQ(font->small_glyphs.size(), 7168u + 2048u);
  EXPECT_EQ(font->small_glyphs[7167], 0x11);  // the current volume's
  EXPECT_EQ(font->small_glyphs[7168], 0x55);  // glyphs 112 to 130: the font's volume's rows
  EXPECT_EQ(font->large_glyphs, Bytes(1920, 0x33));
  ASSERT_EQ(font->small_trims.size(), 131u);
  // The small trims change volume at 128, not at 112 where the pixels do, so the two tables must
  // not be joined at the same glyph.
  EXPECT_EQ(font->small_trims[127], 1);
  EXPECT_EQ(font->small_trims[128], 6);
  ASSERT_EQ(font->large_trims.size(), 131u);
  EXPECT_EQ(font->large_trims[127], 3);
  EXPECT_EQ(font->large_trims[130], 4);  // both of the current volume
  ASSERT_EQ(font->colours.size(), 24u);
  EXPECT_EQ(font->colours[6], (Rgba{0x80, 0x80, 0x00, 0x80}));
}

TEST(KanjiFont, LoadingFailsWithoutTheFileOrItsPalette) {
  testing::StoreFiles files(testing::font_groups());
  // The file has the right name but its picture is "other", so the lookup gets as far as the
  // palette before it fails.
  test::QrsBuilder no_palette("xasc00");
  no_palette.indexed4("other", 3, 3, std::vector<std::uint8_t>(64, 1), {{0, 0, 0, 0}});
  auto without = Archive::open(test::ArchiveBuilder().add("xasc00.qrs", no_palette.build()).build());
  ASSERT_TRUE(without);
  auto missing_palette = KanjiFont::load(0, **without);
  ASSERT_FALSE(missing_palette);
  EXPECT_EQ(missing_palette.error().display(), "not found: CLT_xasc00");

  auto other = Archive::open(test::ArchiveBuilder().add("xddesk01.qrs", no_palette.build()).build());
  ASSERT_TRUE(other);
  auto missing_file = KanjiFont::load(0, **other);
  ASSERT_FALSE(missing_file);
  // The same contents under another file name fail on the file itself, which is looked up before
  // the palette.
  EXPECT_EQ(missing_file.error().display(), "not found: xasc00");

  // The archive opens although the entry is no valid file, because its contents are first parsed
  // when the font loads.
  auto broken = Archive::open(test::ArchiveBuilder().add("xasc00.qrs", Bytes{1, 2, 3}).build());
  ASSERT_TRUE(broken);
  EXPECT_FALSE(KanjiFont::load(0, **broken));
}

TEST(KanjiFont, LoadingWithoutTheGroupsIsAnErrorNotAStop) {
  // A loaded group stays loaded for the process, so the missing Kanji group is volume
  // 3's, which no other test reads: the suite can run in one process.
  auto groups = testing::font_groups();
  groups[{3, store::Group::Fonts}] = groups.at({2, store::Group::Fonts});
  testing::StoreFiles files(groups);
  test::QrsBuilder q("xasc00");
  q.palette("xasc00", {{0, 0, 0, 0}});
  auto archive = Archive::open(test::ArchiveBuilder().add("xasc00.qrs", q.build()).build());
  ASSERT_TRUE(archive);
  auto font = KanjiFont::load(3, **archive);
  ASSERT_FALSE(font);
  EXPECT_EQ(font.error().display(), "not found: not in this test");
  // A volume past the last one gets an error of its own that names the number, not the group
  // lookup's message.
  auto past = KanjiFont::load(4, **archive);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().display(), "not found: the font's volume 4");
  // The same archive and groups still load volume 0, so the failed loads leave nothing behind that
  // blocks a later one.
  EXPECT_TRUE(KanjiFont::load(0, **archive));
}

}  // namespace
}  // namespace tovel::desktop
