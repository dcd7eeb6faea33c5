#include "game_run.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "tovel/game/run.h"

namespace tovel::test {

GameOutput play(std::vector<std::string> args) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  GameOutput r;
  r.code = run_game(std::move(args));
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

std::pair<bool, std::string> run_command(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {false, out};
  std::array<char, 512> buf{};
  while (std::fgets(buf.data(), int(buf.size()), p)) out += buf.data();
  return {pclose(p) == 0, out};
}

int run_script_under_xvfb(const std::filesystem::path& home) {
  const std::string command = fmt::format("xvfb-run -a -s '-screen 0 1280x1024x24' sh '{}' > '{}' 2>&1",
                                          (home / "run.sh").string(), (home / "xvfb.txt").string());
  return std::system(command.c_str());
}

}  // namespace tovel::test
