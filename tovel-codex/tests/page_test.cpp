/*
 * Checks how game text is parsed into coloured runs, and the smaller functions pages build on:
 * white space, search tokens, console text, item keys, item order and name lookups. Parse results
 * are compared with texts built by push, and a short text is also read a second time behind 40
 * plain bytes, since texts of up to 32 bytes take a different step from longer ones. Tables of
 * cases name their rows through SCOPED_TRACE, so a failed check tells which row broke. Where an
 * arena is used, it is declared before the texts that may lie in it, so that it outlives them.
 */
#include "tovel/codex/page.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <string>

#include "tovel/codex/codex.h"
#include "tovel/codex/text.h"

namespace tovel::codex {
namespace {

// Builds an expected text through push, which drops empty runs and joins neighbours of one colour,
// so it has the same form as a parsed one. A case may list its pieces without care for joins, and
// runs({}) is the empty text.
GameText runs(std::vector<TextRun> r) {
  GameText t;
  for (const TextRun& run : r) t.push(run.text, run.colour);
  return t;
}

// An escape is a mark and the one character after it: # picks the colour of what follows, or
// writes a name for #0 and #1, and % writes a symbol. In the first case #Y sets colour 3, "text"
// becomes a run, and #R sets colour 0 with nothing after it, so no second run appears. A mark with
// nothing after it is dropped, as in "50%", and so is a % whose character has no symbol, as in
// "a%éb".
TEST(GameText, ParsesEscapesIntoColouredRuns) {
  struct Case {
    const char* name;
    // The case with a zero byte gives its length, 7, because a view made from a bare literal would
    // end at the zero. The literal with \xFF is split before the b, which would otherwise be read
    // as one more hex digit.
    std::string_view text;
    // Colours are numbers here: R is 0, G is 1, B is 2 and Y is 3, while 255 is the default colour
    // that a text starts in and that an unknown letter such as q returns to.
    GameText expected;
  } kCases[] = {
      {"a colour escape and a reset", "#Ytext#R", runs({{"text", 3}})},
      {"the same colour twice joins", "a#Gb#Gc", runs({{"a", 255}, {"bc", 1}})},
      {"a lone percent at the end", "50%", runs({{"50", 255}})},
      {"a lone hash at the end", "x#", runs({{"x", 255}})},
      {"the hero's name", "#0 won", runs({{"Coryl won", 255}})},
      {"the player in the current colour", "#B#1", runs({{"Player", 2}})},
      {"an unknown colour is the default", "#Ga#qb", runs({{"a", 1}, {"b", 255}})},
      {"full-width forms", "ＡＢＣ１", runs({{"ABC1", 255}})},
      {"an ideographic space", "a　b", runs({{"a b", 255}})},
      {"symbols", "%9%8%#%%%0%F%Z", runs({{"★×#%Δ ", 255}})},
      {"private-use codes", "a\U000F0001b", runs({{"a_b", 255}})},
      {"nothing", "", runs({})},
      {"only a colour", "#Y", runs({})},
      {"a long plain text", "The Item numbered 5.", runs({{"The Item numbered 5.", 255}})},
      {"an escape past the first eight bytes", "12345678#Gab", runs({{"12345678", 255}, {"ab", 1}})},
      {"a symbol after sixteen plain bytes", "0123456789abcdef%9", runs({{"0123456789abcdef★", 255}})},
      {"a full-width form after nine plain bytes", "012345678Ａ", runs({{"012345678A", 255}})},
      {"a character kept after eight plain bytes", "01234567éx", runs({{"01234567éx", 255}})},
      {"an escape as the sixteenth byte", "0123456789abcde#Gx", runs({{"0123456789abcde", 255}, {"x", 1}})},
      {"an escape in the last sixteen bytes", "0123456789abcdefghij#Bk", runs({{"0123456789abcdefghij", 255}, {"k", 2}})},
      {"a kept character across sixteen bytes", "0123456789abcdeé#Gx", runs({{"0123456789abcdeé", 255}, {"x", 1}})},
      {"a colour escape of a zero byte", std::string_view("a#\0b#Yc", 7), runs({{"ab", 255}, {"c", 3}})},
      {"a symbol escape of a character past ASCII", "a%éb", runs({{"ab", 255}})},
      {"an ill-formed byte", "a\xFF" "b", runs({{"a\xEF\xBF\xBD" "b", 255}})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GameText::parse(c.text), c.expected);
  }
}

// With 63 plain bytes before "#Gb", the # is byte 63, the last of the first window, and its letter
// G is byte 64, in the next one, so the escape must be carried over the edge. The same prefix
// splits the two bytes of é. In the three-window case the marks begin at bytes 0, 72 and 144.
TEST(GameText, FindsMarksAcrossEveryWindowOfALongText) {
  // The parse reads a text's marks sixty-four bytes at a time: marks on both sides of a
  // window's edge, a character split by it, and long texts with no mark at all.
  const auto plain = [](std::size_t n) { return std::string(n, 'a'); };
  struct Case {
    const char* name;
    // Owned here, not a view: the texts are joined from temporary strings that are gone once the
    // table is made.
    std::string text;
    GameText expected;
  } kCases[] = {
      {"sixty-four plain bytes", plain(64), runs({{plain(64), 255}})},
      {"a long plain text", plain(200), runs({{plain(200), 255}})},
      {"an escape as the last byte of a window", plain(63) + "#Gb", runs({{plain(63), 255}, {"b", 1}})},
      {"an escape as the first byte of the next", plain(64) + "#Gb", runs({{plain(64), 255}, {"b", 1}})},
      {"an escape just past the edge", plain(65) + "#Gb", runs({{plain(65), 255}, {"b", 1}})},
      {"a character split by the edge", plain(63) + "é#Bx", runs({{plain(63) + "é", 255}, {"x", 2}})},
      {"marks in three windows", "#Y" + plain(70) + "#G" + plain(70) + "%9",
       runs({{plain(70), 3}, {plain(70) + "★", 1}})},
      {"a mark after two plain windows", plain(128) + "%8", runs({{plain(128) + "×", 255}})},
      {"a kept character far in", plain(150) + "é" + plain(20), runs({{plain(150) + "é" + plain(20), 255}})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GameText::parse(c.text), c.expected);
  }
}

// Output can be longer than input, so the room for it can't be taken from the text's size: an
// escape of 2 bytes becomes 3 for ★ and 6 for Player, and sixteen #1 turn 32 bytes into 96. A
// character cut short gives one U+FFFD for each byte left of it, so E3 80 at the end gives two.
TEST(GameText, ReadsTextsOnBothSidesOfTheShortLength) {
  // Texts of up to 32 bytes are read from a padded copy; longer ones in place. Marks and
  // characters at the last bytes, the worst growth, and a copy kept outside the text.
  const auto a = [](std::size_t n) { return std::string(n, 'a'); };
  const auto repeat = [](std::string_view piece, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += piece;
    return out;
  };
  struct Case {
    const char* name;
    std::string text;
    GameText expected;
  } kCases[] = {
      {"a colour then 30 bytes", "#Y" + a(30), runs({{a(30), 3}})},
      {"a lone hash as the 32nd byte", a(31) + "#", runs({{a(31), 255}})},
      {"a lone percent as the 32nd byte", a(31) + "%", runs({{a(31), 255}})},
      {"a symbol as the last two of 32", a(30) + "%9", runs({{a(30) + "★", 255}})},
      {"a symbol as the last two of 33", a(31) + "%9", runs({{a(31) + "★", 255}})},
      {"a colour as the last two of 34", a(32) + "#G", runs({{a(32), 255}})},
      {"a character across the sixteenth byte", a(15) + "é#Gx", runs({{a(15) + "é", 255}, {"x", 1}})},
      {"a full-width form as the last three of 32", a(29) + "Ａ", runs({{a(29) + "A", 255}})},
      {"a character cut short at the end", a(31) + "\xC3", runs({{a(31) + "\xEF\xBF\xBD", 255}})},
      {"a space cut short at the end, each byte replaced", "a\xE3\x80", runs({{"a\xEF\xBF\xBD\xEF\xBF\xBD", 255}})},
      {"a zero byte kept", std::string("a\0b#Gc", 6), runs({{std::string("a\0b", 3), 255}, {"c", 1}})},
      {"an escape of a character past ASCII at the end", a(29) + "#é", runs({{a(29), 255}})},
      {"sixteen symbols", repeat("%9", 16), runs({{repeat("★", 16), 255}})},
      {"sixteen players, the most a short text grows", repeat("#1", 16), runs({{repeat("Player", 16), 255}})},
      {"ten runs in 32 bytes", repeat("#Ya#Gb", 5) + "#B",
       runs({{"a", 3}, {"b", 1}, {"a", 3}, {"b", 1}, {"a", 3}, {"b", 1}, {"a", 3}, {"b", 1}, {"a", 3}, {"b", 1}})},
      {"24 plain bytes, kept inside", a(24), runs({{a(24), 255}})},
      {"25 plain bytes, kept outside", a(25), runs({{a(25), 255}})},
      {"32 plain bytes", a(32), runs({{a(32), 255}})},
      {"a coloured text that just fits inside", "#Y" + a(19), runs({{a(19), 3}})},
      {"a coloured text one byte past inside", "#Y" + a(20), runs({{a(20), 3}})},
  };
  // Outside the loop so that it outlives the texts placed in it. It gives memory back only when it
  // ends, so the cases' bytes pile up next to each other and one written past its room could spoil
  // another.
  std::pmr::monotonic_buffer_resource arena;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GameText::parse(c.text), c.expected);
    EXPECT_EQ(GameText::parse(c.text, &arena), c.expected);
    // Starts from a long coloured text so that bytes, runs or a size left over from it would make
    // the comparison fail.
    GameText assigned = GameText::parse("#GSomething held before, long enough to own its bytes");
    assigned.assign_parsed(c.text);
    EXPECT_EQ(assigned, c.expected);
    // The same object is filled a second time, now from the arena, so going from one kind of
    // storage to the other is covered too.
    assigned.assign_parsed(c.text, &arena);
    EXPECT_EQ(assigned, c.expected);
  }
}

