#include "allocation_count.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> allocation_count{0};

using NewFunction = void* (*)(std::size_t);

// The operator new this one stands in front of (the sanitizer's or the standard
// library's), so every allocation is still made, checked and freed by it; only the count
// is added.
NewFunction next_new() {
  static const NewFunction next = reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, "_Znwm"));
  return next;
}

}  // namespace

void* operator new(std::size_t n) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  if (const NewFunction next = next_new()) return next(n);
  std::abort();  // no operator new behind this one: the program cannot run
}

namespace tovel::test {

std::int64_t allocations() { return allocation_count.load(std::memory_order_relaxed); }

}  // namespace tovel::test
