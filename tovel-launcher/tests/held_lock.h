#pragma once
// A second process that holds one of the data folder's locks while the test runs.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tovel/launcher/locks.h"

namespace tovel {

// A process of our own that holds a lock until it is told to let go.
class HeldLock {
 public:
  HeldLock(const std::filesystem::path& data, LockKind kind) {
    int ready[2];
    EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(release_, O_CLOEXEC), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release_[1]);
      auto file = take_lock(data, kind);
      char ok = file && try_lock(*file) ? 'y' : 'n';
      (void)!write(ready[1], &ok, 1);
      char c;
      (void)!read(release_[0], &c, 1);
      std::_Exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char ok = 'n';
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    close(ready[0]);
  }
  ~HeldLock() {
    close(release_[1]);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
  int release_[2];
};

}  // namespace tovel