// The source passed to assign_parsed is a view of the very text being replaced, so its old bytes
// have to stay readable until the parse is done with them. In the first case %# writes a plain #,
// which makes the joined bytes "#Ya#Gb"; read again, these are escapes and give a in colour 3 and
// b in colour 1. The last case joins to 2 + 26 + 3 = 31 bytes, past the 24 held inside.
TEST(GameText, ReadsItsOwnBytesInPlace) {
  // A text whose joined bytes hold marks, read again in place of itself: from its own
  // 24 bytes, from bytes in the arena, and from bytes of its own on the heap.
  struct Case {
    const char* name;
    std::string text;  // parses to a text whose joined bytes are `again`
    std::string again;
  } kCases[] = {
      {"two colours held inside", "%#Ya%#Gb", "#Ya#Gb"},
      {"a symbol and a name held inside", "%%9 and %#1", "%9 and #1"},
      {"a colour run held outside", "%#Y" + std::string(26, 'a') + "%#Gb", "#Y" + std::string(26, 'a') + "#Gb"},
  };
  std::pmr::monotonic_buffer_resource arena;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Parsed from a separate string, so this result owes nothing to the overlap under test.
    const GameText expected = GameText::parse(c.again);
    // The casts give the list's elements one common type, which a null pointer and an arena's
    // address don't have by themselves. This loop picks where the new bytes go, the inner one
    // where the old bytes lie, so the four pairings are run.
    for (std::pmr::memory_resource* resource : {static_cast<std::pmr::memory_resource*>(nullptr),
                                                static_cast<std::pmr::memory_resource*>(&arena)}) {
      for (std::pmr::memory_resource* first : {static_cast<std::pmr::memory_resource*>(&arena),
                                               static_cast<std::pmr::memory_resource*>(nullptr)}) {
        GameText t = GameText::parse(c.text, first);
        // Stops the test if the first parse didn't leave marks in the joined bytes, since the
        // second read would then prove nothing.
        ASSERT_EQ(t.flat(), c.again);
        t.assign_parsed(t.flat(), resource);
        EXPECT_EQ(t, expected);
      }
    }
  }
}

