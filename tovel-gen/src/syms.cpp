/*
 * Two small helpers: one checks a section label, the other writes a line straight to stderr.
 */
#include "tovel/gen/syms.h"

#include <array>
#include <cerrno>
#include <string>

#include <unistd.h>

#include <fmt/format.h>

namespace tovel::syms {

std::string_view known_section(std::string_view text) {
  static constexpr std::array<std::string_view, 5> kLabels = {"main", "gcmn", "demo", "desktop", "toppage"};
  // Returns the constant's view and not the argument's, so the result outlives the caller's text.
  for (std::string_view label : kLabels)
    if (label == text) return label;
  fatal(fmt::format("unknown section {}: Saltwhirl's executable has five", text));
}

void error_line(std::string_view line) {
  std::string text = fmt::format("{}\n", line);
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    // Interrupted writes are retried and partial ones continued; other failures are dropped
    // silently.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace tovel::syms
