#pragma once
// The heap allocations of the benchmark process, counted by its replaced operator new, so
// a benchmark can report how many a frame makes.
#include <atomic>
#include <cstdint>

namespace tovel::battle::bench {

std::int64_t allocations();

}  // namespace tovel::battle::bench
