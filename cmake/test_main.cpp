// The main of every test program. Under AddressSanitizer the leak check runs here, once
// the tests are done, while every thread the GPU driver started is still parked. Left to
// exit, it runs after the static objects that own a GL context have been destroyed, when
// the driver's threads may be part way through ending, and its thread walk can crash on
// one of them: a passing test then fails with no leak at all.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
  // Reports and ends the process as the exit check would; the exit check is then skipped.
  __lsan_do_leak_check();
#endif
  return result;
}
