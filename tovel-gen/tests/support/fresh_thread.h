#pragma once
// Runs f on a thread of its own and waits for it: the volume registry and the program
// caches are per thread, so a test that installs programs starts from none.
#include <thread>

namespace tovel::test {

template <class F>
void on_fresh_thread(F f) {
  std::thread t(f);
  t.join();
}

}  // namespace tovel::test
