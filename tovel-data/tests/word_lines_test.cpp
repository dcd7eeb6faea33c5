// The answer files' lines: their words split on blanks, numbered as the file counts them,
// blank and comment lines left out.
#include "tovel/data/word_lines.h"

#include <gtest/gtest.h>

namespace tovel {
namespace {

TEST(WordLines, SplitsOnBlanksAndCountsTheLinesLeftOut) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<WordLine> want;
  } kCases[] = {
      {"nothing", "", {}},
      {"one line without its line feed", "a b", {{1, {"a", "b"}}}},
      {"tabs, a carriage return and runs of blanks", "\ta  b\t c\r\n", {{1, {"a", "b", "c"}}}},
      {"blank and comment lines counted but left out", "# note\n\n   \n#x y\nname 1 #2\n",
       {{5, {"name", "1", "#2"}}}},
      {"a last line without its line feed", "a\nb", {{1, {"a"}}, {2, {"b"}}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<WordLine> got = word_lines(c.text);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].number, c.want[i].number);
      EXPECT_EQ(got[i].words, c.want[i].words);
    }
  }
}

}  // namespace
}  // namespace tovel
