// The bug report's text, its scrub of private names, its link, and the newest log's end.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "iso_builder.h"
#include "tovel/launcher/report.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;
using std::nullopt;
using std::optional;
using std::string;

// scrub() takes the home folder as plain text wherever it occurs, even inside a longer path, but
// the user name only as a word of its own. Letters, _, - and . beside the name make it part of
// another word; spaces, commas and parentheses do not.
TEST(Report, ScrubsTheHomeFolderAndTheUserNameStandingAlone) {
  // A home of "/" is kept since every slash would turn into ~. In the row about length, U+023A is
  // two bytes and its lower case U+2C65 three, so positions in the lowered text no longer fit the
  // original.
  struct Case {
    const char* name;
    optional<string> home, user;
    const char* text;
    const char* want;
  } cases[] = {
      {"a plain substring of the home", "/home/al", nullopt, "/home/alice/x", "~ice/x"},
      {"backslashed spelling", "/home/al", nullopt, "C:\\home\\al\\x and /home/al", "C:~\\x and ~"},
      {"a one-byte home is kept", "/", nullopt, "/a/b", "/a/b"},
      {"two-letter user kept", nullopt, "Al", "Al al", "Al al"},
      {"user in any case, alone", nullopt, "ann", "Ann ANN anna ann_x x-ann ann.log (ann)",
       "<user> <user> anna ann_x x-ann ann.log (<user>)"},
      {"a lower case of another length keeps the name", nullopt, "ann", "ann \xC8\xBA", "ann \xC8\xBA"},
      {"spaces and UTF-8 in both", "/home/J\xC3\xB6rg M\xC3\xBCller", "J\xC3\xB6rg M\xC3\xBCller",
       "/home/J\xC3\xB6rg M\xC3\xBCller/x, j\xC3\xB6rg m\xC3\xBCller said", "~/x, <user> said"},
      {"a letter beside it is a word", nullopt, "ann", "\xC3\xA9" "ann", "\xC3\xA9" "ann"},
      {"nothing set", nullopt, nullopt, "/home/x", "/home/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(report::scrub(c.text, c.home, c.user), c.want);
  }
}

TEST(Report, ComposesTheMarkdownAndLeavesNoPrivateName) {
  // The fields are filled by position: the two versions, system, GPU, discs, save folder, log
  // name, log lines. Swapping two strings would still compile.
  ReportFacts f{"0.1.4", "tovel-game build abc", "linux x86_64", string(report::kStillLooking),
                {"Saltwhirl (none): No disc", "Gleamrot (none): No disc", "Fernhold (none): No disc",
                 "Brackmoore (none): No disc"},
                "/home/o'neil smith/memcard", "game-1.log", {"opened /home/o'neil smith/a.iso", "hi O'neil"}};
  // The home folder is found in the save folder and in the log line alike, and the user name
  // matches in another case: "hi O'neil" becomes "hi <user>".
  const string text = report::compose(f, "/home/o'neil smith", "o'neil");
  EXPECT_EQ(text,
            "**What happened** (where you were, what you did, what you expected):\n\n\n\n"
            "**System**\n\n- tovel-quodle 0.1.4, tovel-game build abc\n- OS: linux x86_64\n"
            "- GPU: (still being looked up)\n\n**Discs**\n\n- Saltwhirl (none): No disc\n- Gleamrot (none): No disc\n"
            "- Fernhold (none): No disc\n- Brackmoore (none): No disc\n\nSave folder: ~/memcard\n\n"
            "**Last lines of game-1.log**\n\n```\nopened ~/a.iso\nhi <user>\n```\n");
  // Without lines the whole log section goes, heading included, although log_name is still set.
  f.log_lines.clear();
  EXPECT_EQ(report::compose(f, nullopt, nullopt).find("Last lines"), string::npos);
}

TEST(Report, EncodesTheIssueLinkAndCutsALongBody) {
  EXPECT_EQ(report::url_encode("a b\n%&~-._\xC3\xA9"), "a%20b%0A%25%26~-._%C3%A9");
  const string page = "https://host.invalid/o/r/issues/new";
  EXPECT_EQ(report::issue_url(page, "", "x y"), page + "?title=&body=x%20y");
  const string whole(6000, 'a');
  // 6000 bytes pass whole; one more brings the cut. The note is added on top of the 6000 that are
  // kept, so a cut body ends up longer than the limit.
  EXPECT_EQ(report::issue_url(page, "", whole), page + "?title=&body=" + whole);
  const string note = report::url_encode("\n...\n(cut: \"Copy bug report\" has all of it)");
  EXPECT_EQ(report::issue_url(page, "", whole + "b"), page + "?title=&body=" + whole + note);
  // A two-byte letter across byte 6000 is left out whole.
  const string split = string(5999, 'a') + "\xC3\xA9";
  EXPECT_EQ(report::issue_url(page, "", split), page + "?title=&body=" + string(5999, 'a') + note);
}

TEST(Report, ReadsTheOsNameAndShortensLongPaths) {
  const fs::path dir = test::scratch_dir("report_os");
  struct Case {
    const char* name;
    const char* file;
    const char* want;
  } cases[] = {
      {"quoted", "NAME=x\nPRETTY_NAME=\"Deck OS 3.5\"\n", "Deck OS 3.5 (linux x86_64)"},
      {"unquoted, CRLF", "PRETTY_NAME=Plain 1\r\n", "Plain 1 (linux x86_64)"},
      {"empty value", "PRETTY_NAME=\"\"", " (linux x86_64)"},
      {"no such line", "NAME=x\n", "linux x86_64"},
      {"not UTF-8", "PRETTY_NAME=\xFF\n", "linux x86_64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening the stream empties the file, so each row replaces the text of the one before. A
    // value that is not UTF-8 counts as no name at all.
    std::ofstream(dir / "os-release", std::ios::binary) << c.file;
    EXPECT_EQ(report::os_description(dir / "os-release"), c.want);
  }
  EXPECT_EQ(report::os_description(dir / "missing"), "linux x86_64");

  const string ninety(90, 'x');
  EXPECT_EQ(shorten_middle(ninety), ninety);
  // Counted in characters, not bytes: 43 + 1 + 3 + 44 = 91, one over the 90 that pass unchanged.
  // The four in the middle give way to three dots: 43 + 3 + 44 = 90.
  const string long_one = string(43, 'a') + "\xC3\xA9" + string(3, 'm') + string(44, 'z');  // 91 characters
  EXPECT_EQ(shorten_middle(long_one), string(43, 'a') + "..." + string(44, 'z'));
}

TEST(Report, ReadsTheLastLinesFromTheEndOnly) {
  const fs::path dir = test::scratch_dir("report_tail");
  std::ofstream(dir / "ten") << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10";  // no final line feed
  // Fewer lines than asked for give all of them, and the last counts without its line feed.
  auto ten = last_lines(dir / "ten", 40);
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_EQ(ten.back(), "10");
  {
    // The block closes the stream, so the lines still in its buffer reach the file before it is
    // read.
    std::ofstream big(dir / "big");
    for (int i = 0; i < 100000; ++i) big << "line " << i << "\n";
  }
  auto tail = last_lines(dir / "big", 40);
  ASSERT_EQ(tail.size(), 40u);
  // The lines run from 0 to 99999, so the last 40 begin at 100000 - 40 = 99960. The final line
  // feed adds no empty line.
  EXPECT_EQ(tail.front(), "line 99960");
  EXPECT_EQ(tail.back(), "line 99999");
  std::ofstream(dir / "bad") << "ok\n\xFF\n";
  EXPECT_EQ(last_lines(dir / "bad", 40), (std::vector<string>{"ok", "\xEF\xBF\xBD"}));
  std::ofstream(dir / "empty");
  // An empty file and a missing one both give an empty list, so a caller need not tell them apart.
  EXPECT_TRUE(last_lines(dir / "empty", 40).empty());
  EXPECT_TRUE(last_lines(dir / "none", 40).empty());
}

TEST(Report, PicksTheNewestGameOrBuildLog) {
  const fs::path logs = test::scratch_dir("report_logs");
  // Sets each file's time explicitly, in seconds from now, as files written one right after
  // another may otherwise be too close to order.
  auto touch = [&](const char* name, std::int64_t seconds) {
    std::ofstream(logs / name) << name;
    fs::last_write_time(logs / name, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
  };
  EXPECT_FALSE(newest_log(logs));
  touch("launcher-20240101-000000.log", 0);
  EXPECT_FALSE(newest_log(logs));  // launcher logs never count
  touch("build-20240102-000000.log", -100);
  EXPECT_EQ(newest_log(logs), logs / "build-20240102-000000.log");
  touch("game-20240101-000000.log", 0);  // older name, newer file
  EXPECT_EQ(newest_log(logs), logs / "game-20240101-000000.log");
  // The time is copied from the other file because two readings of the clock would hardly be
  // equal.
  fs::last_write_time(logs / "build-20240102-000000.log", fs::last_write_time(logs / "game-20240101-000000.log"));
  EXPECT_EQ(newest_log(logs), logs / "build-20240102-000000.log");  // a tie goes to the build
}

}  // namespace
}  // namespace tovel
