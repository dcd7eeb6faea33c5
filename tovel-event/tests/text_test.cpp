// The script file read and printed: what the printer writes reads back to equal records,
// every reading error names its line, and texts keep every byte.
#include "tovel/event/text.h"

#include <gtest/gtest.h>

#include <set>

#include "event_lists.h"

namespace tovel::event {
namespace {

// Joins the printed events with nothing before or between them. It leaves out the heading comment
// that write_script_text puts first, so the rows below can state their expected text without a
// title, and the last test can compare the two writers.
std::string print_all(const std::vector<ScriptEvent>& events) {
  std::string out;
  for (const ScriptEvent& e : events) out += text::print_event(e);
  return out;
}

// Two checks share one list: the round trip through print and parse, and then a census of what the
// list contained. The census matters because a round trip proves nothing about a keyword or value
// that the generated list never uses.
TEST(Text, PrintedEventsReadBackEqual) {
  const auto events = test::generated_events(66);
  const std::string printed = write_script_text("Volume One", "SLPS-00000", events);
  const auto read = text::parse(printed);
  // ASSERT rather than EXPECT, since the result is dereferenced right after. A failed parse stops
  // the test here and shows the parser's own line and message.
  ASSERT_TRUE(read) << read.error().line << ": " << read.error().message;
  // Equal sizes have to be settled before the loop, which indexes the read list by positions of
  // the generated one.
  ASSERT_EQ(read->size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*read)[i], events[i]);
  }
  // The header is a comment; the rest prints to the same text again.
  EXPECT_EQ(write_script_text("Volume One", "SLPS-00000", *read), printed);

  // The list reaches every keyword, every edge value of every field, every mode kind and
  // events with and without each section.
  std::set<std::uint16_t> instructions, conditions, settings;
  // Words are compared as unsigned, so -32768 appears as 0x8000. Keeping the field position beside
  // the type makes each field count on its own: a type with three fields has to add three pairs,
  // which may come from different instructions.
  std::set<std::pair<std::uint16_t, std::size_t>> edges;  // (type, field) at -32768
  std::set<std::uint32_t> modes;
  // Each flag records that at least one event or record of that shape occurred; all three are
  // needed at the end.
  bool no_messages = false, no_parody = false, named = false;
  // The census walks the events that were read back, not the generated ones, so a value counts
  // only once it has survived printing and parsing.
  for (const ScriptEvent& e : *read) {
    for (const ScriptBlock& b : e.blocks) {
      for (const auto& in : b.instructions) {
        instructions.insert(in.type);
        for (std::size_t j = 0; j < in.fields().size(); ++j)
          if (in.words[j] == 0x8000) edges.insert({in.type, j});
      }
      for (const auto& c : b.conditions) conditions.insert(c.kind);
      for (const auto& s : b.settings) settings.insert(s.id);
    }
    // The comma makes both expressions the body of the loop, so the name check also runs for each
    // message. Splitting them into two statements needs braces.
    for (const auto& m : e.messages) modes.insert(m.mode), named |= m.name.has_value();
    no_messages |= e.messages.empty();
    // An event without either section does not count here; the case wanted is messages present
    // with parody absent.
    no_parody |= e.parody.empty() && !e.messages.empty();
  }
  // These sets hold distinct values, so a size equal to the constant means the whole range was
  // met. Adding an instruction type, condition kind or setting id makes this fail until the
  // generated list uses it.
  EXPECT_EQ(instructions.size(), kInstructionTypes);
  EXPECT_EQ(conditions.size(), kConditionKinds);
  EXPECT_EQ(settings.size(), kSettingIds);
  std::size_t instruction_fields_total = 0;
  // Sums the word counts over the types, which gives the number of (type, field) pairs there are.
  // Types with 0, 2 and 3 words, for instance, would call for 5 pairs in the set.
  for (std::uint16_t t = 0; t < kInstructionTypes; ++t) instruction_fields_total += *instruction_word_count(t);
  EXPECT_EQ(edges.size(), instruction_fields_total);
  // 9 and 10 sit on either side of the printer's change of base: 9 prints in decimal and 10 as
  // 0xa, as the searches below confirm. 0xFFFFFFFF is the widest value a mode can hold.
  for (const std::uint32_t m : {0u, 9u, 10u, 0xFFFFFFFFu}) EXPECT_TRUE(modes.contains(m)) << m;
  EXPECT_TRUE(no_messages && no_parody && named);
  EXPECT_NE(printed.find("mode=0xffffffff"), std::string::npos);
  // The trailing blank asks for a mode 9 record with a name or line after it on the same row.
  EXPECT_NE(printed.find("mode=9 "), std::string::npos);
  EXPECT_NE(printed.find("mode=0xa"), std::string::npos);
}

