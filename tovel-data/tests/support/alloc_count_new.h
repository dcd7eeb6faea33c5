#pragma once
// The replaced operator new behind tovel::bench::allocations(). It defines the binary's
// one operator new, so exactly one source of a benchmark binary includes it, in a file of
// its own (inlined into other code the compiler would pair its free with other allocators).
#include <atomic>
#include <cstdlib>
#include <new>

#include "alloc_count.h"

namespace tovel::bench::detail {
inline std::atomic<std::int64_t> allocation_count{0};
}  // namespace tovel::bench::detail

void* operator new(std::size_t n) {
  tovel::bench::detail::allocation_count.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

std::int64_t tovel::bench::allocations() {
  return tovel::bench::detail::allocation_count.load(std::memory_order_relaxed);
}
