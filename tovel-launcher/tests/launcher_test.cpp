/*
 * Exercises the launcher's log files, lock files and game child process against the real
 * filesystem and real processes. Tests that touch disk begin with a folder emptied by fresh(), so
 * results left by an earlier run cannot change the counts or names they check. Results that can
 * fail are tested for truth before use, and in the write check a true result means an error. Fixed
 * timestamps make log names predictable, while the child tests start programs and wait for them
 * before looking at what they left.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "held_lock.h"
#include "tovel/launcher/game_child.h"
#include "tovel/launcher/locks.h"
#include "tovel/launcher/logs.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

fs::path fresh(const char* name) {
  auto dir = fs::path(TOVEL_TEST_TMP) / "launcher" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (auto& p : paths) out.push_back(p.filename().string());
  return out;
}

void touch_file(const fs::path& p) { std::ofstream(p).put('x'); }

TEST(Logs, StampsInUtc) {
  EXPECT_EQ(log_stamp(0), "19700101-000000");
  // Times before the epoch are clamped to it, so the stamp keeps its fixed width and sortable
  // form.
  EXPECT_EQ(log_stamp(-5), "19700101-000000");
  EXPECT_EQ(log_stamp(951782400), "20000229-000000");  // a leap day
  EXPECT_EQ(log_stamp(1714564799), "20240501-115959");
}

TEST(Logs, TwoLogsInOneSecondGetACounterAndKeepTheirOrder) {
  auto logs = fresh("same-second");
  std::vector<std::string> made;
  // Twelve is two more than the ten kept, and takes the counter to 11, so both pruning and the
  // step from one digit to two are covered. The files left are "-2" to "-11".
  for (int i = 0; i < 12; ++i) {
    auto log = create_log_file_at(logs, LogKind::Game, 1714564799);
    ASSERT_TRUE(log) << log.error();
    made.push_back(log->path.filename().string());
  }
  EXPECT_EQ(made[0], "game-20240501-115959.log");
  EXPECT_EQ(made[1], "game-20240501-115959-1.log");
  // By bytes "-1" sorts before ".log" and "-10" before "-2"; pruning by that order would
  // remove the newest logs. Oldest first, the last ten made are the ones kept.
  EXPECT_EQ(names(list_logs(logs, LogKind::Game)), std::vector<std::string>(made.begin() + 2, made.end()));
}

TEST(Logs, PruningKeepsTheTenLatestOfTheKind) {
  auto logs = fresh("prune");
  // Days 10 to 21 give twelve logs. Creating one more makes thirteen, so days 10, 11 and 12 go and
  // day 13 becomes the oldest left.
  for (int day = 10; day < 22; ++day) touch_file(logs / ("build-202401" + std::to_string(day) + "-080000.log"));
  // Older than all the build logs, yet it must survive, because pruning counts one kind at a time.
  // The notes file shares the prefix but has no stamp, so it must be left alone too.
  touch_file(logs / "game-20230101-000000.log");
  touch_file(logs / "build-notes.txt");
  auto log = create_log_file_at(logs, LogKind::Build, 1714564799);
  ASSERT_TRUE(log);
  auto kept = names(list_logs(logs, LogKind::Build));
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front(), "build-20240113-080000.log");
  EXPECT_EQ(kept.back(), "build-20240501-115959.log");
  EXPECT_TRUE(fs::exists(logs / "game-20230101-000000.log"));
  EXPECT_TRUE(fs::exists(logs / "build-notes.txt"));
  EXPECT_TRUE(list_logs(logs / "missing", LogKind::Build).empty());
}

TEST(Logs, ALogsFolderThatCannotBeMadeIsAnError) {
  auto dir = fresh("blocked");
  // A plain file occupies the folder's path, so creating the directory fails whatever the user's
  // permissions.
  touch_file(dir / "logs");
  EXPECT_FALSE(create_log_file(dir / "logs", LogKind::Game));
}

TEST(Locks, HeldOnlyWhileAnotherProcessHoldsIt) {
  auto data = fresh("locks") / "data";
  // Asking about the lock also creates the data folder and the lock file, which is why a free lock
  // still leaves playing.lock behind.
  EXPECT_FALSE(lock_held(data, LockKind::Play));
  EXPECT_TRUE(fs::exists(data / "playing.lock"));

  // Having this handle open does not count as holding the lock: lock_held stays false below until
  // try_lock is called on it.
  auto mine = take_lock(data, LockKind::Play);
  ASSERT_TRUE(mine);
  {
    HeldLock other(data, LockKind::Play);
    EXPECT_TRUE(lock_held(data, LockKind::Play));
    EXPECT_FALSE(lock_held(data, LockKind::Build));
    EXPECT_FALSE(try_lock(*mine));
  }
  EXPECT_FALSE(lock_held(data, LockKind::Play));
  EXPECT_TRUE(fs::exists(data / "playing.lock"));
  EXPECT_TRUE(try_lock(*mine));
}

TEST(Locks, AFileThatCannotBeOpenedCountsAsFree) {
  auto dir = fresh("unopenable");
  touch_file(dir / "data");  // the data folder is a file
  EXPECT_FALSE(take_lock(dir / "data", LockKind::Build));
  EXPECT_FALSE(lock_held(dir / "data", LockKind::Build));
  fs::create_directories(dir / "d2" / "building.lock");  // the lock file is a folder
  EXPECT_FALSE(lock_held(dir / "d2", LockKind::Build));
}

TEST(Locks, WriteCheckMakesTheFolderAndLeavesNothing) {
  auto dir = fresh("write-check");
  // An empty result means the folder is writable; a failure carries a message.
  EXPECT_FALSE(write_check(dir / "a" / "b"));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  EXPECT_TRUE(fs::is_empty(dir / "a" / "b"));
  touch_file(dir / "file");
  auto err = write_check(dir / "file" / "x");
  ASSERT_TRUE(err);
  EXPECT_FALSE(err->empty());
}

TEST(GameChild, CommandLineCarriesTheVolumeOnlyWhenGiven) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(GameChild::command_line("/p/tq", "/p/d", std::nullopt, "/c", {"--mute"}),
            (Args{"/p/tq", "--play", "--game", "/p/d/game", "--card", "/c", "--mute"}));
  // The volume passed in is zero-based and the argument is one higher, so 2 becomes "3".
  EXPECT_EQ(GameChild::command_line("/p/tq", "/p/d", 2, "/c", {}),
            (Args{"/p/tq", "--play", "--game", "/p/d/game", "--volume", "3", "--card", "/c"}));
}

TEST(GameChild, RunsWithItsOutputInAGameLog) {
  auto data = fresh("child") / "data";
  // /bin/sh stands in for the program: it prints its arguments to both outputs.
  auto script = data.parent_path() / "fake-program";
  {
    // The inner scope closes the stream before the script is started. Linux refuses to execute a
    // file still open for writing, and buffered text might not have been written yet.
    std::ofstream out(script);
    // The read succeeds only if standard input supplies a line. The expected log has no "stdin
    // gave" text, so the child must see no input.
    out << "#!/bin/sh\necho \"out $*\"\necho err >&2\nread x && echo \"stdin gave $x\"\nexit 3\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  auto game = GameChild::start(script, data, 0, "/cards", {"--mute"});
  ASSERT_TRUE(game) << game.error();
  EXPECT_EQ(game->volume, 0);
  // Waiting first ensures the script has finished writing before the log is read.
  auto status = game->child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(exit_status_text(*status), "exit status: 3");
  EXPECT_EQ(game->log.parent_path(), data / "logs");
  EXPECT_TRUE(game->log.filename().string().starts_with("game-"));
  std::ifstream in(game->log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "out --play --game " + (data / "game").string() + " --volume 1 --card /cards --mute\nerr\n");

  // A program that cannot be executed is reported by start itself, as the system's error text,
  // rather than as a child that exits with a failure status.
  auto missing = GameChild::start(data / "no-such-program", data, std::nullopt, "/cards", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(GameChild, WordsExitStatuses) {
  pid_t pid = fork();
  if (pid == 0) {
    // SIGKILL cannot be caught or ignored, so the child ends here and the exit below is never
    // reached.
    raise(SIGKILL);
    std::_Exit(0);
  }
  ChildProcess child(pid);
  auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(exit_status_text(*status), "signal: 9 (SIGKILL)");
  // The first wait has already reaped the process, so a second one has no status to return.
  EXPECT_FALSE(child.wait());
}

}  // namespace
}  // namespace tovel
