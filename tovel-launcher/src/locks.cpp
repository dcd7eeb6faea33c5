/*
 * Guards builds and games across processes with flock on files in the data folder. take_lock opens
 * the file, try_lock claims it, and closing the descriptor lets go, also when the process dies, so
 * a leftover file alone blocks nobody.
 */
#include "tovel/launcher/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "tovel/data/datadir.h"

namespace tovel {

void UniqueFd::reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// Opens the file without locking it; the caller must still call try_lock.
std::optional<UniqueFd> take_lock(const std::filesystem::path& data, LockKind kind) {
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  if (ec) return std::nullopt;
  auto path = kind == LockKind::Build ? DataDir::building_lock(data) : DataDir::playing_lock(data);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  return UniqueFd(fd);
}

bool try_lock(const UniqueFd& file) {
  while (true) {
    if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Probes by taking the lock briefly. Only EWOULDBLOCK counts as held; a file that cannot be opened
// counts as free.
bool lock_held(const std::filesystem::path& data, LockKind kind) {
  auto file = take_lock(data, kind);
  if (!file) return false;
  while (true) {
    if (flock(file->get(), LOCK_EX | LOCK_NB) == 0) {
      flock(file->get(), LOCK_UN);
      return false;
    }
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK;
  }
}

std::optional<std::string> write_check(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return ec.message();
  auto probe = folder / ".write-check";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  unlink(probe.c_str());  // a leftover empty file harms nothing
  return std::nullopt;
}

}  // namespace tovel
