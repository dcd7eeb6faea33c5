// The built program, run from a folder of its own so its data folder starts fresh.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "held_lock.h"
#include "iso_builder.h"
#include "placed_program.h"
#include "scoped_env.h"
#include "tovel/launcher/locks.h"
#include "folder_snapshot.h"

namespace tovel {
namespace {

using test::read_text;

namespace fs = std::filesystem;

// What one run of the program left behind. A code of -1 means it did not exit by itself, as when a
// signal ended it; exit codes lie between 0 and 255, so such an end matches no expected code.
struct Outcome {
  int code = -1;
  std::string out, err;
};


// Each test works in a folder named after itself: SetUp empties it and places the program there,
// run() starts the program and waits, and the test then checks the Outcome and the files left on
// disk. SetUp only names data_ and does not create it, so a data folder found after a run was made
// by that run or by the test itself.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    // A path in the environment wins over the one compiled in; a variable that is unset or empty
    // falls back to TOVEL_PROGRAM. If the file is missing, the fatal check here also keeps the
    // test's body from running.
    const char* env = std::getenv("TOVEL_PROGRAM");
    fs::path built = env && *env ? env : TOVEL_PROGRAM;
    ASSERT_TRUE(fs::exists(built)) << built;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(TOVEL_TEST_TMP) / "program" / info->name();
    // Leftovers of an earlier run must go first: neither the hard link nor the copy in
    // place_program replaces a file already at the target, and an old data folder would no longer
    // be a fresh one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    program_ = dir_ / "tovel-quodle";
    test::place_program(built, program_);
    data_ = dir_ / "tovel-quodle-data";
  }

  // Runs the program to its end and collects what it printed. The output goes through files, not
  // pipes, so a long text cannot fill a pipe and stall the child while the parent waits. The child
  // inherits this process's environment, which is how tests pass it variables.
  Outcome run(const std::vector<std::string>& args) {
    auto out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int in = open("/dev/null", O_RDONLY);
      // With standard input on /dev/null a read ends at once instead of waiting on the terminal
      // that started the tests.
      dup2(o, 1), dup2(e, 2), dup2(in, 0);
      std::vector<char*> argv = {const_cast<char*>(program_.c_str())};
      // The pointers borrow the strings of program_ and args, which stay alive in the child until
      // execv replaces its memory. The closing null pointer is how execv finds the end of the
      // list.
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program_.c_str(), argv.data());
      // Reached only when execv fails. _Exit skips the exit handlers and the flushing of stdio
      // buffers, which are copies of the parent's; a plain exit could print the parent's pending
      // test output a second time.
      std::_Exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome r;
    // WEXITSTATUS means something only after a normal exit, so that is asked first.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_text(out);
    r.err = read_text(err);
    // The captures are removed once read, so they do not stay among the files a test looks at.
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  fs::path dir_, program_, data_;
};

