// The demonstration's answers file: each shape's words read, the lines that do not read
// refused with their sentence, and a keyed answer found by its key.
#include "tovel/data/demo_answers.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace tovel::answers {
namespace {

// Holds the first 13 of a town's 14 words, from the key at index 0 to 96 at index 12. The seed at
// index 13 is left off so that a test can append its own.
constexpr std::string_view kTown = "town 3 twn03 600 700.5 0 1.5 1500 9000 0 70 48 64 96";

TEST(DemoAnswers, ReadsEachShapesWordsAndFindsThemByNameAndKey) {
  // The text mixes what the reader must tolerate: a comment, a blank line, leading spaces, a
  // carriage return before the newline, and hexadecimal next to decimal numbers.
  const std::string text = fmt::format(
      "# comment\n\n  run_speed 30.0\r\nmember_motion 180 2.0 0 -32768 0x6000 32767\n{} 0x7\ntown 0 a.qrs 0 0 0 0 0 0 0 0 0 0 0 -\n",
      kTown);
  auto read = Answers::read(text);
  ASSERT_TRUE(read) << read.error();
  // Six lines of text give four answers, as the comment and the blank line yield none.
  ASSERT_EQ(read->all().size(), 4u);
  const Answer* run = read->find("run_speed");
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->real(0), 30.0f);
  EXPECT_EQ(run->line, 3u);
  const Answer* motion = read->find("member_motion");
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion->real(0), 180.0f);
  EXPECT_EQ(motion->whole(3), -32768);
  EXPECT_EQ(motion->whole(4), 0x6000);
  // Two towns share the name, so the key picks between them. The key is also the answer's word 0,
  // which puts the file name at index 1.
  const Answer* three = read->find("town", 3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->text(1), "twn03");
  EXPECT_EQ(three->real(3), 700.5f);
  EXPECT_EQ(three->whole(12), 96);
  EXPECT_FALSE(three->none(13));
  EXPECT_EQ(three->whole(13), 7);
  const Answer* zero = read->find("town", 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(zero->none(13)) << "a seed of - is none";
  EXPECT_EQ(read->find("town", 1), nullptr);
  EXPECT_EQ(read->find("boss"), nullptr);
  // An empty text is a success without answers, not an error.
  EXPECT_TRUE(Answers::read("")->all().empty());
}

TEST(DemoAnswers, RefusesALineThatDoesNotReadWithItsNumber) {
  // The messages count words from 1 while the accessors count from 0. A seed that is reported as
  // word 14 is therefore read with whole(13).
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  } kCases[] = {
      {"an unknown name", "# a\nboss 3 x", "line 2: no answer is called boss"},
      {"too few words", "run_speed", "line 1: run_speed takes 1 words, not 0"},
      {"too many words", "run_speed 1 2", "line 1: run_speed takes 1 words, not 2"},
      {"no float", "run_speed fast", "line 1: run_speed word 1: fast is no float"},
      {"an endless float", "run_speed inf", "line 1: run_speed word 1: inf is no float"},
      {"none where none is not allowed", "run_speed -", "line 1: run_speed word 1: - is no float"},
      {"an angle past its range", "member_motion 1 1 0 0 32768 0",
       "line 1: member_motion word 5: 32768 is no angle -32768 to 32767"},
      {"a key past its range", "town 256 a 0 0 0 0 0 0 0 0 0 0 0 -",
       "line 1: town word 1: 256 is no key 0 to 255"},
      {"a byte past its range", "town 0 a 0 0 0 0 0 0 0 0 0 0 256 -", "line 1: town word 13: 256 is no byte 0 to 255"},
      {"a seed past 32 bits", "town 0 a 0 0 0 0 0 0 0 0 0 0 0 0x100000000",
       "line 1: town word 14: 0x100000000 is no whole number 0 to 2^32-1"},
      {"a negative seed", "town 0 a 0 0 0 0 0 0 0 0 0 0 0 -1", "line 1: town word 14: -1 is no whole number 0 to 2^32-1"},
      {"a file name with a slash", "town 0 a/b 0 0 0 0 0 0 0 0 0 0 0 -", "line 1: town word 2: a/b is no file name"},
      {"a file name too long", "town 0 abcdefghijklmnopqrstuvwxyz012345 0 0 0 0 0 0 0 0 0 0 0 -",
       "line 1: town word 2: abcdefghijklmnopqrstuvwxyz012345 is no file name"},
      {"a whole number with junk", "member_motion 1 1 0 0 0x6g 0", "line 1: member_motion word 5: 0x6g is no angle -32768 to 32767"},
      {"an answer given twice", "run_speed 1\nrun_speed 2", "line 2: run_speed was given before"},
      {"a town given twice", "town 0 a 0 0 0 0 0 0 0 0 0 0 0 -\ntown 0 b 0 0 0 0 0 0 0 0 0 0 0 -",
       "line 2: town 0 was given before"},
  };
  // The whole sentence is compared, so a change of wording, word number or range in the reader has
  // to be made here too. For a duplicate the line named is the later one, and for towns it is the
  // key that makes the duplicate: the second town 0 is refused although its file name differs.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto read = Answers::read(c.text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.want);
  }
}

TEST(DemoAnswers, EveryShapeIsReadable) {
  for (const Shape& s : shapes()) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(s.words.empty());
    EXPECT_FALSE(s.what.empty());
    // Fails as soon as a shape uses a character outside this set, so a new kind of word has to be
    // added here as well. The space and the question mark are part of the set.
    for (char c : s.words) EXPECT_NE(std::string_view("kfiuabn? ").find(c), std::string_view::npos);
  }
}

}  // namespace
}  // namespace tovel::answers
