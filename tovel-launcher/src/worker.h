#pragma once
// The launcher's workers (the update check, the graphics lookup) each run once on a
// detached thread and answer through a future the 150 ms poll looks at: the window never
// waits for them, and one still running when the window closes ends with the process.
#include <pthread.h>

#include <expected>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace tovel {

// Starts body on a detached thread named name (the kernel keeps 15 bytes of it); the
// system's words when no thread can be started.
inline std::expected<void, std::string> start_worker(const char* name, std::function<void()> body) {
  try {
    std::thread([name, body = std::move(body)] {
      pthread_setname_np(pthread_self(), name);
      body();
    }).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  return {};
}

}  // namespace tovel
