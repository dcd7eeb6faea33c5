#include <cctype>
#include <string_view>

#include <fmt/format.h>

#include "tovel/game/startup.h"

#ifndef TOVEL_REVISION
#define TOVEL_REVISION "unknown"
#endif
#ifndef TOVEL_PORTER
#define TOVEL_PORTER "Tovel"
#endif

namespace tovel {

std::string short_revision(std::string_view revision) {
  // git's short form grows past 7 digits once 7 no longer name one commit; the build line
  // keeps 7 whatever the clone.
  std::size_t n = 0;
  while (n < revision.size() && n < 7 && std::isxdigit(static_cast<unsigned char>(revision[n]))) ++n;
  return n == 0 ? std::string("unknown") : std::string(revision.substr(0, n));
}

std::string version_text() { return fmt::format("tovel-game build {}", revision_text()); }

std::string revision_text() { return short_revision(TOVEL_REVISION); }

std::string porter_name() { return TOVEL_PORTER; }

}  // namespace tovel
