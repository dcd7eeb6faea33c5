#pragma once
// The heap allocations of a benchmark binary, counted by its replaced operator new, so a
// benchmark can report how many a frame makes. The replacement itself is in
// alloc_count_new.h, which exactly one source of the binary includes.
#include <cstdint>

namespace tovel::bench {

std::int64_t allocations();

}  // namespace tovel::bench
