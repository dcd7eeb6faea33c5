#include "game_run.h"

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

}  // namespace tovel::test
