/*
 * Checks the level a filter text gives a target, how TOVEL_LOG is read, and what the installed
 * writer sends to standard error and keeps for ConsoleLog. The filter tests call Filter directly.
 * The writer tests call install inside a forked child, so the parent's logging is left as it was.
 * Nothing the child changes in memory reaches the parent, so its results come back through files
 * or a pseudo-terminal, and the parent checks them after the child has ended.
 */
#include "tovel/data/log.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

namespace tovel::log {
namespace {

// Directives match as plain text prefixes, so tovel covers tovel_game, and tovel_game::session
// covers tovel_game::sessions too. The longest match wins wherever it stands in the list. A bare
// level sets the default, a bare target means Trace, and a target that nothing matches is Off.
TEST(LogFilter, JudgesEachTargetByItsLongestDirective) {
  struct Case {
    const char* text;
    const char* target;
    Level level;
  } cases[] = {
      {"warn,tovel=info", "tovel_game", Level::Info},
      {"warn,tovel=info", "tovel_data::iso", Level::Info},
      {"warn,tovel=info", "zlib", Level::Warn},
      {"error", "tovel_game", Level::Error},
      {"tovel=info,tovel_game::session=trace", "tovel_game::session", Level::Trace},
      {"tovel_game::session=trace,tovel=info", "tovel_game::sessions", Level::Trace},
      {"tovel_game::session=trace,tovel=info", "tovel_game", Level::Info},
      {"tovel=debug", "other", Level::Off},
      {" WARN , tovel = Debug ", "tovel_x", Level::Debug},
      {"info,tovel_data", "tovel_data::pack", Level::Trace},
      {"off", "tovel_game", Level::Off},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.target);
    auto f = Filter::parse(c.text);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->level_for(c.target), c.level);
  }
  auto off = Filter::parse("off");
  EXPECT_FALSE(off->enabled("tovel", Level::Error));
}

// One bad directive refuses the whole text, and so does a text with no directive in it, such as
// blanks around a comma.
TEST(LogFilter, RefusesTextThatDoesNotRead) {
  for (const char* text : {"", " , ", "tovel=", "=", "tovel=loud", "=info", "tovel[span]=info", "a b=info"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Filter::parse(text));
  }
}

TEST(LogFilter, EnvironmentFallsBackToTheDefault) {
  struct Case {
    const char* value;  // nullptr: unset
    // The levels expected for tovel_game and for png, which stands for a target outside the tovel
    // prefix. An unreadable value must give the same pair as an unset one.
    Level game, library;
  } cases[] = {{nullptr, Level::Info, Level::Warn},
               {"tovel=loud", Level::Info, Level::Warn},
               {"error", Level::Error, Level::Error},
               {"debug", Level::Debug, Level::Debug}};
  const char* old = std::getenv("TOVEL_LOG");
  // Copied before the loop, since setenv and unsetenv may invalidate the text getenv returned.
  // After that, old only tells whether the variable was set.
  std::string kept = old ? old : "";
  for (auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      setenv("TOVEL_LOG", c.value, 1);
    } else {
      unsetenv("TOVEL_LOG");
    }
    Filter f = Filter::from_env();
    EXPECT_EQ(f.level_for("tovel_game"), c.game);
    EXPECT_EQ(f.level_for("png"), c.library);
  }
  if (old) {
    setenv("TOVEL_LOG", kept.c_str(), 1);
  } else {
    unsetenv("TOVEL_LOG");
  }
}

// A file that cannot be opened reads as an empty string, so a missing capture shows up as a failed
// comparison.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `body` in a forked child whose standard error is `err`; the install it makes
// stays in the child.
int in_child(int err, const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err, STDERR_FILENO);
    body();
    // Leaves without running exit handlers or flushing stdio buffers inherited from the parent,
    // and keeps the child from going on into the remaining tests. Streams opened in body must
    // therefore be closed by the time it returns.
    std::_Exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // This is the raw wait status, which callers decode with WIFEXITED and WEXITSTATUS.
  return status;
}

std::filesystem::path scratch(const char* name) {
  std::filesystem::path dir = std::filesystem::path(TOVEL_TEST_TMP) / "log";
  std::filesystem::create_directories(dir);
  return dir / name;
}

TEST(LogWriter, WritesPlainLinesAndCapturesWarningsForTheConsole) {
  auto err_path = scratch("stderr.txt");
  auto captured_path = scratch("captured.txt");
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(err, 0);
  int status = in_child(err, [&] {
    setenv("NO_COLOR", "1", 1);
    install(*Filter::parse(Filter::kDefault));
    // Empties the queue first, so that the captured file holds only what is logged below.
    ConsoleLog::take();
    static const Target kGame{"tovel_game"};
    static const Target kLib{"zlib"};
    kGame.info("a game line {}", 1);
    kLib.info("a library line");
    kLib.warn("a library warning");
    kGame.event(Level::Error, "gave up", {{"path", "\"/d/x\""}});
    kGame.debug("too quiet");
    std::ofstream out(captured_path);
    for (auto& line : ConsoleLog::take()) out << line << "\n";
    // The second take must find nothing, as the first one removed the lines it returned.
    out << "then: " << ConsoleLog::take().size() << "\n";
  });
  close(err);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string text = read_file(err_path);
  // Level names are padded on the left to five characters, hence the space before INFO and WARN
  // but not before ERROR.
  EXPECT_NE(text.find(" INFO tovel_game: a game line 1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("a library line"), std::string::npos) << text;
  EXPECT_NE(text.find(" WARN zlib: a library warning\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ERROR tovel_game: gave up path=\"/d/x\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("too quiet"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "colour codes in a file";
  // A UTC stamp begins each line: 2024-05-01T12:00:00.000000Z
  ASSERT_GE(text.size(), 28u);
  // The stamp is 27 characters long, with its Z at index 26, and the 28th character separates it
  // from the level.
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[10], 'T');
  EXPECT_EQ(text[26], 'Z');
  // Captured lines carry neither stamp nor target, and the info line is absent although it was
  // written to standard error.
  EXPECT_EQ(read_file(captured_path),
            "WARN: a library warning\n"
            "ERROR: gave up path=\"/d/x\"\n"
            "then: 0\n");
}

TEST(LogWriter, FilteredOutWarningsAreNotCaptured) {
  auto captured_path = scratch("captured-error.txt");
  int err = open("/dev/null", O_WRONLY);
  int status = in_child(err, [&] {
    install(*Filter::parse("error"));
    ConsoleLog::take();
    static const Target kGame{"tovel_game"};
    // Capture comes after the filter, so a warning below the error threshold must not reach the
    // console queue.
    kGame.warn("quiet");
    kGame.error("loud");
    std::ofstream out(captured_path);
    for (auto& line : ConsoleLog::take()) out << line << "\n";
  });
  close(err);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file(captured_path), "ERROR: loud\n");
}

TEST(LogWriter, ColoursExactlyWhenStandardErrorIsATerminal) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal here";
  int status = in_child(slave, [] {
    setenv("NO_COLOR", "1", 1);  // has no say over it
    install(*Filter::parse(Filter::kDefault));
    static const Target kGame{"tovel_game"};
    kGame.warn("on a terminal");
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent still holds the slave end, so a blocking read would wait for more instead of
  // ending. The child has already exited, so its output is waiting here, and the loop stops when
  // read returns -1.
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(master);
  close(slave);
  EXPECT_NE(text.find("on a terminal"), std::string::npos) << text;
  EXPECT_NE(text.find('\x1b'), std::string::npos) << text;
}

}  // namespace
}  // namespace tovel::log
