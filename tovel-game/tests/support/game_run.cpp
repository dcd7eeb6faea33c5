/*
 * Runs the game in-process with gtest's stream capture around it, and helps tests run shell
 * commands, find the built program and start a script under xvfb.
 */
#include "game_run.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "tovel/game/run.h"

namespace tovel::test {

GameOutput play(std::vector<std::string> args) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  GameOutput r;
  r.code = run_game(std::move(args));
  // Each capture must be fetched before the next play, as gtest allows one capturer per stream.
  r.out = ::testing::internal::GetCapturedStdout();
  r.err = ::testing::internal::GetCapturedStderr();
  return r;
}

std::pair<bool, std::string> run_command(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {false, out};
  std::array<char, 512> buf{};
  while (std::fgets(buf.data(), int(buf.size()), p)) out += buf.data();
  // pclose waits for the shell and gives its wait status, so 0 means a normal exit with code 0.
  return {pclose(p) == 0, out};
}

std::expected<std::filesystem::path, std::string> built_program(const std::filesystem::path& build_path) {
  const char* env = std::getenv("TOVEL_PROGRAM");
  // An empty variable counts as unset. A named path that is missing is an error, with no fall back
  // to build_path.
  const bool named = env && *env;
  const std::filesystem::path program = named ? std::filesystem::path(env) : build_path;
  if (std::filesystem::exists(program)) return program;
  if (named) return std::unexpected(fmt::format("{}, which TOVEL_PROGRAM names, does not exist", program.string()));
  return std::unexpected(fmt::format("{} is not built: build the tovel-quodle target first (ninja tovel-quodle) or "
                                     "name a built program in TOVEL_PROGRAM",
                                     program.string()));
}

int run_script_under_xvfb(const std::filesystem::path& home) {
  const std::string command = fmt::format("xvfb-run -a -s '-screen 0 1280x1024x24' sh '{}' > '{}' 2>&1",
                                          (home / "run.sh").string(), (home / "xvfb.txt").string());
  // On Linux this is a wait status: an exit code of 1 comes back as 256.
  return std::system(command.c_str());
}

std::filesystem::path window_steps() {
  return std::filesystem::path(TOVEL_SOURCE_ROOT) / "tovel-game/tests/support/window_steps.sh";
}

}  // namespace tovel::test