TEST_F(Program, PrintsTheUsageWithoutTouchingTheDataFolder) {
  // --help wins even after another mode: --status alone would make the data folder, and here none
  // may appear.
  Outcome r = run({"--status", "--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "tovel-quodle                 the launcher's window\n"
            "tovel-quodle --add-disc ISO  the disc checked and remembered (repeatable), then the window\n"
            "tovel-quodle --page NAME     the window on library, database, settings or help\n"
            "tovel-quodle --status        each volume's state and whether a rebuild is due\n"
            "tovel-quodle --status --verify  the same, with every byte of the build read and checked\n"
            "tovel-quodle --build         the remembered discs built, the progress printed\n"
            "tovel-quodle --start N [-- GAME ARGS]  volume N (1-4) played as its Play does, waited for\n"
            "tovel-quodle --play ARGS     game mode: the game itself (tovel-game's arguments)\n"
            "Everything goes in tovel-quodle-data beside the program (an AppImage: beside the .AppImage file).\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(Program, ArgumentErrorsExitTwoBeforeTheDataFolder) {
  // Each row is refused with exit code 2 and one line on standard error. --play is a mode only as
  // the first argument, so after --status it counts as unknown. The byte FF cannot occur in UTF-8;
  // the message shows U+FFFD (EF BF BD) in its place.
  struct Case {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--build-job"}, "tovel-quodle: --build-job wants the build's folder\n"},
      {{"--page", "x"}, "tovel-quodle: --page wants library, database, settings or help, not x\n"},
      {{"--start", "9"}, "tovel-quodle: --start wants a volume, 1 to 4\n"},
      {{"--start", "1", "x"}, "tovel-quodle: after --start N comes -- and the game's arguments, not x\n"},
      {{"--status", "--play"}, "tovel-quodle: unknown argument --play (--help lists them)\n"},
      {{"--status", "a\xff.iso"}, "tovel-quodle: a\xEF\xBF\xBD.iso is not text\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.err);
    Outcome r = run(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // Checked once after the loop: the rows share one folder, so a data folder made by any of them
  // would still be here.
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(Program, RefusesAFolderItCannotWrite) {
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the program starts. Unlike permission bits, a file in the folder's place stops root as
  // well.
  std::ofstream(data_).put('x');  // a file where the data folder should be
  Outcome r = run({"--status"});
  EXPECT_EQ(r.code, 1);
  // The text between the parentheses is the system's reason, so only what stands around it is
  // compared.
  EXPECT_TRUE(r.err.starts_with("tovel-quodle: cannot write " + data_.string() + " (")) << r.err;
  EXPECT_TRUE(r.err.ends_with("); move the program somewhere you can write\n")) << r.err;
}

TEST_F(Program, TerminalModesRefuseWhileAGameOrBuildRuns) {
  const std::string game = "tovel-quodle: a game is running; close it first\n";
  const std::string build = "tovel-quodle: a build is running already; wait for it to end\n";
  {
    // The block ends this lock's life before the build lock is taken below, so each half meets one
    // lock alone.
    HeldLock lock(data_, LockKind::Play);
    struct Case {
      std::vector<std::string> args;
      int code;
      std::string err;
    } cases[] = {
        {{"--start", "1"}, 1, game},
        {{"--build"}, 1, game},
        {{"--add-disc", "a.iso", "--build"}, 1, game},
    };
    for (auto& c : cases) {
      SCOPED_TRACE(c.args[0]);
      Outcome r = run(c.args);
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out, "");
    }
    // The refusal comes before the image is looked at: a.iso does not exist, yet no row printed a
    // word about it, and nothing was remembered.
    EXPECT_FALSE(fs::exists(data_ / "discs.txt"));
    Outcome status = run({"--status"});  // not refused: it only reads
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(status.out.starts_with("Saltwhirl: no disc\n")) << status.out;
    // The game itself runs anyway, without the lock (here it finds no build to play).
    Outcome play = run({"--play", "--mute"});
    // The game's banner proves it was started. Its exit code is left unchecked, since without a
    // build it fails anyway.
    EXPECT_TRUE(play.out.starts_with("tovel-game build ")) << play.out;
    EXPECT_EQ(play.err.find("is running"), std::string::npos) << play.err;
  }
  {
    HeldLock lock(data_, LockKind::Build);
    EXPECT_EQ(run({"--build"}).err, build);
    // The build job itself is refused too, before it looks at its folder.
    Outcome job = run({"--build-job", (dir_ / "nowhere").string(), "a.iso"});
    EXPECT_EQ(job.code, 1);
    EXPECT_EQ(job.out, "failed a build is running already; wait for it to end\n");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    Outcome start = run({"--start", "1"});  // a start alone does not look at the build lock
    // The log line is printed once a start goes ahead, so seeing it is enough to know the build
    // lock did not refuse.
    EXPECT_TRUE(start.out.starts_with("game log: ")) << start.out << start.err;
  }
}

TEST_F(Program, StartRunsTheGameAsAChildWithItsOutputInALog) {
  // What follows -- goes to the game, not to the launcher; volume 2 is Gleamrot in the messages.
  Outcome r = run({"--start", "2", "--", "--mute"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "");
  auto logs = data_ / "logs";
  // These two checks are fatal because the next steps rely on them: listing a folder that is not
  // there throws, and files[0] needs an entry.
  ASSERT_TRUE(fs::is_directory(logs));
  std::vector<fs::path> files(fs::directory_iterator(logs), fs::directory_iterator{});
  ASSERT_EQ(files.size(), 1u);
  std::string name = files[0].filename().string();
  EXPECT_TRUE(name.starts_with("game-") && name.ends_with(".log")) << name;
  // No build exists in the fresh data folder, so the game ends with an error of its own.
  std::string head = "game log: " + files[0].string() + "\nGleamrot closed: exit status: ";
  EXPECT_TRUE(r.out.starts_with(head)) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
  // Whatever the status is, it must not be 0; the number itself is left open here.
  EXPECT_NE(r.out, head + "0\n");
  EXPECT_TRUE(read_text(files[0]).starts_with("tovel-game build ")) << read_text(files[0]);
  // The lock file stays after the game has ended, so its presence alone does not mean that a game
  // is running.
  EXPECT_TRUE(fs::exists(data_ / "playing.lock"));
}

// Every message a player can meet in the terminal modes, and its exit code: what is wrong
// and where, in the player's words. The build's own cases (two at once, a full disk, a
// damaged build) are the build program's tests.
TEST_F(Program, TerminalMessagesAndExitCodes) {
  // An image cut short: its descriptor counts 20 sectors, the file holds 18.
  test::RawIso raw(20);
  // The root folder's record points at sector 18, the first one cut off: sectors 0 to 17 remain,
  // 18 * 2048 = 36864 bytes of the 20 * 2048 = 40960 the descriptor counts. The name is a single
  // zero byte, which needs the explicit length 1; as a plain C string it would be empty.
  raw.descriptor(test::RawIso::record(std::string_view("\0", 1), 18, 2048, true));
  raw.bytes().resize(18 * 2048);
  const std::string cut = (dir_ / "cut.iso").string(), none = (dir_ / "none.iso").string();
  // E9 is é in Latin-1 but no complete character in UTF-8, so this path is a valid file name and
  // still not text.
  const std::string noise = (dir_ / "noise.iso").string(), odd = (dir_ / "caf\xe9.iso").string();
  raw.write(cut);
  test::write_file(noise, test::pattern_bytes(70000, 9));
  // The same bytes as the noise image, which is refused as no .murk disc; here the complaint about
  // the name comes instead, so the name decides first.
  test::write_file(odd, test::pattern_bytes(70000, 9));
  const std::string damaged = "The image looks damaged or incomplete.\n";
  const std::string sizes = "  the image is 36864 bytes; its file system says 40960\n";
  const std::string others = "Gleamrot: no disc\nFernhold: no disc\nBrackmoore: no disc\nauto rebuild: not due\n";
  const std::string no_display = "tovel-quodle: no display: the launcher needs one; see --help for the terminal commands\n";
  // Each row is one run on a data folder holding at most a discs.txt of lines "volume path". A
  // refused --add-disc makes the exit code 1 even though --status still prints its report; a fault
  // in a disc already remembered is part of the report, and the code stays 0.
  struct Case {
    const char* name;
    std::string discs_txt;  // empty: no file
    std::vector<std::string> args;
    int code;
    std::string out, err;
    bool display = true;  // false: the environment names no display
  } cases[] = {
      {"nothing remembered", "", {"--status"}, 0, "Saltwhirl: no disc\n" + others, ""},
      {"an image cut short", "", {"--add-disc", cut, "--status"}, 1,
       cut + ": " + damaged + sizes + "Saltwhirl: no disc\n" + others, ""},
      {"an image that is not there", "", {"--add-disc", none, "--status"}, 1,
       none + ": There is no file there.\nSaltwhirl: no disc\n" + others, ""},
      {"a folder for an image", "", {"--add-disc", dir_.string(), "--status"}, 1,
       dir_.string() + ": This is a folder, not a disc image.\nSaltwhirl: no disc\n" + others, ""},
      {"no disc of the series", "", {"--add-disc", noise, "--status"}, 1,
       noise + ": This is not a .murk disc.\nSaltwhirl: no disc\n" + others, ""},
      {"an image whose name is not text", "", {"--add-disc", odd, "--status"}, 1,
       (dir_ / "caf\xEF\xBF\xBD.iso").string() +
           ": The file's name is not text (UTF-8), so it cannot be remembered; rename the file (or the folder it lies "
           "in) to a plain name and add it again.\nSaltwhirl: no disc\n" + others,
       ""},
      {"a refused image builds nothing", "", {"--add-disc", noise, "--build"}, 1, noise + ": This is not a .murk disc.\n",
       ""},
      {"a remembered image cut short", "1 " + cut + "\n", {"--status"}, 0,
       "Saltwhirl: the image is damaged (" + cut + ")\n" + sizes + others, ""},
      {"a remembered image gone", "1 " + none + "\n", {"--status"}, 0,
       "Saltwhirl: the image is missing (" + none + ")\n" + others, ""},
      {"a remembered file that is no disc", "1 " + noise + "\n", {"--status"}, 0,
       "Saltwhirl: not a disc of the series (" + noise + ")\n" + others, ""},
      {"a line that is not text", "1 /caf\xe9.iso\n", {"--status"}, 0, "Saltwhirl: no disc\n" + others,
       "tovel-quodle: discs.txt: line 1 is not text and is left out: 1 /caf\xEF\xBF\xBD.iso\n"},
      {"a build with no usable disc", "1 " + cut + "\n3 " + none + "\n", {"--build"}, 1,
       "Saltwhirl: " + cut + ": " + damaged + sizes + "Fernhold: the image is missing (" + none + ")\n",
       "tovel-quodle: nothing to build: no usable disc is remembered (`tovel-quodle --add-disc IMAGE` adds one)\n"},
      {"a verify with nothing built", "", {"--status", "--verify"}, 0, "Saltwhirl: no disc\n" + others, ""},
      {"the window without a display", "", {}, 2, "", no_display, false},
      {"the window's pages without a display", "", {"--page", "help"}, 2, "", no_display, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one folder, so what the previous row left must not reach the next.
    fs::remove_all(data_);
    if (!c.discs_txt.empty()) {
      fs::create_directories(data_);
      std::ofstream(data_ / "discs.txt", std::ios::binary) << c.discs_txt;
    }
    // The optionals hold the changed variables until the row ends, past run(), whose child
    // inherits them. SDL_VIDEODRIVER belongs with the other two because SDL can take from it a
    // driver that needs no display.
    std::optional<test::ScopedEnv> env[3];
    if (!c.display) {
      env[0].emplace("DISPLAY", nullptr);
      env[1].emplace("WAYLAND_DISPLAY", nullptr);
      env[2].emplace("SDL_VIDEODRIVER", nullptr);
    }
    Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(data_ / "logs")) << "no child was started";
    // Rows that begin without the file add only images that are refused, so it must not appear.
    // The others wrote it themselves.
    if (c.discs_txt.empty()) {
      EXPECT_FALSE(fs::exists(data_ / "discs.txt")) << "nothing was remembered";
    }
  }
}

// A game that cannot start or ends at once says why, the folder that refused included.
TEST_F(Program, AStartThatFailsSaysWhy) {
  // Nothing built: the game's own reason follows its exit status.
  Outcome r = run({"--start", "1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "");
  const auto game_line = r.out.find('\n');
  ASSERT_TRUE(r.out.starts_with("game log: ")) << r.out;
  // The first line holds the log's path, whose name differs from run to run; the comparison starts
  // after its line feed.
  EXPECT_EQ(r.out.substr(game_line + 1),
            "Saltwhirl closed: exit status: 1\n  " + (data_ / "game").string() + ": no build there (`tovel-quodle --build` makes one)\n");

  // A file where the logs folder should be: root cannot pass that either.
  fs::remove_all(data_ / "logs");
  std::ofstream(data_ / "logs") << "x";
  Outcome refused = run({"--start", "1"});
  EXPECT_EQ(refused.code, 1);
  // The failure comes before the log line, so standard output stays empty and the reason goes to
  // standard error.
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(refused.err.starts_with("tovel-quodle: Saltwhirl could not start: " + (data_ / "logs").string() + ": "))
      << refused.err;
}

// The launcher hands the game its folders as the system's bytes: a data folder under a
// path that is not text plays like any other.
TEST_F(Program, ADataFolderWhosePathIsNotTextPlays) {
  const fs::path odd = dir_ / "caf\xe9";
  fs::create_directories(odd);
  fs::copy_file(program_, odd / "tovel-quodle");
  // run() starts whatever program_ names, so it now runs the copy, which finds its data folder
  // beside itself. data_ still points at the first place and is not used here.
  program_ = odd / "tovel-quodle";
  Outcome r = run({"--start", "1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.find("is not text"), std::string::npos) << r.out;
  // The message shows the odd byte as U+FFFD, and the game ends for want of a build and not
  // because of its path.
  EXPECT_NE(r.out.find("\nSaltwhirl closed: exit status: 1\n  " + (dir_ / "caf\xEF\xBF\xBD").string() +
                      "/tovel-quodle-data/game: no build there (`tovel-quodle --build` makes one)\n"),
            std::string::npos)
      << r.out;
}

TEST_F(Program, FollowsAnAppImageToItsFile) {
  // Only the folder is made; the AppImage itself never exists, as its path is enough to place the
  // data folder. APPDIR names the folder the program lies in, as the mount point does in a running
  // AppImage.
  auto appimage = dir_ / "outside" / "Tovel.AppImage";
  fs::create_directories(appimage.parent_path());
  setenv("APPIMAGE", appimage.c_str(), 1);
  setenv("APPDIR", dir_.c_str(), 1);
  Outcome r = run({"--status"});
  // Unset straight after the run, so later tests in this process do not hand the variables to
  // their own children.
  unsetenv("APPIMAGE");
  unsetenv("APPDIR");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "outside" / "tovel-quodle-data"));
  EXPECT_FALSE(fs::exists(data_));
}

// The window roles open the launcher's window; with a video driver that does not exist
// it cannot open, and the program says why instead of waiting.
TEST_F(Program, WindowRolesSayWhenTheWindowCannotOpen) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  // The first element spells out its type because bare inner braces give the compiler nothing to
  // deduce the list's type from. The last row names an image that does not exist, and the window
  // is tried all the same.
  for (auto args : {std::vector<std::string>{}, {"--page", "help"}, {"--add-disc", "a.iso"}}) {
    Outcome r = run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("tovel-quodle: the launcher's window could not open: "), std::string::npos) << r.err;
  }
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace tovel
