#pragma once
// A file descriptor closed when it goes, and the whole-buffer reads and writes the
// journal's files use.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace tovel::events {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Closes now; false (errno set) when the close reports a failure.
  bool close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// Writes every byte, going on after short writes and interruptions; false with errno set.
inline bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Appends the file's bytes from `at` until its end or `limit` bytes; false with errno set
// when a read fails.
inline bool read_from(int fd, std::uint64_t at, std::uint64_t limit, std::string& out) {
  char buf[65536];
  while (limit > 0) {
    const std::size_t want = limit < sizeof buf ? static_cast<std::size_t>(limit) : sizeof buf;
    const ssize_t n = ::pread(fd, buf, want, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
    limit -= static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace tovel::events