// Sixty pieces of 8 bytes and a tail of 4 make 484 bytes. The colours alternate between 0 and 1,
// so no two neighbouring pieces join and the run count stays at 60.
TEST(GameText, ParsesALongTextWithManyRuns) {
  // Past the room a name gets on the stack: the thread's own room takes it.
  std::string text;
  GameText expected;
  for (int k = 0; k < 60; ++k) {
    text += k % 2 ? "#Gpiece " : "#Rpiece ";
    expected.push("piece ", k % 2 ? 1 : 0);
  }
  text += "%9#0";
  // The last piece, k = 59, is odd and so has colour 1. The tail sets no colour of its own, so it
  // lengthens that run instead of starting the 61st.
  expected.push("★Coryl", 1);
  const GameText parsed = GameText::parse(text);
  EXPECT_EQ(parsed, expected);
  EXPECT_EQ(parsed.run_count(), 60u);
  // The extra brackets are needed because the macro would otherwise split its arguments at the
  // comma inside the braces.
  EXPECT_EQ(parsed.run(59), (TextRun{"piece ★Coryl", 1}));
  std::pmr::monotonic_buffer_resource arena;
  EXPECT_EQ(GameText::parse(text, &arena), expected);
}

TEST(GameText, ReadsAShortTextAsTheLongStepWould) {
  // A text of up to 32 bytes is read by a step of its own; after 40 plain bytes the same
  // text is read by the long step, which gives the same runs after the plain one. Runs
  // begin at the first byte and after another, end at the last, and come many in a row.
  const std::string plain(40, 'z');
  std::string ten_runs;
  for (int k = 0; k < 5; ++k) ten_runs += "#Ya#Gb";
  // Five pieces of 6 bytes and this last escape fill the 32 bytes exactly. The escape sets a
  // colour that no text follows, so ten runs remain.
  ten_runs += "#B";
  struct Case {
    const char* name;
    std::string text;
  } kCases[] = {
      {"a coloured run at the first byte", "#Ya"},
      {"a coloured run after a plain one", "a#Yb"},
      {"four runs", "#Ya#Gb#Bc#Rd"},
      {"a colour with nothing before the next", "#Y#Ga"},
      {"a colour at the end begins no run", "a#G"},
      {"back to the default colour", "#Ya#qb"},
      {"symbols in two colours", "%9#Y%9"},
      {"a name in a colour", "#B#1x"},
      {"the same colour twice", "#Ya#Ya"},
      {"ten runs in 32 bytes", ten_runs},
      {"an ill-formed byte before a run", "a\xFF#Gb"},
      {"a character past ASCII in a run", "#Gé#Yx"},
      {"a lone hash", "x#"},
      {"a lone percent", "x%"},
      {"an escape of a character past ASCII", "#Ya#éb"},
      {"nothing", ""},
      // ASCII texts with escapes alone are read by walking the escapes: an escape's
      // letter that is an escape itself, pieces of every size, marks at both ends.
      {"a percent of a percent", "a%%b"},
      {"a percent of a hash, then a colour", "%##Ga"},
      {"a hash of a percent", "#%a"},
      {"a hash of a hash", "##a#Yb"},
      {"a percent with no symbol", "a%Ab%"},
      {"both names", "#0 and #1"},
      {"a symbol as the 32nd byte's letter", std::string(30, 'a') + "%9"},
      {"a colour then 30 bytes", "#Y" + std::string(30, 'b')},
      {"a lone hash as the 32nd byte after a run", "#G" + std::string(29, 'c') + "#"},
      {"a control byte and a zero kept", std::string("\x01#Y\0c", 5)},
      {"a name like the tables'", "#YArm#R 12 %9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Keeps the comparison honest: a longer case would take the long step both times and would
    // compare it with itself.
    ASSERT_LE(c.text.size(), 32u);
    GameText expected;
    // The plain bytes go in first and the short text's runs are pushed after them, so a leading
    // run of the default colour joins the plain one, as it does in the long read. For "a#Yb" the
    // result is 40 z's and an a in 255, then b in 3.
    expected.push(plain, kDefaultColour);
    // Held in a variable so that the text is still alive while the loop below reads its runs.
    const GameText short_read = GameText::parse(c.text);
    for (const TextRun& r : short_read.runs()) expected.push(r.text, r.colour);
    EXPECT_EQ(GameText::parse(plain + c.text), expected);
  }
}

TEST(GameText, TellsEveryMarkOfAShortTextAtEverySizeAndPlace) {
  // A short text's escapes and bytes past ASCII are told apart by loads of its first and
  // last bytes, whose width follows its size; the text then goes to the plain, the ASCII
  // or the general step. Each mark at each place of each size reads as the long step
  // reads it after 40 plain bytes, and a plain ASCII text is kept as it is.
  const std::string plain(40, 'z');
  // Whole escapes, marks alone, whole characters of two and three bytes, and bytes that are
  // ill-formed by themselves: C3 begins a character that doesn't follow, and 80 continues one that
  // never began. A # or % alone takes the a after it as its character, except in the last place,
  // where nothing follows.
  const std::string_view kMarks[] = {"#", "%", "#Y", "%9", "#0", "é", "\xC3", "\x80", "Ａ", "#é"};
  for (std::size_t n = 0; n <= 32; ++n) {
    SCOPED_TRACE(n);
    const std::string text(n, 'a');
    EXPECT_EQ(GameText::parse(text), runs({{text, kDefaultColour}}));
    // The places are bounded by adding the mark's size to the position. Subtracting it from n
    // would wrap around for marks longer than the text, as when n is 0. A mark of two bytes in a
    // text of 32 has 31 places.
    for (const std::string_view mark : kMarks)
      for (std::size_t at = 0; at + mark.size() <= n; ++at) {
        std::string marked = text;
        // Overwrites as many bytes as the mark has, so the text keeps its size n and stays on the
        // short step.
        marked.replace(at, mark.size(), mark);
        SCOPED_TRACE(marked);
        GameText expected;
        expected.push(plain, kDefaultColour);
        const GameText short_read = GameText::parse(marked);
        for (const TextRun& r : short_read.runs()) expected.push(r.text, r.colour);
        EXPECT_EQ(GameText::parse(plain + marked), expected);
      }
  }
}

// A symbol takes the colour in force, so in "#Ya#Rbc%9#Gd" the ★ joins "bc" in colour 0 and three
// runs come out. The flat text is the runs' bytes end to end, with nothing between them.
TEST(GameText, RunsReadBackInOrder) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<TextRun> runs;
    std::string_view flat;
  } kCases[] = {
      {"one run of the default colour", "plain", {{"plain", 255}}, "plain"},
      {"one coloured run", "#Bblue", {{"blue", 2}}, "blue"},
      {"three runs", "#Ya#Rbc%9#Gd", {{"a", 3}, {"bc★", 0}, {"d", 1}}, "abc★d"},
      {"the default colour after another", "#Gx#qyz", {{"x", 1}, {"yz", 255}}, "xyz"},
      {"nothing", "", {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const GameText t = GameText::parse(c.text);
    EXPECT_EQ(t.flat(), c.flat);
    EXPECT_EQ(t.empty(), c.flat.empty());
    // The size is checked apart from the walk below, so a count that disagrees with what the
    // iteration yields is caught.
    ASSERT_EQ(t.runs().size(), c.runs.size());
    std::vector<TextRun> read;
    for (const TextRun& r : t.runs()) read.push_back(r);
    EXPECT_EQ(read, c.runs);
  }
}

// An empty push leaves no run, not even to note its colour. "a" and "b" share colour 1 and become
// one run, "c" starts another, and the last push adds nothing. Equality of texts relies on this:
// the same letters in the same colours have one form, however they were pushed.
TEST(GameText, PushKeepsRunsNonEmptyAndApart) {
  GameText t;
  t.push("", 1);
  t.push("a", 1);
  t.push("b", 1);
  t.push("c", 2);
  t.push("", 3);
  EXPECT_EQ(t, runs({{"ab", 1}, {"c", 2}}));
  EXPECT_EQ(spans_text(t), "abc");
  EXPECT_EQ(spans_text({}), "");
}

// A text is blank when no run holds anything but white space, so one letter in a later run is
// enough to make it false, and a text with no runs counts as blank.
TEST(GameText, BlankIsOnlyWhiteSpace) {
  struct Case {
    const char* name;
    GameText text;
    bool blank;
  } kCases[] = {
      {"blanks and a tab", runs({{"  ", 255}, {"\t", 1}}), true},
      {"an ideographic space", runs({{"\u3000", 255}}), true},
      {"no runs", runs({}), true},
      {"a letter", runs({{"x", 255}}), false},
      {"a letter after blanks", runs({{"  ", 255}, {" x", 1}}), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spans_blank(c.text), c.blank);
  }
}

// The names of characters are no guide: the zero-width space lacks the White_Space property and so
// does the file separator, while next line at 0x85 has it.
TEST(WhiteSpace, FollowsTheUnicodePropertyInsideAndPastAscii) {
  struct Case {
    const char* name;
    char32_t c;
    bool white;
  } kCases[] = {
      {"a space", U' ', true},          {"a tab", U'\t', true},
      {"a line feed", U'\n', true},     {"a carriage return", U'\r', true},
      {"a form feed", U'\f', true},     {"a vertical tab", U'\v', true},
      {"a file separator", 0x1C, false}, {"a letter", U'a', false},
      {"the zero byte", 0, false},       {"next line", 0x85, true},
      {"no-break space", 0xA0, true},    {"ideographic space", 0x3000, true},
      {"zero-width space", 0x200B, false}, {"a full-width letter", U'Ａ', false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text::is_white_space(c.c), c.white);
  }
  // The six above are all of ASCII's.
  int ascii_white = 0;
  // Counts over the whole of ASCII to catch a character wrongly let in: U+0009 to U+000D are five,
  // and the space makes six.
  for (char32_t c = 0; c < 0x80; ++c) ascii_white += text::is_white_space(c) ? 1 : 0;
  EXPECT_EQ(ascii_white, 6);
}

// Tokens are lower-cased and cut at white space and wherever ASCII digits and other characters
// meet, in either direction, so "lv10a" gives three. Lowering may lengthen a token, as İ becomes i
// and a combining dot, and it looks at one character at a time, so a sigma at a word's end stays
// σ. Unlike the parser, this step doesn't turn a full-width digit into its ASCII form.
TEST(SearchTokens, SplitsAtWhiteSpaceAndDigits) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<std::string> tokens;
  } kCases[] = {
      {"blanks around and between", "  Long Arm 2 ", {"long", "arm", "2"}},
      {"digits inside a word", "lv10a", {"lv", "10", "a"}},
      {"digits after letters", "Sword10", {"sword", "10"}},
      {"letters after digits", "2ndHand", {"2", "ndhand"}},
      {"full lower case of several characters", "İx", {"i\u0307x"}},
      {"Greek capital sigma lowers alone", "ΟΔΟΣ", {"οδοσ"}},
      {"only white space", " \t\u3000 ", {}},
      {"full-width digits are not ASCII digits", "a１", {"a１"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(search_tokens(c.text), c.tokens);
  }
}

// Colours are dropped and the runs joined, so "★Key" and "×2…" give "*Keyx2.". Each character in
// these cases becomes one ASCII character, the ellipsis a single dot, and one with no look-alike
// becomes a question mark.
TEST(ConsoleText, MakesPureAscii) {
  struct Case {
    const char* name;
    GameText text;
    std::string ascii;
  } kCases[] = {
      {"the look-alikes", runs({{"★Key", 255}, {"×2…", 1}}), "*Keyx2."},
      {"a letter with no look-alike", runs({{"Δ", 255}}), "?"},
      {"quotes and the rest", runs({{"‘a’ “b” ○⊘", 255}}), "'a' \"b\" ox"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(console_text(c.text), c.ascii);
  }
}

// Categories number the tables of three groups in a row: group 0 has 0 to 5, group 1 has 6 to 9
// and group 2 has 10 to 15. So table 5 of group 2 is 10 + 5 = 15. A group or table outside these
// gives 0, which is also the category of table 0 in group 0, so a 0 alone doesn't tell the two
// apart.
TEST(ItemKey, CategoriesTextsAndCommands) {
  const ItemKey key{2, 5, 7};
  EXPECT_EQ(key.category(), 15);
  EXPECT_EQ(key.text(), "15 7");
  EXPECT_EQ(item_command(key), "item 15 7");
  EXPECT_EQ(ItemKey::category(3, 0), 0);
  EXPECT_EQ(ItemKey::category(1, 4), 0);
  struct Case {
    std::uint8_t group, table, category;
    std::string_view name;
  } kCases[] = {{0, 0, 0, "Twin Blade"},  {0, 5, 5, "Veduveduda"}, {1, 0, 6, "Head armour"},
                {1, 3, 9, "Leg armour"},  {2, 0, 10, "Recovery"},  {2, 5, 15, "Key items"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ItemKey::category(c.group, c.table), c.category);
    EXPECT_EQ(item_table_name(c.group, c.table), c.name);
    const auto back = ItemKey::of_category(c.category, 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (ItemKey{c.group, c.table, 3}));
  }
  EXPECT_EQ(item_table_name(4, 1), "Scrolls");
  EXPECT_EQ(item_table_name(1, 4), "");
  EXPECT_FALSE(ItemKey::of_category(16, 0));
  // Keys order by group first, so a larger table and index don't matter here; the next check shows
  // the index deciding within one table.
  EXPECT_LT((ItemKey{0, 5, 9}), (ItemKey{1, 0, 0}));
  EXPECT_LT((ItemKey{2, 0, 1}), (ItemKey{2, 0, 9}));
}

// Every category comes back from its key with its index, whatever the index; every
// number past 15 names no item, also those whose low byte is a category.
TEST(ItemKey, EveryCategoryRoundTripsAndNoneBeyond) {
  for (std::uint32_t c = 0; c < 16; ++c)
    for (const std::uint16_t index :
         {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{0x00FF}, std::uint16_t{0xFFFF}}) {
      SCOPED_TRACE(c);
      const auto key = ItemKey::of_category(c, index);
      ASSERT_TRUE(key);
      EXPECT_EQ(key->category(), c);
      EXPECT_EQ(key->index, index);
      // The group follows from the bounds at 6 and 10: category 9 is still in group 1 and category
      // 10 is the first of group 2.
      EXPECT_EQ(key->group, c < 6 ? 0 : c < 10 ? 1 : 2);
    }
  // The check has to come before the number is narrowed: 0x105 cut to a byte would pass as
  // category 5, and 256 or 0x10000 as category 0.
  for (const std::uint32_t c : {16u, 17u, 255u, 256u, 0x105u, 0x10000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(ItemKey::of_category(c, 3));
  }
}

// Zed comes first because its table does, whatever its name. Within table (2, 0), Ale precedes
// Bread although its index, 9, is the larger.
TEST(ItemBefore, SortsByTableThenNameAndKeepsEqualNames) {
  Codex codex;
  codex.items = {{.name = GameText::parse("Zed"), .key = {0, 5, 0}},
                 {.name = GameText::parse("Bread"), .key = {2, 0, 1}},
                 {.name = GameText::parse("Bread"), .key = {2, 0, 4}},
                 {.name = GameText::parse("Ale"), .key = {2, 0, 9}}};
  std::vector<ItemKey> keys = {{2, 0, 9}, {2, 0, 1}, {0, 5, 0}};
  std::stable_sort(keys.begin(), keys.end(), [&](auto& a, auto& b) { return item_before(codex, a, b); });
  EXPECT_EQ(keys, (std::vector<ItemKey>{{0, 5, 0}, {2, 0, 9}, {2, 0, 1}}));
  // Both are named Bread, so neither is before the other and the stable sort leaves index 4 ahead
  // of 1. A tie broken by index would swap them.
  std::vector<ItemKey> equal = {{2, 0, 4}, {2, 0, 1}};
  std::stable_sort(equal.begin(), equal.end(), [&](auto& a, auto& b) { return item_before(codex, a, b); });
  EXPECT_EQ(equal, (std::vector<ItemKey>{{2, 0, 4}, {2, 0, 1}}));
  // A key the codex lacks has the empty name, before every named one.
  EXPECT_TRUE(item_before(codex, {2, 0, 7}, {2, 0, 9}));
  // The reverse question has to be false, since a sort needs a strict order.
  EXPECT_FALSE(item_before(codex, {2, 0, 9}, {2, 0, 7}));
}

TEST(PageModel, RowTextAndNamesAndKinds) {
  const CodexRow row = {{"see ", std::nullopt}, {"Blade", CodexLink{ItemLink{{0, 0, 1}}}}, {".", std::nullopt}};
  EXPECT_EQ(row_text(row), "see Blade.");
  EXPECT_EQ(row[1].target->index(), 0u);
  // Pins the place of the link kinds among the alternatives: an item link is at 0 and a member
  // link at 5.
  EXPECT_EQ(CodexLink{MemberLink{2}}.index(), 5u);
  EXPECT_EQ(server_text(0), "Delta");
  EXPECT_EQ(server_text(4), "Omega");
  EXPECT_EQ(root_town_text(2), "OrlaTenmire");
  struct Keyword {
    std::int32_t id;
    GameText name;
  };
  // Two words share the id 4: the first one wins, and the blanks around its name are trimmed. An
  // id with no word gives the empty name.
  const std::vector<Keyword> words = {{4, GameText::parse("  Hidden ")}, {4, GameText::parse("Later")}};
  EXPECT_EQ(keyword_name(words, 4), "Hidden");
  EXPECT_EQ(keyword_name(words, 5), "");
  EXPECT_TRUE(is_element_kind(5));
  EXPECT_TRUE(is_stat_kind(6) && is_stat_kind(13));
  EXPECT_TRUE(is_resistance_kind(15));
  // Kind 14 lies between the stats, tested at their ends 6 and 13, and the resistance at 15, and
  // belongs to none of the three. The check fails if even one of them claims it.
  EXPECT_FALSE(is_element_kind(14) || is_stat_kind(14) || is_resistance_kind(14));
}

// Upper-casing may change a text's length: ß becomes the two letters SS.
TEST(CaseMaps, MapEachCharacterFully) {
  EXPECT_EQ(text::lower_case("ÀB"), "àb");
  EXPECT_EQ(text::upper_case("straße"), "STRASSE");
}

}  // namespace
}  // namespace tovel::codex
