#pragma once
// A synthetic stream for the scene trace and the benchmarks: a resident file that defines
// the "#" objects the scenes link to, and scene files with parent chains, alias chains,
// lights of all four kinds, camera keys, object keys every frame and cues.
#include <cstdint>
#include <string>
#include <vector>

#include "stream_builders.h"

namespace tovel::test {

struct TraceSceneShape {
  std::uint32_t frames = 100;
  std::uint32_t chains = 2;      // parent chains of `depth` objects each
  std::uint32_t depth = 8;
  std::uint32_t seed = 1;        // varies the keys from scene to scene
  bool loops = false;            // ends with the loop mark
};

StreamBytes trace_resident(std::string_view name);
StreamBytes trace_scene(std::string_view name, const TraceSceneShape& shape);

}  // namespace tovel::test
