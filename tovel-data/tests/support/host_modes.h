#pragma once
// The console-float code must give the same bits whatever the host's rounding direction
// and denormal flushing; the tests that prove it run their checks in each of those modes.
#include <xmmintrin.h>

namespace tovel::test {

// Runs check(direction, flush bits) in every rounding direction, with and without
// flushing, putting the host's mode back after each.
template <class F>
void in_every_host_mode(F check) {
  const unsigned saved_csr = _mm_getcsr();
  for (unsigned round : {_MM_ROUND_NEAREST, _MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
    for (unsigned flush : {0u, 0x8040u}) {
      _mm_setcsr((saved_csr & ~(_MM_ROUND_MASK | 0x8040u)) | round | flush);
      check(round, flush);
      _mm_setcsr(saved_csr);
    }
  }
}

}  // namespace tovel::test
