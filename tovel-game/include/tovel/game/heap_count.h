#pragma once
// How many heap allocations the calling thread has made, where the executable counts
// them. The program's own operator new counts (app/main.cpp) and hands its reader here at
// start; the libraries never replace operator new themselves, so a test program or a
// benchmark keeps its own counter, and one that counts nothing reads -1.
//
//   const std::int64_t before = heap::thread_allocations();
//   frame = mode.step(pad);
//   const std::int64_t made = before < 0 ? -1 : heap::thread_allocations() - before;
#include <cstdint>

namespace tovel::heap {

using Counter = std::int64_t (*)();

// The allocations this thread made so far, or -1 where nothing counts them.
std::int64_t thread_allocations();

// Installs the executable's counter; called once, before any thread but main runs.
void set_counter(Counter counter);

}  // namespace tovel::heap
