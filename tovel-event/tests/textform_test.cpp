/*
 * Checks that event script text and its records convert both ways, from number words and
 * comparisons up to whole lines. A whole line is split into words, read into a record and written
 * back in canonical form, or answered with an error text. Tables of rows pin the exact spellings,
 * and seeded records then cover the vocabulary in bulk. Kind numbers and stored words are checked
 * apart from the round trip, because a reader and a writer that share a mistake would still agree
 * with each other. The last tests cover the fmt formatters and the field lookup.
 */
#include "tovel/event/textform.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "script_records.h"

namespace tovel::event {
namespace {

// Reads a line as the script file does and gives the canonical text or the error text.
std::string reread(std::string_view line) {
  // The words are views, so the text behind line has to stay alive until read_line has used them.
  // Callers may pass a temporary string, since it lives to the end of the full expression.
  std::vector<std::string_view> words;
  test::split_words(line, words);
  const auto r = test::read_line(words);
  // A refused line returns here with no canonical text, and the prefix lets a table hold good and
  // bad rows in one column.
  if (!r) return "error: " + r.error();
  std::string out;
  test::write_line(*r, out);
  return out;
}

// One minus may stand before the number, and after 0x the digits may carry a sign of their own,
// plus or minus. In -0x-10 the inner part is -16 and the outer minus turns it into 16. A plus is
// taken only after 0x, so 0x+10 reads and +5 does not. The prefix is a lower-case 0x, while the
// hex digits may have either case.
TEST(TextForm, ScriptIntegersReadAsTheFileWritesThem) {
  // The lowest value is reachable in hex alone. In decimal the digits 9223372036854775808 already
  // exceed kMax before the minus counts, so the row expects nothing, while 0x-8000000000000000
  // gives kMin.
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::string_view text;
    // Empty means the text is refused. Zero is a real result, as for -0, so the two must stay
    // distinct.
    std::optional<std::int64_t> want;
  } kCases[] = {
      {"0", 0},
      {"-0", 0},
      {"0009", 9},
      {"0x10", 16},
      {"0xAbC", 0xabc},
      {"0x-10", -16},
      {"0x+10", 16},
      {"-0x-10", 16},
      {"-0x10", -16},
      {"9223372036854775807", kMax},
      {"-9223372036854775807", -kMax},
      {"0x7fffffffffffffff", kMax},
      {"0x-8000000000000000", kMin},
      // The lowest value negated once more cannot be held: nothing, never a wrap.
      {"-0x-8000000000000000", std::nullopt},
      {"0x8000000000000000", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0x10000000000000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"--5", std::nullopt},
      {"+5", std::nullopt},
      {"5.0", std::nullopt},
      {"1_000", std::nullopt},
      {" 5", std::nullopt},
      {"0X10", std::nullopt},
      {"0x", std::nullopt},
      {"-0x", std::nullopt},
      {"0x-", std::nullopt},
      {"0x--1", std::nullopt},
      {"0xg", std::nullopt},
      {"x10", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    // Comparing the optionals themselves covers both outcomes: a refused text equals nullopt and
    // differs from a parsed 0.
    EXPECT_EQ(parse_script_int(c.text), c.want);
  }
}

// A value has to lie in -32768 to 32767, although it is stored as an unsigned 16-bit word. So
// 65535 and 0xffff are refused even though they would fit the word, and that bit pattern is
// written as -1. Likewise 0x8000 is 32768 and too large, while -0x8000 is -32768 and fits. Error
// texts repeat the value as it was typed, not as a number. In num=1=2 the first equals sign ends
// the key, which leaves 1=2 as the value.
TEST(TextForm, FieldValuesReadAsSixteenBitWords) {
  struct Case {
    std::string_view line;
    std::string_view want;
  } kCases[] = {
      {"block_done num=32767", "if block_done num=32767"},
      {"block_done num=-32768", "if block_done num=-32768"},
      {"block_done num=0x7fff", "if block_done num=32767"},
      {"block_done num=0x7FFF", "if block_done num=32767"},
      {"block_done num=-0x8000", "if block_done num=-32768"},
      {"block_done num=-1", "if block_done num=-1"},
      {"block_done num=-0", "if block_done num=0"},
      {"block_done num=0009", "if block_done num=9"},
      {"block_done num=0x-10", "if block_done num=-16"},
      {"block_done num=-0x-10", "if block_done num=16"},
      {"block_done num=32768", "error: block_done: bad value num=32768"},
      {"block_done num=0x8000", "error: block_done: bad value num=0x8000"},
      {"block_done num=65535", "error: block_done: bad value num=65535"},
      {"block_done num=0xffff", "error: block_done: bad value num=0xffff"},
      {"block_done num=+5", "error: block_done: bad value num=+5"},
      {"block_done num=5.0", "error: block_done: bad value num=5.0"},
      {"block_done num=0X10", "error: block_done: bad value num=0X10"},
      {"block_done num=1_000", "error: block_done: bad value num=1_000"},
      {"block_done num=--5", "error: block_done: bad value num=--5"},
      {"block_done num=-", "error: block_done: bad value num=-"},
      {"block_done num=0x", "error: block_done: bad value num=0x"},
      {"block_done num=", "error: block_done: bad value num="},
      {"block_done num=99999999999999999999", "error: block_done: bad value num=99999999999999999999"},
      {"block_done num=-0x-8000000000000000", "error: block_done: bad value num=-0x-8000000000000000"},
      {"block_done num=1=2", "error: block_done: bad value num=1=2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.line));
    // The rows leave out the leading if, which is added here. The expected text has it again,
    // because write_line puts it in front of a condition, whereas the error texts name the
    // condition alone.
    EXPECT_EQ(reread("if " + std::string(c.line)), c.want);
  }
}

// Words 0, 1 and 2 have the names eq, ge and le, and may also be given as numbers. Any other
// 16-bit value is kept as a raw word, so a script with comp=7 survives reading and writing. Names
// match by exact case and without trailing spaces, and a number outside the signed range, such as
// 40000, is refused.
TEST(TextForm, ComparisonsReadAsTheirWords) {
  struct Case {
    std::string_view text;
    std::optional<std::uint16_t> word;
    // Left empty in the refused rows, where the loop moves on before comparing it.
    std::string_view written;
  } kCases[] = {
      {"eq", 0, "eq"},       {"0", 0, "eq"},      {"-0", 0, "eq"},     {"ge", 1, "ge"},
      {"1", 1, "ge"},        {"le", 2, "le"},     {"2", 2, "le"},      {"3", 3, "3"},
      {"-1", 0xFFFF, "-1"},  {"7", 7, "7"},       {"0x10", 16, "16"},  {"-32768", 0x8000, "-32768"},
      {"EQ", {}, ""},        {"Ge", {}, ""},      {"ne", {}, ""},      {"", {}, ""},
      {"40000", {}, ""},     {"eq ", {}, ""},     {"gt", {}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    const auto comp = parse_comparison(c.text);
    // This has to be an ASSERT: if just one side had a value, the lines below would read an empty
    // optional.
    ASSERT_EQ(comp.has_value(), c.word.has_value());
    if (!comp) continue;
    EXPECT_EQ(comp->word, *c.word);
    // From 3 upward the kind is Other, and the number remains in word alone. For -1 the word is
    // 0xFFFF, the kind is Other, and the text comes back from the word as -1.
    EXPECT_EQ(comp->kind(), *c.word < 3 ? ComparisonKind(*c.word) : ComparisonKind::Other);
    std::string out;
    write_comparison(*comp, out);
    EXPECT_EQ(out, c.written);
  }
}

// A word with the top bit set is written as itself less 65536: 0xFFF6 is 65526, which gives -10.
// This is what keeps written text inside the range the reader accepts.
TEST(TextForm, WordsAreWrittenInSignedDecimal) {
  struct Case {
    std::uint16_t word;
    std::string_view text;
  } kCases[] = {{0, "0"}, {7, "7"}, {32767, "32767"}, {0x8000, "-32768"}, {0xFFFF, "-1"}, {0xFFF6, "-10"}};
  for (const auto& c : kCases) {
    // Starting with text in the string shows that write_word appends and leaves what is already
    // there.
    std::string out = "x=";
    write_word(c.word, out);
    EXPECT_EQ(out, "x=" + std::string(c.text));
  }
}

// Every error text a line can give, byte for byte.
TEST(TextForm, ErrorTextsAreTheFilesOwn) {
  // The rows also fix which fault wins when a line has several. A word without an equals sign
  // comes first, then unknown or repeated keys in line order, then missing or bad values in the
  // order of the field list. So "wait =5" complains of the empty key and not of the missing count,
  // and "cam_look_pos z=1 y=q" reports the missing x before the bad y. A change in the order of
  // the checks changes these texts.
  struct Case {
    std::string_view line;
    std::string_view error;
  } kCases[] = {
      {"if", "empty condition"},
      {"set", "empty setting"},
      {"", "empty instruction"},
      {"if Phase phase=1 comp=eq", "no condition named Phase"},
      {"if in_party_of_two pc=1", "no condition named in_party_of_two"},
      {"if mail pc=1", "no condition named mail"},
      {"set event_done event=3", "no setting named event_done"},
      {"set no_menu", "no setting named no_menu"},
      {"Menu num=1", "no instruction named Menu"},
      {"men num=1", "no instruction named men"},
      {"if phase phase=1 comp", "expected name=value, got comp"},
      {"wait 5", "expected name=value, got 5"},
      {"set status index=1 num num=2", "expected name=value, got num"},
      // Every word is split before any key is checked.
      {"wait when=1 5", "expected name=value, got 5"},
      {"if no_menu num=1", "no_menu has no field num"},
      {"repeatable count=1", "repeatable has no field count"},
      {"wait =5", "wait has no field "},
      {"wait Count=5", "wait has no field Count"},
      {"set phase phase=1 mode=2", "phase has no field mode"},
      {"wait count=1 count=2", "wait: count given twice"},
      {"if status index=1 index=1 num=2 comp=eq", "status: index given twice"},
      {"set scene area=1 area=2", "scene: area given twice"},
      // Pairs are checked in line order: the repeat comes before the stranger.
      {"wait count=1 count=2 when=3", "wait: count given twice"},
      {"wait when=3 count=1 count=2", "wait has no field when"},
      {"if phase phase=1", "phase: missing comp="},
      {"if status index=1 num=2", "status: missing comp="},
      {"if scene area=1 town=2 field=3 dungeon=4 floor=5", "scene: missing block="},
      {"if scene town=2", "scene: missing area="},
      {"set scene town=2", "scene: missing area="},
      {"set in_dungeon town=1 field=2", "in_dungeon: missing dungeon="},
      {"entry code=abc", "entry: missing type="},
      {"entry type=1 code=2 marker=3", "entry: missing param="},
      {"wait", "wait: missing count="},
      {"hodrin_colour", "hodrin_colour: missing code="},
      {"wait count=40000", "wait: bad value count=40000"},
      {"wait count=", "wait: bad value count="},
      {"wait count=65535", "wait: bad value count=65535"},
      {"wait count=0xffff", "wait: bad value count=0xffff"},
      {"affect_on type=0 code=0 bit=0x8000", "affect_on: bad value bit=0x8000"},
      {"if pad mask=0x8000", "pad: bad value mask=0x8000"},
      {"if in_town town=0x8000", "in_town: bad value town=0x8000"},
      {"if near_marker marker=1 bounds=70000 comp=eq", "near_marker: bad value bounds=70000"},
      {"if friendship pc=1 num=2 comp=gt", "friendship: bad value comp=gt"},
      {"if phase phase=1 comp=EQ", "phase: bad value comp=EQ"},
      {"if phase phase=1 comp=", "phase: bad value comp="},
      {"set status_range index=1 lo=2 hi=x", "status_range: bad value hi=x"},
      {"if status_range index=1 lo=2 hi=x", "status_range: bad value hi=x"},
      // The first wrong key of the list is named, whatever the order on the line.
      {"if has_item comp=bad num=x id=1 category=2 pc=0", "has_item: bad value num=x"},
      {"cam_look_pos z=1 y=q", "cam_look_pos: missing x="},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.line));
    // The text names the record without if or set, so a condition and a setting of the same name
    // give the same message, as the two status_range rows show.
    EXPECT_EQ(reread(c.line), "error: " + std::string(c.error));
  }
}

// Canonical form puts the fields in their declared order, one space apart, with numbers in signed
// decimal and comparisons 0 to 2 by name. So comp=1 becomes comp=ge and count=0x10 becomes
// count=16. Rows that are canonical already must come back unchanged.
TEST(TextForm, LinesComeBackInCanonicalForm) {
  struct Case {
    std::string_view line;
    std::string_view canonical;
  } kCases[] = {
      {"if no_menu", "if no_menu"},
      {"if has_item comp=le num=2 id=10 category=3 pc=0", "if has_item pc=0 category=3 id=10 num=2 comp=le"},
      {"if phase phase=4 comp=1", "if phase phase=4 comp=ge"},
      {"if volume num=2 comp=7", "if volume num=2 comp=7"},
      {"if pad mask=-32768", "if pad mask=-32768"},
      {"if mail_5 mail=3", "if mail_5 mail=3"},
      {"if mail_got mail=3", "if mail_got mail=3"},
      {"if in_point num=0", "if in_point num=0"},
      {"if phase phase=2 comp=eq", "if phase phase=2 comp=eq"},
      {"set phase phase=2 comp=eq", "set phase phase=2 comp=eq"},
      {"set status index=5 num=3 comp=le", "set status index=5 num=3 comp=le"},
      {"set status_range index=5 lo=1 hi=9", "set status_range index=5 lo=1 hi=9"},
      {"set block_done num=-1", "set block_done num=-1"},
      {"set scene field=3 dungeon=4 floor=5 block=6 area=1 town=2",
       "set scene area=1 town=2 field=3 dungeon=4 floor=5 block=6"},
      {"repeatable", "repeatable"},
      {"wait count=0x10", "wait count=16"},
      {"wait count=-1", "wait count=-1"},
      {"wait   count=007", "wait count=7"},
      {"affect_on type=0 code=0 bit=-32768", "affect_on type=0 code=0 bit=-32768"},
      {"cam_look_pos z=3 x=1 y=2", "cam_look_pos x=1 y=2 z=3"},
      {"entry type=2 code=15 marker=0 param=-1", "entry type=2 code=15 marker=0 param=-1"},
      {"radiator rotz=8 roty=7 z=6 y=5 x=4 code=3 type=2 rtype=1",
       "radiator rtype=1 type=2 code=3 x=4 y=5 z=6 roty=7 rotz=8"},
      {"hodrin_colour code=4", "hodrin_colour code=4"},
      {"menu num=1", "menu num=1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(reread(c.line), c.canonical);
  }
}

// Fixes the kind number and stored words behind each text. Two names swapped in both reader and
// writer would pass a round trip, but they fail here. Conditions, settings and instructions are
// numbered separately: phase is condition 2 and setting 1.
TEST(TextForm, LinesNameTheirRecordAndItsWords) {
  struct Case {
    std::string_view line;
    // The record type is part of the comparison, so a line read as a setting does not equal a
    // condition with the same kind and words.
    test::LineRecord record;
  } kCases[] = {
      {"if no_menu", ScriptCondition{31, {}}},
      {"if phase phase=2 comp=eq", ScriptCondition{2, {2, 0}}},
      {"set phase phase=2 comp=eq", ScriptSetting{1, {2, 0}}},
      {"if mail_5 mail=3", ScriptCondition{19, {3}}},
      {"if mail_got mail=3", ScriptCondition{17, {3}}},
      {"if in_point num=0", ScriptCondition{4, {0}}},
      {"if block_done num=0", ScriptCondition{1, {0}}},
      {"if pad mask=-32768", ScriptCondition{34, {0x8000}}},
      {"set status index=5 num=3 comp=le", ScriptSetting{8, {5, 3, 2}}},
      {"set status_range index=5 lo=1 hi=9", ScriptSetting{9, {5, 1, 9}}},
      {"if volume num=2 comp=7", ScriptCondition{38, {2, 7}}},
      {"repeatable", ScriptInstruction{3, {}}},
      {"hodrin_colour code=4", ScriptInstruction{136, {4}}},
      {"affect_on type=0 code=0 bit=-32768", ScriptInstruction{74, {0, 0, 0x8000}}},
      {"radiator rtype=1 type=2 code=3 x=4 y=5 z=6 roty=7 rotz=8", ScriptInstruction{44, {1, 2, 3, 4, 5, 6, 7, 8}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.line));
    std::vector<std::string_view> words;
    test::split_words(c.line, words);
    const auto r = test::read_line(words);
    // Stops before the record is dereferenced, since a refused line has an error in its place.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.record);
  }
}

// Every record of the vocabulary, with words that include the ends of the range, is written
// and read back equal, and its text is canonical.
TEST(TextForm, EveryRecordRoundTrips) {
  // Both the seed and the written text go into the trace, so a failing record can be found again.
  for (const std::uint32_t seed : {0u, 1u, 2u, 5u, 9u}) {
    SCOPED_TRACE(seed);
    for (const auto& record : test::seeded_records(seed)) {
      std::string text;
      test::write_line(record, text);
      SCOPED_TRACE(text);
      std::vector<std::string_view> words;
      test::split_words(text, words);
      const auto back = test::read_line(words);
      ASSERT_TRUE(back) << back.error();
      EXPECT_EQ(*back, record);
      std::string again;
      test::write_line(*back, again);
      EXPECT_EQ(again, text);
      // Records without fields, such as no_menu, are where a separator written straight after the
      // name would show.
      EXPECT_FALSE(text.ends_with(' '));
    }
  }
}

// Guards the round trip above. If the seeded words missed the ends of the range, that test would
// still pass while proving less.
TEST(TextForm, SeededWordsReachTheEndsOfTheRange) {
  std::set<std::uint16_t> seen;
  for (const auto& record : test::seeded_records(0))
    std::visit([&](const auto& r) { seen.insert(r.fields().begin(), r.fields().end()); }, record);
  // As signed values these are -32768, -1, 0 and 32767, the places where a slip in sign handling
  // would show first.
  for (const std::uint16_t w : {0x8000, 0xFFFF, 0, 0x7FFF}) EXPECT_TRUE(seen.contains(w)) << w;
}

// Width and alignment are accepted in the format string but have no effect. The phase text is 21
// characters long, so honouring :>40 would put 19 spaces in front of it. The output also lacks the
// if or set that write_line adds.
TEST(TextForm, FormattersWriteTheWholeTextIgnoringWidth) {
  const ScriptCondition c{2, {4, 1}};
  const ScriptSetting s{4, {1, 2, 3, 4, 5, 6}};
  const ScriptInstruction i{10, {2, 15, 0, 0xFFFF}};
  EXPECT_EQ(fmt::format("[{}]", c), "[phase phase=4 comp=ge]");
  EXPECT_EQ(fmt::format("[{:>40}]", c), "[phase phase=4 comp=ge]");
  EXPECT_EQ(fmt::format("[{:<3}]", s), "[scene area=1 town=2 field=3 dungeon=4 floor=5 block=6]");
  EXPECT_EQ(fmt::format("[{:^50}]", i), "[entry type=2 code=15 marker=0 param=-1]");
}

// Keys match whole and by case, so nu finds nothing and Num is apart from num. A repeated key is
// no error at this level: the first pair answers. An empty key is an ordinary key, and a value may
// contain an equals sign.
TEST(TextForm, FieldLookupAnswersTheFirstMatchByteForByte) {
  const FieldPair pairs[] = {{"num", "1"}, {"Num", "2"}, {"num", "3"}, {"", "x=y"}};
  const FieldLookup lookup(pairs);
  EXPECT_EQ(lookup.get("num"), "1");
  EXPECT_EQ(lookup.get("Num"), "2");
  EXPECT_EQ(lookup.get(""), "x=y");
  EXPECT_EQ(lookup.get("nu"), std::nullopt);
  // A field reader asks for its own keys only; extra pairs are the line step's business.
  const auto cond = parse_condition_fields(1, lookup);
  // Condition 1 is block_done, whose one field is num. The lookup holds num twice, and the word
  // must come from the first pair, 1 and not 3.
  ASSERT_TRUE(cond);
  EXPECT_EQ(cond->words[0], 1);
}

}  // namespace
}  // namespace tovel::event