// Opening lines that the error rows build on.
constexpr std::string_view kHead = "event 1\nopen\nblock\n";
constexpr std::string_view kRecords = "event 1\nopen\nend\nmessages\n";

// Both parts are copied into strings because the standard library's operator+ does not join two
// string views before C++26.
std::string with(std::string_view head, std::string_view rest) { return std::string(head) + std::string(rest); }

TEST(Text, EveryErrorNamesItsLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
    std::uint32_t line;
  } cases[] = {
      {"unterminated", "event 1 label=\"abc\n", "unterminated string", 1},
      {"unterminated after a backslash", "# x\nevent 1 label=\"abc\\", "unterminated string", 2},
      {"lexing comes first", "bogus\nevent 1 label=\"abc", "unterminated string", 2},
      {"no header", "open\n", "expected event NUMBER [label=\"...\"]", 1},
      {"header of four tokens", "event 1 label=\"\" x\n", "expected event NUMBER [label=\"...\"]", 1},
      {"bad event number", "\n\nevent x\n", "bad event number x", 3},
      {"third header token", "event 1 name=\"a\"\nopen\nend\n", "unexpected name=\"a\"", 1},
      {"no open", "event 1\nblock\n", "expected open", 2},
      {"no open at the end", "event 1\n", "expected open", 0},
      {"no end of the body", with(kHead, "  repeatable\n"), "no end", 0},
      {"no end of a section", with(kRecords, "  0 mode=1\n"), "no end", 0},
      {"block with two words", with(kHead, "block 1 2\n"), "block takes at most its index", 4},
      {"bad block index", with(kHead, "block one\n"), "bad block index one", 4},
      {"block index", with(kHead, "block 0x2\n"), "block 2 is block 1", 4},
      {"if after an instruction", with(kHead, "  repeatable\n  if event_done event=1\n"), "if after an instruction",
       5},
      {"set after if", with(kHead, "  if event_done event=1\n  set block_done num=1\n"),
       "set after if or an instruction", 5},
      {"set after an instruction", with(kHead, "  repeatable\n  set block_done num=1\n"),
       "set after if or an instruction", 5},
      {"instruction before a block", "event 1\nopen\n  repeatable\n", "repeatable before the first block", 3},
      {"set before a block", "event 1\nopen\n  set block_done num=1\n", "set before the first block", 3},
      {"record index", with(kRecords, "  first mode=1\n"), "expected a record index, got first", 5},
      {"record position", with(kRecords, "  0 mode=1\n  2 mode=1\n"), "record 2 is record 1", 6},
      {"bad mode", with(kRecords, "  0 mode=nine\n"), "bad mode nine", 5},
      {"mode too large", with(kRecords, "  0 mode=4294967296\n"), "number too large to fit in target type", 5},
      {"mode too small", with(kRecords, "  0 mode=-2147483649\n"), "number too small to fit in target type", 5},
      {"second name", with(kRecords, "  0 mode=1 name=\"a\" name=\"b\"\n"), "name= comes once, before the lines", 5},
      {"name after a line", with(kRecords, "  0 mode=1 \"a\" name=\"b\"\n"), "name= comes once, before the lines", 5},
      {"fourth line", with(kRecords, "  0 mode=1 \"a\" \"b\" \"c\" \"d\"\n"), "at most three lines", 5},
      {"no mode", with(kRecords, "  0 name=\"a\"\n"), "missing mode=", 5},
      {"record token", with(kRecords, "  0 mode=1 loud\n"), "unexpected loud", 5},
      {"label not quoted", "event 1 label=abc\n", "not a quoted string: abc", 1},
      {"name not quoted", with(kRecords, "  0 mode=1 name=abc\n"), "not a quoted string: abc", 5},
      {"bad escape", "event 1 label=\"\\n\"\n", "bad escape \\n", 1},
      {"bad hex escape", "event 1 label=\"\\xg1\"\n", "bad escape \\xg1", 1},
      {"no Shift-JIS code", "event 1 label=\"smile \xf0\x9f\x98\x80\"\n",
       "\xf0\x9f\x98\x80 has no Shift-JIS code", 1},
      {"line without its code", with(kRecords, "  0 mode=1 \"\xc3\xa9\"\n"), "\xc3\xa9 has no Shift-JIS code", 5},
      {"empty condition", with(kHead, "  if\n"), "empty condition", 4},
      {"empty setting", with(kHead, "  set\n"), "empty setting", 4},
      {"unknown instruction", with(kHead, "  jump\n"), "no instruction named jump", 4},
      {"unknown condition", with(kHead, "  if jump\n"), "no condition named jump", 4},
      {"unknown setting", with(kHead, "  set jump\n"), "no setting named jump", 4},
      {"field without =", with(kHead, "  wait 10\n"), "expected name=value, got 10", 4},
      {"field of no field", with(kHead, "  if no_menu num=1\n"), "no_menu has no field num", 4},
      {"event condition field", "event 1\nopen\n  if pad\n", "pad: missing mask=", 3},
      {"missing field", with(kHead, "  pc_put pc=1 x=2 z=3\n"), "pc_put: missing y=", 4},
      {"bad value", with(kHead, "  set status index=1 num=2 comp=gt\n"), "status: bad value comp=gt", 4},
      {"second event fails", with(kHead, "end\nevent 2\nopen\nblock 1\n"), "block 1 is block 0", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = text::parse(c.text);
    // Must stop the test on a successful read, because error() may only be asked of a failed
    // result. It also ends the loop, so later rows do not run after such a failure.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, c.message);
    EXPECT_EQ(read.error().line, c.line);
  }
}

