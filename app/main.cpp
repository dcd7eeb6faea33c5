#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tovel/game/heap_count.h"
#include "tovel/launcher/entry.h"

// The program counts the heap allocations of each thread, so a capture's scene lines can
// say how many a steady frame of the game makes. This operator new only counts: the
// allocation is made by the one it stands in front of (the sanitizers' or the standard
// library's), and every delete, nothrow and array form stays that one's, so each pair
// still matches. A thread's own count costs one increment, with no shared cache line.
namespace {
thread_local std::int64_t t_allocations = 0;
using NewFunction = void* (*)(std::size_t);
NewFunction next_new() {
  static const NewFunction next = reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, "_Znwm"));
  return next;
}
std::int64_t this_thread_allocations() { return t_allocations; }
}  // namespace

void* operator new(std::size_t n) {
  ++t_allocations;
  if (const NewFunction next = next_new()) return next(n);
  std::abort();  // no operator new behind this one: the program cannot run
}

int main(int argc, char** argv) {
  tovel::heap::set_counter(&this_thread_allocations);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tovel::program_main(args);
}
