/*
 * Routes global new and delete through malloc and free, counting calls to new.
 */
#include "alloc_count.h"

#include <cstdlib>
#include <new>

namespace {
std::atomic<std::int64_t> bench_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  bench_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, so a zero-byte request asks for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tovel::battle::bench {

// The total is never reset, so callers subtract two readings.
std::int64_t allocations() { return bench_allocations.load(std::memory_order_relaxed); }

}  // namespace tovel::battle::bench