// Covers input that is accepted in a looser form than the printer writes: hexadecimal numbers,
// missing labels and block indexes, fields in another order, parody ahead of messages. The printed
// column shows the one form they all settle into.
TEST(Text, EdgeCasesReadAsTheFormatSays) {
  // Each text either reads, and then prints as `printed`, or fails with `error` on `line`.
  struct Case {
    const char* name;
    // A repeated mode= is accepted and the last one wins, unlike a repeated instruction field,
    // which is an error. In "mode edges" 4294967295 gives way to -2147483648, whose 32 bits print
    // as 0x80000000. Modes thus accept both the signed and the unsigned 32-bit range, while an
    // instruction word such as 40000 is refused.
    std::string text;
    // Empty both for rows that fail and for texts that read as no events at all, so this column
    // cannot tell the two apart; the error column does.
    std::string printed;
    // Left empty by rows that should read, and that emptiness selects the branch in the loop. A
    // failing row therefore has to give its message, or it would be checked as a success.
    std::string error = {};
    std::uint32_t line = 0;
  } cases[] = {
      {"empty file", "", ""},
      {"comments and blank lines", "# one\n\n   \t\n# two", ""},
      {"no label", "event 7\nopen\nend\n", "event 7 label=\"\"\nopen\nend\n"},
      {"hexadecimal number", "event 0x10\nopen\nend", "event 16 label=\"\"\nopen\nend\n"},
      {"highest number", "event 65535\nopen\nend", "event 65535 label=\"\"\nopen\nend\n"},
      {"number too high", "event 65536\nopen\nend\n", "", "bad event number 65536", 1},
      {"negative number", "event -1\nopen\nend\n", "", "bad event number -1", 1},
      {"carriage returns", "event 1\r\nopen\r\nblock\r\n  repeatable\r\nend\r\n",
       "event 1 label=\"\"\nopen\nblock 0\n  repeatable\nend\n"},
      {"wide blanks", "event\xe3\x80\x80" "1\xc2\xa0label=\"a b\"\nopen\xe2\x80\x83\nend\n",
       "event 1 label=\"a b\"\nopen\nend\n"},
      {"blocks without their index", "event 1\nopen\nblock\nblock\n  repeatable\nend\n",
       "event 1 label=\"\"\nopen\nblock 0\nblock 1\n  repeatable\nend\n"},
      {"first block indexed 1", "event 1\nopen\nblock 1\nend\n", "", "block 1 is block 0", 3},
      {"if before and after a block", "event 1\nopen\n  if in_town town=2\nblock\n  if in_town town=3\nend\n",
       "event 1 label=\"\"\nopen\n  if in_town town=2\nblock 0\n  if in_town town=3\nend\n"},
      {"hash inside quotes", "event 1 label=\"a # b\"\nopen\nend\n", "event 1 label=\"a # b\"\nopen\nend\n"},
      {"hash after a token", "event 1 label=\"x\"#note\nopen#\nend# more\n", "event 1 label=\"x\"\nopen\nend\n"},
      {"escaped quote", "event 1 label=\"a\\\"b\"\nopen\nend\n", "event 1 label=\"a\\\"b\"\nopen\nend\n"},
      {"escape and letter", "event 1 label=\"\\x41A\\x+b\"\nopen\nend\n", "event 1 label=\"AA\\x0b\"\nopen\nend\n"},
      {"single-digit escape", "event 1 label=\"\\xA\"\nopen\nend\n", "event 1 label=\"\\x0a\"\nopen\nend\n"},
      {"escape of A and Z", "event 1 label=\"\\xAZ\"\nopen\nend\n", "", "bad escape \\xAZ", 1},
      {"backslash n", "event 1 label=\"\\n\"\nopen\nend\n", "", "bad escape \\n", 1},
      {"kanji", "event 1 label=\"\xe4\xba\x9c\xe3\x81\x82\"\nopen\nend\n",
       "event 1 label=\"\xe4\xba\x9c\xe3\x81\x82\"\nopen\nend\n"},
      {"lead byte before a blank", "event 1 label=\"\\x81\\x20\\x81\"\nopen\nend\n",
       "event 1 label=\"\\x81\\x20\\x81\"\nopen\nend\n"},
      {"control characters as escapes", "event 1 label=\"\\x7f\\x80\\x1b\"\nopen\nend\n",
       "event 1 label=\"\\x7f\\x80\\x1b\"\nopen\nend\n"},
      {"a typed control character", "event 1 label=\"\x7f\"\nopen\nend\n", "event 1 label=\"\\x7f\"\nopen\nend\n"},
      {"yen sign and overline", "event 1 label=\"\xc2\xa5\xe2\x80\xbe\"\nopen\nend\n",
       "event 1 label=\"\\\\~\"\nopen\nend\n"},
      {"four lines", with(kRecords, "  0 mode=1 \"a\" \"b\" \"c\" \"d\"\nend\n"), "", "at most three lines", 5},
      {"name after a line", with(kRecords, "  0 mode=1 \"a\" name=\"b\"\nend\n"), "",
       "name= comes once, before the lines", 5},
      {"name without mode", with(kRecords, "  0 name=\"a\"\nend\n"), "", "missing mode=", 5},
      {"mode -1", with(kRecords, "  0 mode=-1 name=\"\" \"\"\nend\n"),
       "event 1 label=\"\"\nopen\nend\nmessages\n  0 mode=0xffffffff name=\"\" \"\"\nend\n"},
      {"mode edges", with(kRecords, "  0 \"a\" mode=4294967295 mode=-2147483648\n  1 mode=0x9\nend\n"),
       "event 1 label=\"\"\nopen\nend\nmessages\n  0 mode=0x80000000 \"a\"\n  1 mode=9\nend\n"},
      {"empty section, then another", with(kRecords, "end\nmessages\n  0 mode=2\nend\nparody\nend\n"),
       "event 1 label=\"\"\nopen\nend\nmessages\n  0 mode=2\nend\n"},
      {"parody first", "event 1\nopen\nend\nparody\n  0 mode=1\nend\nmessages\n  0 mode=2\nend\n",
       "event 1 label=\"\"\nopen\nend\nmessages\n  0 mode=2\nend\nparody\n  0 mode=1\nend\n"},
      {"second full section", with(kRecords, "  0 mode=1\nend\nmessages\n  0 mode=2\nend\n"), "",
       "expected event NUMBER [label=\"...\"]", 7},
      {"no end at the end", "event 1\nopen\nblock\n  repeatable", "", "no end", 0},
      {"fields in any order", with(kHead, "  npc_walk_pos z=3 npc=1 y=-2 x=0x7fff\nend\n"),
       "event 1 label=\"\"\nopen\nblock 0\n  npc_walk_pos npc=1 x=32767 y=-2 z=3\nend\n"},
      {"wait count twice", with(kHead, "  wait count=1 count=2\nend\n"), "", "wait: count given twice", 4},
      {"wait cnt", with(kHead, "  wait cnt=1\nend\n"), "", "wait has no field cnt", 4},
      {"wait alone", with(kHead, "  wait\nend\n"), "", "wait: missing count=", 4},
      {"wait 40000", with(kHead, "  wait count=40000\nend\n"), "", "wait: bad value count=40000", 4},
      {"comp words", with(kHead, "  set phase phase=1 comp=le\n  if phase phase=-1 comp=3\nend\n"),
       "event 1 label=\"\"\nopen\nblock 0\n  set phase phase=1 comp=le\n  if phase phase=-1 comp=3\nend\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = text::parse(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error().line << ": " << read.error().message;
      const std::string printed = print_all(*read);
      EXPECT_EQ(printed, c.printed);
      // Reads the normalized text once more: the printer may change the spelling but not the
      // records. A label typed with a yen sign, for example, becomes the byte 0x5C and prints as
      // an escaped backslash, which reads back to the same byte.
      const auto again = text::parse(printed);
      ASSERT_TRUE(again);
      EXPECT_EQ(*again, *read);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message, c.error);
      EXPECT_EQ(read.error().line, c.line);
    }
  }
}

