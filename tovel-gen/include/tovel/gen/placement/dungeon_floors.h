#pragma once
// The dungeon's floor count: a constant in Generate, or the constructor's default with
// the one code it gives another count.
#include <cstdint>
#include <map>

#include "tovel/gen/placement/dungeon_code.h"
#include "tovel/gen/placement/placement.h"

namespace tovel::dungeon {

struct FloorCount {
  std::int32_t floors = 0;
  std::map<std::int32_t, std::int32_t> by_code;

  bool operator==(const FloorCount&) const = default;
};

// Generate's $s0: an addiu from $zero, or a load from the object whose stores the
// constructor makes. "Generate: no floor count" or "DUNGEON::DUNGEON: no floor count"
// when neither shape is there.
Result<FloorCount> floor_count(const Program& program);
// Section 10: the default, then the pairs by ascending code.
void push_floor_count(const FloorCount& count, placement::Blob& blob);

}  // namespace tovel::dungeon
