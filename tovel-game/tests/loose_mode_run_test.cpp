// The loose-stream mode as a player runs it: `--mode loose` on a synthetic volume whose
// STREAM/STRT.BIN holds three streams, the first of two members. The listing, the stream
// N picks, Start moving on, the end of a stream ending a capture, and the errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "game_run.h"
#include "iso_builder.h"
#include "loose_archive.h"
#include "manifest_disc.h"

namespace tovel {
namespace {

namespace fs = std::filesystem;

// Frames in each stream. The test that presses Start leaves a stream after 20 frames, short of
// these 30, so there the change comes from the press and not from the stream's end.
constexpr std::uint32_t kLooseFrames = 30;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string and not an
// error, so a caller that compares two files also has to check that one is not empty.
std::string loose_file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Builds the program's folder and the disc once and shares them between the tests through static
// members. The tests only add output files under home_, so each uses file names of its own.
class LooseModeRun : public ::testing::Test {
 protected:
  // A failure here is kept in why_ and leaves ready_ false; SetUp then turns it into a failure of
  // each test, with the reason in its message.
  static void SetUpTestSuite() {
    const auto built = test::built_program(TOVEL_PROGRAM);
    if (!built) {
      why_ = built.error();
      return;
    }
    home_ = test::scratch_dir("loose_mode_run");
    // The program runs from a copy in the scratch folder, so the relative paths in the arguments,
    // such as end.png, land in home_.
    fs::copy_file(*built, home_ / "tovel-quodle", fs::copy_options::overwrite_existing);
    test::use_manifest_finders(home_);
    const Volume v = Volume::from_index(0);
    std::ofstream(home_ / "known.txt") << test::known_disc_line(test::manifest_disc_row(v));
    test::IsoTree tree = test::manifest_series_disc(v);
    tree.file("STREAM/STRT.BIN", test::loose_archive({{"str0100e", "str0100"}, {"str0200"}, {"str0300"}}, kLooseFrames));
    // Zero bytes hold no gzip header, so this file exists on the disc but has no members. It
    // drives the second error case.
    tree.file("STREAM/EMPTY.BIN", std::vector<std::uint8_t>(4096, 0));
    if (auto written = tree.write(home_ / "synth.iso"); !written) {
      why_ = "the disc image: " + written.error();
      return;
    }
    // The command ends in a space because each test appends its own arguments to it.
    run_ = fmt::format("cd \"{}\" && TOVEL_TEST_KNOWN_DISCS=\"{}\" ./tovel-quodle --play --iso synth.iso ",
                       home_.string(), (home_ / "known.txt").string());
    ready_ = true;
  }
  // Undoes use_manifest_finders, so that later suites in the same process do not keep this suite's
  // setting.
  static void TearDownTestSuite() { test::forget_manifest_finders(); }
  void SetUp() override {
    TOVEL_NEED_TOOL("xorriso");
    ASSERT_TRUE(ready_) << "the program or its disc is not ready: " << why_;
  }
  // Standard error is merged into the returned text, so one search finds both listings and error
  // messages.
  static std::pair<bool, std::string> run(const std::string& args) { return test::run_command(run_ + args + " 2>&1"); }
  static int code(const std::string& args) {
    // std::system returns a wait status, not the exit code; WEXITSTATUS takes the code out of it.
    return WEXITSTATUS(std::system((run_ + args + " >/dev/null 2>&1").c_str()));
  }

