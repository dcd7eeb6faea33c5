/* The benchmark's integer loop: a few thousand iterations of mixing per call, counted
   the same under qemu and in the interpreter. */
#include "harness.h"

#define ITERATIONS 12000000u

__attribute__((noinline)) unsigned mix_loop(unsigned n) {
  unsigned a = 1, b = 2, c = 3;
  for (unsigned i = 0; i < n; ++i) {
    a += b ^ i;
    b = (b << 3) | (a >> 29);
    c += a & 0xFF;
  }
  return a ^ b ^ c;
}

void run_all(void) {
  result_count = 0;
  put(mix_loop(ITERATIONS));
}
