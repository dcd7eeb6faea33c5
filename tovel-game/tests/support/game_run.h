#pragma once
// The game run in-process as its command line would run it, with what it printed.
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tovel::test {

struct GameOutput {
  int code = 0;
  std::string out, err;
};

GameOutput play(std::vector<std::string> args);

// A shell command's standard output and error, and whether it exited 0.
std::pair<bool, std::string> run_command(const std::string& command);

// Runs `home`/run.sh on a fresh virtual screen of 1280 x 1024, what the screen's wrapper
// printed going to `home`/xvfb.txt; the shell's status.
int run_script_under_xvfb(const std::filesystem::path& home);

// The shell steps such a script sources to wait for the frame and scene the game has
// reached before it presses a key (window_steps.sh beside this header).
std::filesystem::path window_steps();

// The program a run test copies and starts: the one TOVEL_PROGRAM names in the environment,
// else `build_path`, the build's own. Building a test program does not build the program
// (nor does ctest), so a test program built alone finds none: the text says which path is
// missing and how to make it.
std::expected<std::filesystem::path, std::string> built_program(const std::filesystem::path& build_path);

}  // namespace tovel::test
