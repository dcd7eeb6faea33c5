#pragma once
// Wall time of one call, for the benchmarks that set their own counters beside the peer's.
#include "wall_timer.h"

namespace tovel::world::bench {

using tovel::bench::time_ns;

}  // namespace tovel::world::bench
