/*
 * Wraps the POSIX file calls so that a failure comes back as the errno value, which `failure`
 * turns into text. Interrupted reads and writes are simply tried again. To replace a file durably,
 * a caller runs `write_synced` on a new name, renames it, then calls `sync_folder` on the folder
 * that holds it.
 */
#include "card_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace tovel::desktop::card_files {

std::expected<std::vector<std::uint8_t>, int> read_bytes(const Path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The number is kept first because `close` may change errno.
      const int error_number = errno;
      ::close(fd);
      return std::unexpected(error_number);
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return out;
}

std::expected<void, int> write_synced(const Path& path, std::span<const std::uint8_t> bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(errno);
  // Takes errno by value, since the close and unlink here may overwrite it.
  auto fail = [&](int error_number) {
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    return std::unexpected(error_number);
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // A write may take fewer bytes than asked; the loop goes on from `done`.
    done += static_cast<std::size_t>(w);
  }
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  // Marks the descriptor as gone, so `fail` does not close it a second time.
  fd = -1;
  if (closed != 0) return fail(errno);
  return {};
}

bool sync_folder(const Path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string failure(const Path& path, int error_number) {
  return fmt::format("{}: {}", path.string(), std::strerror(error_number));
}

void stop_point([[maybe_unused]] std::string_view step) {
#ifdef TOVEL_TEST_HOOKS
  const char* at = std::getenv("TOVEL_TEST_STOP_AT");
  if (at != nullptr && step == at) ::raise(SIGSTOP);
#endif
}

}  // namespace tovel::desktop::card_files
