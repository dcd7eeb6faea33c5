/*
 * Checks Shift-JIS conversion in both directions, together with the character table behind it.
 * Decoding to UTF-8 keeps a code it has no character for as the code point U+F0000 + code, and
 * encoding turns that code point back into the same bytes, which is what makes the round trip
 * lossless. The table tests hold the one-to-one mapping this depends on. The WHATWG decoder is
 * checked separately, because it follows other rules: it gives duplicates and user-defined codes
 * real characters and replaces failures with U+FFFD.
 */
#include "tovel/data/sjis.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tovel/data/text.h"

namespace tovel {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string utf8_of(char32_t cp) {
  // U+F0000 + code travels as a code point; build its UTF-8 by hand so the test does not
  // lean on the decoder it checks.
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Kept codes take this branch: 0xF8120 becomes F3 B8 84 A0.
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(Sjis, TableIsSortedWithOneValidCodePerCharacter) {
  auto pairs = sjis::table();
  EXPECT_EQ(pairs.size(), 7389u);
  std::vector<bool> seen(0x10000);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(i);
    // Strictly less, so a character listed twice fails as well as one out of order.
    if (i > 0) {
      EXPECT_LT(pairs[i - 1].character, pairs[i].character);
    }
    const std::uint16_t code = pairs[i].code;
    EXPECT_FALSE(seen[code]) << "code 0x" << std::hex << code << " given twice";
    seen[code] = true;
    // The only single-byte codes in the table are half-width katakana; ASCII has no entries.
    if (code < 0x100) {
      EXPECT_TRUE(code >= 0xA1 && code <= 0xDF);
    } else {
      const int lead = code >> 8, trail = code & 0xFF;
      // Lead bytes stay clear of 0xA1 to 0xDF, so the first byte alone tells a one-byte code from
      // a pair.
      EXPECT_TRUE((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC));
      EXPECT_TRUE(trail >= 0x40 && trail <= 0xFC && trail != 0x7F);
    }
  }
  // Needs the flags filled by the loop above. A duplicate is a second code for a character that
  // already has one: 0xED40 and 0xFA5C both stand for U+7E8A, and only 0xFA5C is in the table.
  for (const sjis::Pair& d : sjis::duplicate_codes()) {
    EXPECT_FALSE(seen[d.code]) << "duplicate 0x" << std::hex << d.code << " is also a table code";
    EXPECT_TRUE(sjis::code_of(d.character).has_value());
  }
}

TEST(Sjis, EncodesEachKindOfCharacter) {
  struct Case {
    const char* name;
    // A valid character without a code gives one question mark however long its UTF-8 is, while
    // malformed input gives one for each bad byte, hence three for an encoded surrogate. The
    // literal "\xFF" "A" is split because A is a hex digit and would join the escape.
    std::string text;
    Bytes want;
  } cases[] = {
      {"ascii unchanged", "Coryl 01\n", {'C', 'o', 'r', 'y', 'l', ' ', '0', '1', '\n'}},
      {"ideographic space", "\u3000", {0x81, 0x40}},
      {"hiragana", "\u3042", {0x82, 0xA0}},
      {"first level kanji", "\u4E9C", {0x88, 0x9F}},
      {"NEC row 13 circled one", "\u2460", {0x87, 0x40}},
      {"IBM extension kanji takes its own code", "\u7E8A", {0xFA, 0x5C}},
      {"full-width minus", "\uFF0D", {0x81, 0x7C}},
      {"half-width katakana is one byte", "\uFF71\uFF9F", {0xB1, 0xDF}},
      {"kept double-byte code", utf8_of(0xF8120), {0x81, 0x20}},
      {"kept lone byte goes back as one byte", utf8_of(0xF0082), {0x82}},
      {"character missing from the table", "a\U0001F600b\u20AC", {'a', '?', 'b', '?'}},
      {"bytes that are not UTF-8", "\xFF" "A\xC3", {'?', 'A', '?'}},
      {"encoded surrogate", "\xED\xA0\x80", {'?', '?', '?'}},
      {"overlong slash", "\xC0\xAF", {'?', '?'}},
      {"empty", "", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sjis::encode(c.text), c.want);
  }
}

// A duplicate such as 0xED40 is kept as a code and not read as U+7E8A, since encoding that
// character would give 0xFA5C and change the bytes.
TEST(Sjis, DecodesToReadableTextOrKeptCodes) {
  struct Case {
    const char* name;
    Bytes sjis;
    std::string want;
  } cases[] = {
      {"ascii", {'H', 'i'}, "Hi"},
      {"kana and kanji", {0x82, 0xA0, 0x88, 0x9F}, "\u3042\u4E9C"},
      {"half-width katakana", {0xB1}, "\uFF71"},
      {"trail byte outside the standard range", {0x81, 0x20}, utf8_of(0xF8120)},
      {"unassigned code", {0x85, 0x40}, utf8_of(0xF8540)},
      {"duplicate of an IBM extension kanji", {0xED, 0x40}, utf8_of(0xFED40)},
      {"user-defined area", {0xF0, 0x40}, utf8_of(0xFF040)},
      {"lone lead byte at the end", {'A', 0x82}, "A" + utf8_of(0xF0082)},
      {"0x80 and 0xA0 lead pairs", {0x80, 'A', 0xA0}, utf8_of(0xF8041) + utf8_of(0xF00A0)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::sjis_to_utf8(c.sjis), c.want);
  }
}

TEST(Sjis, EveryCodeRoundTrips) {
  for (unsigned b = 0; b < 0x100; ++b) {
    Bytes one = {static_cast<std::uint8_t>(b)};
    ASSERT_EQ(sjis::encode(text::sjis_to_utf8(one)), one) << "byte 0x" << std::hex << b;
  }
  for (unsigned lead = 0x80; lead < 0x100; ++lead) {
    // These bytes are whole characters by themselves, so a pair starting with one is not a single
    // code.
    if (lead >= 0xA1 && lead <= 0xDF) continue;
    for (unsigned trail = 0; trail < 0x100; ++trail) {
      Bytes two = {static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)};
      // Covers 65 leads by 256 trails, invalid trails included. ASSERT stops at the first mismatch
      // rather than reporting thousands.
      ASSERT_EQ(sjis::encode(text::sjis_to_utf8(two)), two)
          << "code 0x" << std::hex << (lead << 8 | trail);
    }
  }
}