  static inline fs::path home_;
  static inline std::string run_, why_;
  static inline bool ready_ = false;
};

// There are three streams, so the 7 picks 7 % 3 = 1, which is str0200. No frame limit is given, so
// the run ends only because the stream does.
TEST_F(LooseModeRun, ListsTheStreamsAndPlaysStreamNModuloTheirCountToItsEnd) {
  const auto shown = run("--mode loose:STREAM/STRT.BIN:7 --shot end.png");
  ASSERT_TRUE(shown.first) << shown.second;
  for (const char* line : {"STREAM/STRT.BIN stream 0: str0100e + str0100\n", "STREAM/STRT.BIN stream 1: str0200\n",
                           "STREAM/STRT.BIN stream 2: str0300\n"})
    EXPECT_NE(shown.second.find(line), std::string::npos) << line << shown.second;
  EXPECT_NE(shown.second.find("STREAM/STRT.BIN stream 1 of 3: str0200 - frame"), std::string::npos) << shown.second;
  EXPECT_TRUE(fs::exists(home_ / "end.png"));
  // The capture stopped at the stream's end, not at a frame limit.
  EXPECT_EQ(shown.second.find("stream 2 of 3"), std::string::npos) << shown.second;
}

// Starting at stream 1, the press at frame 20 moves to stream 2 and the one at 40 to 3 % 3 = 0, so
// 60 frames show each stream for 20.
TEST_F(LooseModeRun, StartMovesOnAndTheLastStreamWrapsToTheFirst) {
  const auto shown = run(
      "--mode loose:STREAM/STRT.BIN:1 --shot s.png --frames 60 --every 20 --press 20:start,40:start --scene-shots sc");
  ASSERT_TRUE(shown.first) << shown.second;
  // Each stream's pictures sit beside the others, though its name holds the archive's path.
  std::size_t pictures = 0;
  // The loop adds the result of the search, 0 or 1, for each sc- picture, so pictures whose name
  // has no stream part are not counted.
  for (const auto& entry : fs::directory_iterator(home_))
    if (const std::string name = entry.path().filename().string(); name.starts_with("sc-") && name.ends_with(".png"))
      pictures += name.find("strt.bin-stream-") != std::string::npos;
  EXPECT_EQ(pictures, 9u);  // the first, middle and last of three streams
  EXPECT_NE(shown.second.find("stream 1 of 3: str0200 - frame 20"), std::string::npos) << shown.second;
  EXPECT_NE(shown.second.find("stream 2 of 3: str0300 - frame"), std::string::npos) << shown.second;
  EXPECT_NE(shown.second.find("stream 0 of 3: str0100e + str0100 - frame"), std::string::npos) << shown.second;
}

// With only a number after the colon, the archive is the default STREAM/STRT.BIN.
TEST_F(LooseModeRun, TwoRunsGiveTheSameCapture) {
  ASSERT_TRUE(run("--mode loose:2 --shot a.png").first);
  ASSERT_TRUE(run("--mode loose:2 --shot b.png").first);
  const std::string a = loose_file_bytes(home_ / "a.png");
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, loose_file_bytes(home_ / "b.png"));
}

TEST_F(LooseModeRun, AMissingArchiveOrOneWithoutMembersCannotMakeTheMode) {
  struct Case {
    const char* mode;
    const char* text;
  };
  for (const Case& c : {Case{"loose:STREAM/NONE.BIN", "STREAM/NONE.BIN: not found: STREAM/NONE.BIN"},
                        Case{"loose:STREAM/EMPTY.BIN", "STREAM/EMPTY.BIN: no gzip members"}}) {
    SCOPED_TRACE(c.mode);
    // Each case runs twice: once for the message and once, through code, for the exit status,
    // which is 2 for both errors.
    const auto shown = run(fmt::format("--mode {} --frames 5 --shot x.png", c.mode));
    EXPECT_FALSE(shown.first);
    EXPECT_NE(shown.second.find(c.text), std::string::npos) << shown.second;
    EXPECT_EQ(code(fmt::format("--mode {} --frames 5 --shot x.png", c.mode)), 2);
  }
}

// In a window the mode opens, lists its streams and plays on until it is stopped, with
// no error.
TEST_F(LooseModeRun, PlaysInAWindow) {
  for (const char* tool : {"xvfb-run", "xdotool"}) TOVEL_NEED_TOOL(tool);
  // The script passes through fmt, so the shell's own braces are doubled. Exit 3 means no window
  // came up in time, and 4 that the program had already stopped by itself. The final exit 0 keeps
  // the status of the killed program from becoming the script's.
  std::ofstream(home_ / "run.sh") << fmt::format(R"(
cd "{home}"
. "{steps}"
LOG="{home}/window.log"
TOVEL_TEST_KNOWN_DISCS="{home}/known.txt" timeout 600 ./tovel-quodle --play --iso synth.iso --mode loose:2 --pad-log "$LOG" >window-out.txt 2>window-err.txt &
PID=$!
timeout $STEP_BOUND xdotool search --sync --name "tovel - " >/dev/null || {{ kill $PID; exit 3; }}
# Three seconds of frames of the stream.
wait_for 180 "STREAM/STRT.BIN stream 2 "
kill -0 $PID || exit 4
kill $PID
wait $PID
exit 0
)",
                                                fmt::arg("home", home_.string()),
                                                fmt::arg("steps", test::window_steps().string()));
  ASSERT_EQ(test::run_script_under_xvfb(home_), 0) << loose_file_bytes(home_ / "xvfb.txt");
  EXPECT_NE(loose_file_bytes(home_ / "window-out.txt").find("STREAM/STRT.BIN stream 2: str0300"), std::string::npos);
  const std::string err = loose_file_bytes(home_ / "window-err.txt");
  EXPECT_EQ(err.find(" ERROR "), std::string::npos) << err;
}

}  // namespace
}  // namespace tovel