// Quoting works on Shift-JIS bytes and has to be reversible, so a character is written as UTF-8
// only where it leads back to the same code. 0xED40 and 0xFA5C stand for the same kanji; reading
// it gives 0xFA5C, so 0xED40 stays as escapes. Pairs are taken whole, otherwise the 0x5C trail
// byte of 0x83 0x5C would be escaped as a backslash.
TEST(Text, QuotingKeepsEveryByte) {
  struct Case {
    const char* name;
    // The "controls" row passes its length, 7, because it begins with a zero byte and a plain
    // literal would end there, leaving an empty string.
    std::string bytes;
    std::string quoted;
  } cases[] = {
      {"empty", "", "\"\""},
      {"quote and backslash", "a\"b\\", "\"a\\\"b\\\\\""},
      {"kanji and kana", "\x88\x9f\x82\xa0", "\"\xe4\xba\x9c\xe3\x81\x82\""},
      {"trail byte that is a backslash", "\x83\x5c", "\"\xe3\x82\xbd\""},
      {"half-width kana", "\xb1\xdf", "\"\xef\xbd\xb1\xef\xbe\x9f\""},
      {"lone lead byte", "a\x81", "\"a\\x81\""},
      {"lead before a blank", "\x81\x20", "\"\\x81\\x20\""},
      {"lead before a quote", "\x81\x22", "\"\\x81\\x22\""},
      {"controls", std::string("\x00\x0a\x7f\x80\xa0\xfd\xff", 7), "\"\\x00\\x0a\\x7f\\x80\\xa0\\xfd\\xff\""},
      {"user-defined row", "\xf0\x40", "\"\\xf0\\x40\""},
      {"duplicated code", "\xed\x40", "\"\\xed\\x40\""},
      {"the code of a duplicated character", "\xfa\x5c", "\"\xe7\xba\x8a\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string quoted;
    text::quote(c.bytes, quoted);
    EXPECT_EQ(quoted, c.quoted);
    // Unquotes what quote produced rather than the expected column, so the round trip is tested
    // even when the spelling differs from the row.
    const auto back = text::unquote(quoted);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, c.bytes);
  }
  // These texts have no expected spelling; only the return to the same bytes is checked. A refused
  // literal also compares unequal to the string, so it fails here without a separate assertion.
  for (const std::string& bytes : test::byte_class_texts()) {
    std::string quoted;
    text::quote(bytes, quoted);
    EXPECT_EQ(text::unquote(quoted), bytes) << quoted;
  }
}

