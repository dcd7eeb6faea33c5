/*
 * Checks how a command line becomes one of the launcher's roles, or an error message. Each row
 * hands its arguments to parse_role. A row that should parse is flattened to a short string by
 * describe and compared as text, and a row that should fail is compared by its whole message. The
 * last test pins the shape of the usage text, so a change to the options' wording or to a role's
 * fields has to be carried into these tables.
 */
#include "tovel/game/roles.h"

#include <gtest/gtest.h>

namespace tovel {
namespace {

using Args = std::vector<std::string>;

// A role in a few words, so a table can say what each command line becomes.
std::string describe(const Role& r) {
  // std::visit needs an overload for each alternative of Role, so a new kind of role does not
  // compile until it is described here.
  struct {
    std::string operator()(const role::Play& p) { return "Play " + join(p.args); }
    std::string operator()(const role::BuildJob& b) { return "BuildJob " + b.folder + " " + join(b.images); }
    // The page shows as its enum value: settings followed by help gives page3, because the last
    // --page wins.
    std::string operator()(const role::Window& w) {
      return "Window page" + std::to_string(static_cast<int>(w.page)) + " " + join(w.add);
    }
    std::string operator()(const role::Terminal& t) {
      std::string s = "Terminal";
      if (t.status) s += " status";
      if (t.verify) s += " verify";
      if (t.build) s += " build";
      // The volume is printed as stored, counted from zero: "--start 3" reads start2.
      if (t.start) s += " start" + std::to_string(t.start->volume) + join(t.start->game_args);
      return s + " " + join(t.add);
    }
    std::string operator()(const role::Usage&) { return "Usage"; }
    static std::string join(const Args& a) {
      std::string s = "[";
      // A comma goes in once something follows the bracket: a and b grow "[" to "[a" and then
      // "[a,b]".
      for (auto& x : a) s += (s.size() > 1 ? "," : "") + x;
      return s + "]";
    }
  } v;
  return std::visit(v, r);
}

// Terminal flags outrank the window, so --page database with --build leaves no page behind.
// --verify brings status with it, and --help wins until a bare -- or a leading --play hands the
// rest to the game untouched.
TEST(Roles, ReadsEachCommandLine) {
  struct Case {
    Args args;
    std::string role;
  } cases[] = {
      {{}, "Window page0 []"},
      {{"--add-disc", "a.iso"}, "Window page0 [a.iso]"},
      {{"--page", "settings", "--page", "help"}, "Window page3 []"},
      {{"--page", "help", "--help"}, "Usage"},
      {{"--help", "--page", "nonsense"}, "Usage"},
      {{"--status", "-h"}, "Usage"},
      {{"--status", "--add-disc", "a.iso"}, "Terminal status [a.iso]"},
      {{"--page", "database", "--build", "--build"}, "Terminal build []"},
      {{"--status", "--verify"}, "Terminal status verify []"},
      {{"--verify"}, "Terminal status verify []"},
      // An image's path is bytes: the disc list says what it makes of one not text.
      {{"--add-disc", "caf\xe9.iso", "--status"}, "Terminal status [caf\xe9.iso]"},
      {{"--start", "+2"}, "Terminal start1[] []"},
      {{"--start", "3"}, "Terminal start2[] []"},
      {{"--status", "--start", "1", "--", "--mute", "--help"}, "Terminal status start0[--mute,--help] []"},
      {{"--start", "4", "--"}, "Terminal start3[] []"},
      {{"--play"}, "Play []"},
      {{"--play", "--iso", "x", "--help"}, "Play [--iso,x,--help]"},
      {{"--build-job", "/f", "a.iso", "b.iso"}, "BuildJob /f [a.iso,b.iso]"},
      {{"--build-job", "/f\xff", "\xfe.iso"}, "BuildJob /f\xff [\xfe.iso]"},
      // The game tells its paths from its text itself.
      {{"--play", "--game", "/d\xe9" "ta/game"}, "Play [--game,/d\xe9" "ta/game]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.role);
    auto r = parse_role(c.args);
    // The assertion leaves the test at the first row that fails to parse, since the next line
    // reads the role.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(describe(*r), c.role);
  }
}

// Arguments are judged left to right, so a bad page before --help is an error while one after it
// is not. Bytes that are not text still fail after --help. 4294967297 is 2^32 + 1, which would
// pass as volume 1 if it were cut to 32 bits.
TEST(Roles, StopsAtTheFirstBadArgument) {
  struct Case {
    Args args;
    std::string message;
  } cases[] = {
      {{"--build-job"}, "--build-job wants the build's folder"},
      {{"--add-disc"}, "--add-disc wants an image"},
      {{"--page"}, "--page wants library, database, settings or help, not "},
      {{"--page", "Help"}, "--page wants library, database, settings or help, not Help"},
      {{"--page", "nonsense", "--help"}, "--page wants library, database, settings or help, not nonsense"},
      {{"--start"}, "--start wants a volume, 1 to 4"},
      {{"--start", "0"}, "--start wants a volume, 1 to 4"},
      {{"--start", "5"}, "--start wants a volume, 1 to 4"},
      {{"--start", "-1"}, "--start wants a volume, 1 to 4"},
      {{"--start", "x"}, "--start wants a volume, 1 to 4"},
      {{"--start", "+-1"}, "--start wants a volume, 1 to 4"},
      {{"--start", "4294967297"}, "--start wants a volume, 1 to 4"},
      {{"--start", "99999999999999999999999"}, "--start wants a volume, 1 to 4"},
      {{"--start", "3", "--status"}, "after --start N comes -- and the game's arguments, not --status"},
      {{"--status", "--play"}, "unknown argument --play (--help lists them)"},
      {{"--status", "--build-job"}, "unknown argument --build-job (--help lists them)"},
      {{"--Status"}, "unknown argument --Status (--help lists them)"},
      {{"--status", "caf\xc3"}, "caf\xEF\xBF\xBD is not text"},
      {{"--help", "a\xff\xfe" "b"}, "a\xEF\xBF\xBD\xEF\xBF\xBD" "b is not text"},
      {{"--status", "\xe2\x82"}, "\xEF\xBF\xBD is not text"},  // one truncated sequence, one mark
      {{"\xed\xa0\x80"}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD is not text"},  // a surrogate
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = parse_role(c.args);
    // The role is described only when the assertion fails, which is when there is one to read.
    ASSERT_FALSE(r) << describe(*r);
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(Roles, UsageIsNineLines) {
  std::string_view u = usage_text();
  // Newlines are counted, so the ninth line must end in one too.
  EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 9);
  EXPECT_TRUE(u.starts_with("tovel-quodle                 the launcher's window\n"));
  EXPECT_TRUE(u.ends_with("(an AppImage: beside the .AppImage file).\n"));
}

}  // namespace
}  // namespace tovel
