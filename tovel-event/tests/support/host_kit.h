#pragma once
// What the host tests share: warnings read back from the console log, and the standard
// error of a forked child.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tovel/data/log.h"

namespace tovel::event::testkit {

// Installs the warning capture once per process (each install keeps its filter for good)
// and empties it.
inline void capture_warnings() {
  static const bool installed = [] {
    log::install(*log::Filter::parse("warn"));
    return true;
  }();
  (void)installed;
  (void)log::ConsoleLog::take();
}

// Runs body in a forked child whose standard error goes to a file, and answers the file.
inline std::string stderr_of_child(const std::string& name, const std::function<void()>& body) {
  const std::filesystem::path dir = std::filesystem::path(TOVEL_TEST_TMP) / "host";
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / name;
  const int err = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(err, 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err, STDERR_FILENO);
    body();
    std::fflush(stderr);
    std::_Exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tovel::event::testkit
