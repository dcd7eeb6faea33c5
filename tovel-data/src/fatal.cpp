#include "tovel/data/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace tovel {

void fatal(std::string_view message) {
  std::fprintf(stderr, "tovel-quodle: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tovel
