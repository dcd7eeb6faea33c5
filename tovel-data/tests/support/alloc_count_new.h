#pragma once
// The replaced operator new behind tovel::bench::allocations(). It defines the binary's
// one operator new, so exactly one source of a benchmark binary includes it, in a file of
// its own. It only counts: the allocation is made by the operator new it stands in front
// of (the sanitizer's or the standard library's), and every delete, nothrow and array
// form stays that one's, so each pair still matches under the sanitizers.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "alloc_count.h"

namespace tovel::bench::detail {
inline std::atomic<std::int64_t> allocation_count{0};
using NewFunction = void* (*)(std::size_t);
inline NewFunction next_new() {
  static const NewFunction next = reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, "_Znwm"));
  return next;
}
}  // namespace tovel::bench::detail

void* operator new(std::size_t n) {
  tovel::bench::detail::allocation_count.fetch_add(1, std::memory_order_relaxed);
  if (const tovel::bench::detail::NewFunction next = tovel::bench::detail::next_new()) return next(n);
  std::abort();  // no operator new behind this one: the program cannot run
}

std::int64_t tovel::bench::allocations() {
  return tovel::bench::detail::allocation_count.load(std::memory_order_relaxed);
}
