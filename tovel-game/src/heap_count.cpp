/*
 * Passes thread_allocations on to an installable counter and returns -1 while none is set.
 */
#include "tovel/game/heap_count.h"

namespace tovel::heap {
namespace {
Counter g_counter = nullptr;
}  // namespace

std::int64_t thread_allocations() { return g_counter ? g_counter() : -1; }

void set_counter(Counter counter) { g_counter = counter; }

}  // namespace tovel::heap
