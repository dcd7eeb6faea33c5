#include "close_signals.h"

#include <atomic>

namespace tovel::app {

namespace {

// Only a lock-free counter is safe to touch in a handler; the window's close task reads it.
std::atomic<unsigned> g_arrived{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

void count_signal(int) { g_arrived.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

CloseSignals::CloseSignals() : seen_(g_arrived.load()) {
  struct sigaction take {};
  take.sa_handler = count_signal;
  sigemptyset(&take.sa_mask);
  take.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &take, &old_int_);
  ::sigaction(SIGTERM, &take, &old_term_);
}

CloseSignals::~CloseSignals() {
  ::sigaction(SIGINT, &old_int_, nullptr);
  ::sigaction(SIGTERM, &old_term_, nullptr);
}

unsigned CloseSignals::take() {
  const unsigned now = g_arrived.load();
  const unsigned fresh = now - seen_;
  seen_ = now;
  return fresh;
}

}  // namespace tovel::app
