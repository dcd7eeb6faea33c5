#include <fmt/format.h>

#include "tovel/game/startup.h"

#ifndef TOVEL_REVISION
#define TOVEL_REVISION "unknown"
#endif

namespace tovel {

std::string version_text() { return fmt::format("tovel-game build {}", TOVEL_REVISION); }

}  // namespace tovel