TEST(Sjis, LooksUpBothWays) {
  EXPECT_EQ(sjis::code_of(U'\u3042'), 0x82A0);
  EXPECT_EQ(sjis::character_of(0x82A0), U'\u3042');
  // The lookups see table entries only: encode passes ASCII through without one, and the duplicate
  // 0xED40 finds nothing.
  EXPECT_EQ(sjis::code_of(U'A'), std::nullopt);
  EXPECT_EQ(sjis::character_of(0xED40), std::nullopt);
  EXPECT_EQ(sjis::character_of(0xFFFF), std::nullopt);
}

}  // namespace
}  // namespace tovel

namespace tovel {
namespace {

TEST(Sjis, WhatwgDecoderStepsAsTheStandardSays) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<char32_t> character;
    // Bytes consumed, also on failure. A failed lead uses 1 byte when an ASCII byte follows, so
    // that byte is read again by itself, but 2 when the trail is 0x80 or above. Only empty input
    // gives 0, so a caller stepping by this count always advances.
    std::uint8_t used;
  } cases[] = {
      {"ASCII", {0x41, 0x42}, U'A', 1},
      {"backslash is itself", {0x5C}, U'\\', 1},
      {"0x80", {0x80}, char32_t{0x80}, 1},
      {"half-width kana", {0xB1}, char32_t{0xFF71}, 1},
      {"0xA0", {0xA0}, std::nullopt, 1},
      {"0xFD", {0xFD, 0x40}, std::nullopt, 1},
      {"kanji", {0x88, 0x9F}, char32_t{0x4E9C}, 2},
      {"trail byte that is a backslash", {0x83, 0x5C}, char32_t{0x30BD}, 2},
      {"duplicated code", {0xED, 0x40}, char32_t{0x7E8A}, 2},
      {"user-defined row", {0xF0, 0x40}, char32_t{0xE000}, 2},
      {"last user-defined code", {0xF9, 0xFC}, char32_t{0xE000 + 10715 - 8836}, 2},
      {"lead byte alone", {0x81}, std::nullopt, 1},
      {"lead before an ASCII byte", {0x81, 0x20}, std::nullopt, 1},
      {"lead before an unmapped ASCII trail", {0x85, 0x40}, std::nullopt, 1},
      {"lead before an unmapped high trail", {0x85, 0x9F}, std::nullopt, 2},
      {"lead before 0xFD", {0x81, 0xFD}, std::nullopt, 2},
      {"nothing", {}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sjis::Decoded d = sjis::whatwg_decode_next(c.bytes);
    EXPECT_EQ(d.character, c.character);
    EXPECT_EQ(d.used, c.used);
  }
  // 0x81 fails before 0x20 and becomes U+FFFD, then 0x20 is decoded as a space; 0x88 0x9F is one
  // kanji, and the final lone 0x81 gives another U+FFFD.
  const std::vector<std::uint8_t> mixed = {0x41, 0x81, 0x20, 0x88, 0x9F, 0x81};
  EXPECT_EQ(sjis::whatwg_decode(mixed), (std::u32string{U'A', 0xFFFD, U' ', 0x4E9C, 0xFFFD}));
}

}  // namespace
}  // namespace tovel
