/*
 * Forwards the shared benchmark library's allocation count into the event benchmarks' namespace.
 */
#include "alloc_count.h"

#include "alloc_count_new.h"

namespace tovel::event::bench {

std::int64_t allocations() { return tovel::bench::allocations(); }

}  // namespace tovel::event::bench
