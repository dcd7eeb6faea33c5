#pragma once
// The heap allocations of the event benchmarks' process, counted by its replaced operator
// new; kept in a file of its own so no caller's new and delete are inlined against it.
#include <cstdint>

namespace tovel::event::bench {

std::int64_t allocations();

}  // namespace tovel::event::bench
