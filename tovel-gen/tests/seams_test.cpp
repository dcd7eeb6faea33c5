// The finders' seams: the default's message, answers installed in process, and canned
// answers read from text.
#include <gtest/gtest.h>

#include "tovel/gen/seams.h"

namespace tovel::seam {
namespace {

// One seam goes through its whole life here: the default message, an installed answer, then
// removal back to the default.
TEST(Seams, AnswerWhatIsInstalledAndSayWhatIsNotPorted) {
  EXPECT_EQ(find("test.nothing", 1).error(), "GLE: test.nothing is not ported yet");
  // The answer is worked out from the volume index, so index 3 gives 3 + 10 = 13.
  install("test.count", [](std::uint8_t v) -> std::expected<Answer, std::string> { return Answer{v + 10u}; });
  EXPECT_EQ(find("test.count", 3).value(), Answer{13});
  install("test.count", nullptr);
  EXPECT_EQ(find("test.count", 0).error(), "SAL: test.count is not ported yet");
}

TEST(Seams, ReadCannedAnswers) {
  struct Case {
    const char* name;
    const char* text;
    std::string error;
  } cases[] = {
      {"lines of answers", "# canned\n\ntest.canned 2 0x00311730 1f\r\ntest.canned 4\n", ""},
      {"no volume", "test.canned\n", "line 1: a seam's name and a volume 1 to 4"},
      {"volume 0", "ok 1 1\ntest.canned 0 1\n", "line 2: 0 is no volume 1 to 4"},
      {"volume 5", "test.canned 5 1\n", "line 1: 5 is no volume 1 to 4"},
      {"not hexadecimal", "test.canned 1 0xg1\n", "line 1: 0xg1 is no hexadecimal word"},
      {"too wide", "test.canned 1 100000000\n", "line 1: 100000000 is no hexadecimal word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before installed, so the lookups below see this case's text alone.
    install("test.canned", nullptr);
    auto r = install_canned(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      // The text counts volumes from 1 and find from 0, so the line for volume 2 answers index 1.
      // Volume 4's line has no words and gives an empty Answer, while volume 1, with no line,
      // still fails.
      EXPECT_EQ(find("test.canned", 1).value(), (Answer{0x00311730, 0x1f}));
      EXPECT_EQ(find("test.canned", 3).value(), Answer{});
      EXPECT_EQ(find("test.canned", 0).error(), "SAL: test.canned is not ported yet");
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      EXPECT_FALSE(find("test.canned", 0));
    }
  }
  // Installed answers outlast a test, so the last case's are removed.
  install("test.canned", nullptr);
}

}  // namespace
}  // namespace tovel::seam
