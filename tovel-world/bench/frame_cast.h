#pragma once
// Kept in their own file so the benchmark's calls cannot be resolved at compile time,
// as the world's calls into whichever cast an area has cannot.
#include <cstdint>
#include <memory>

#include "tovel/world/cast.h"

namespace tovel::world::bench {

// A cast overriding nothing but its type.
std::unique_ptr<Cast> make_frame_cast();

// A direct, non-virtual call of script_signal's shape answering its default.
struct Direct {
  // Kept a real call: seeing its body (the benchmarks' unity batches) or knowing that it
  // answers 0, the compiler would fold the whole loop away.
#if defined(__clang__)
  [[gnu::noinline]]
#else
  [[gnu::noipa]]
#endif
  std::int32_t script_signal(WorldState* world, std::uint64_t packed);
};

}  // namespace tovel::world::bench
