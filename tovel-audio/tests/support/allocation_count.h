#pragma once
// Counts the heap allocations the whole test program makes through operator new, so a
// test can show that a path allocates nothing once it is warm.
//
//   const std::int64_t before = test::allocations();
//   callback(buffer);
//   EXPECT_EQ(test::allocations() - before, 0);
#include <cstdint>

namespace tovel::test {

// Allocations through operator new since the program started, on every thread.
std::int64_t allocations();

}  // namespace tovel::test
