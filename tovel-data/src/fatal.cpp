#include "tovel/data/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tovel {

namespace {
std::atomic<FatalHook> g_hook{nullptr};
}  // namespace

void set_fatal_hook(FatalHook hook) { g_hook.store(hook); }

void fatal(std::string_view message) {
  std::fprintf(stderr, "tovel-quodle: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // Taken, not read: a hook that meets a broken invariant of its own cannot loop.
  if (FatalHook hook = g_hook.exchange(nullptr)) hook(message);
  std::abort();
}

}  // namespace tovel