// A lone quote mark is refused because it cannot both open and close a literal. A backslash
// between two quote marks passes that outer check, but then has nothing left to escape. A hex
// escape may carry a plus sign if a digit follows: \x+b is accepted above, while \x+ and \x-1 are
// refused here.
TEST(Text, UnquoteRefusesWhatIsNoLiteral) {
  struct Case {
    std::string token;
    // Errors name whole characters, so a kanji after the backslash appears complete. A byte that
    // is not valid UTF-8 is shown as the replacement character U+FFFD.
    std::string error;
  } cases[] = {
      {"\"", "not a quoted string: \""},
      {"abc", "not a quoted string: abc"},
      {"\"abc", "not a quoted string: \"abc"},
      {"\"\\x\"", "bad escape \\x"},
      {"\"\\x+\"", "bad escape \\x+"},
      {"\"\\x-1\"", "bad escape \\x-1"},
      {"\"\\x\xe4\xba\x9c\"", "bad escape \\x\xe4\xba\x9c"},
      {"\"\\\xe4\xba\x9c\"", "bad escape \\\xe4\xba\x9c"},
      {"\"\\\"", "bad escape \\"},
      {"\"\xff\"", "\xef\xbf\xbd has no Shift-JIS code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const auto read = text::unquote(c.token);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
  }
}

// Only a line feed ends a line; a carriage return is a blank like the others and merely parts
// tokens. The ideographic space U+3000 is a blank too, but the zero-width space U+200B is not and
// stays within its token.
TEST(Text, LinesCutIntoTokens) {
  struct Case {
    const char* name;
    // Some literals are split after a hex escape because C++ lets such an escape take in as many
    // hex digits as follow. Written unsplit, the b after \x80 would become part of the number.
    std::string text;
    // Pairs a source line number with its tokens. Lines without tokens are dropped, so position
    // and number differ: in the second row the only entry stands at index 0 but is numbered 4.
    std::vector<std::pair<std::uint32_t, std::vector<std::string_view>>> lines;
  } cases[] = {
      {"blanks and tabs", "a  b\tc\n", {{1, {"a", "b", "c"}}}},
      {"empty and comment lines dropped", "\n# x\n  \n a\n", {{4, {"a"}}}},
      {"comment inside a token", "ab#cd ef\n", {{1, {"ab"}}}},
      {"quoted run in the middle", "x=\"a b # c\"y z", {{1, {"x=\"a b # c\"y", "z"}}}},
      {"escaped quote stays inside", "\"a\\\" b\" c", {{1, {"\"a\\\" b\"", "c"}}}},
      {"carriage return before the line feed", "a\r\nb\r", {{1, {"a"}}, {2, {"b"}}}},
      {"a carriage return inside a line", "a\rb\n", {{1, {"a", "b"}}}},
      {"wide blanks", "a\xe3\x80\x80" "b\xc2\x85" "c\xe2\x80\xaf" "d\xe2\x81\x9f" "e",
       {{1, {"a", "b", "c", "d", "e"}}}},
      {"other wide characters", "\xe4\xba\x9c\xe2\x80\x8b", {{1, {"\xe4\xba\x9c\xe2\x80\x8b"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lexed = text::lex(c.text);
    ASSERT_TRUE(lexed);
    // Guards the indexing below, as a shorter result would otherwise be read past its end.
    ASSERT_EQ(lexed->lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(lexed->lines[i].number, c.lines[i].first);
      EXPECT_EQ(std::vector<std::string_view>(lexed->lines[i].tokens.begin(), lexed->lines[i].tokens.end()),
                c.lines[i].second);
    }
  }
  const auto open = text::lex("a\n\"b\n");
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error(), (text::TextError{"unterminated string", 2}));
  // The text ends right after a backslash, so the escape has no character to take. The lexer has
  // to report an open string here instead of stepping beyond the end.
  const auto backslash = text::lex("\"b\\");
  ASSERT_FALSE(backslash);
  EXPECT_EQ(backslash.error().line, 1u);
}

TEST(Text, ScriptFileStartsWithItsVolume) {
  const auto events = test::generated_events(2);
  const std::string file = write_script_text("The Title", "SLPS-12345", events);
  const std::string head = "# The Title SLPS-12345: the event scripts and messages, read from the disc by tovel-build.\n";
  ASSERT_TRUE(file.starts_with(head));
  // Everything after the heading must equal the bare events, which rules out a blank line or other
  // separator between the two.
  EXPECT_EQ(file.substr(head.size()), print_all(events));
  // With no events the heading stands alone, still closed by its line feed.
  EXPECT_EQ(write_script_text("T", "S", {}), "# T S: the event scripts and messages, read from the disc by tovel-build.\n");
}

}  // namespace
}  // namespace tovel::event
