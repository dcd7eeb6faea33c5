// The host's rounding toward zero for the lanes that work console floats as host floats.
#include "tovel/data/toward_zero.h"

#if defined(__SSE2__)
#include <xmmintrin.h>

namespace tovel::ps2f {

namespace {
void write(unsigned csr) { asm volatile("ldmxcsr %0" : : "m"(csr) : "memory"); }
}  // namespace

TowardZero::TowardZero() : saved_(_mm_getcsr()) { write(0x1F80u | 0x6000u | 0x8000u | 0x0040u); }
TowardZero::~TowardZero() { write(saved_); }

}  // namespace tovel::ps2f
#endif
