#pragma once
// Whole writes and line-by-line reads on pipes, shared by both ends of a build job.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "tovel/data/disc_source.h"

namespace tovel::fd_lines {

inline bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t w = ::write(fd, text.data(), text.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(w));
  }
  return true;
}

// Invalid UTF-8 shows as U+FFFD; the protocol's own words are ASCII.
inline std::string lossy(std::string_view bytes) {
  return lossy_utf8(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Calls `each` with every line of the descriptor until it ends, a carriage return
// before the line feed dropped, a last line without a line feed included.
template <class F>
void read_lines(int fd, F each) {
  std::string pending;
  char buffer[8192];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n', start)) {
      std::string_view line(pending.data() + start, nl - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      each(lossy(line));
      start = nl + 1;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) {
    std::string_view line(pending);
    if (line.back() == '\r') line.remove_suffix(1);
    each(lossy(line));
  }
}

}  // namespace tovel::fd_lines
