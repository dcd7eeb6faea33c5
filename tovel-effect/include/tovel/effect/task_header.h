#pragma once
// What every task record carries, whatever its kind: the table asks each record whether
// it is finished and hands it its serial through this.
#include <cstdint>

namespace tovel::effect {

struct TaskHeader {
  std::uint32_t finished = 0;  // non-zero: the next task pass drops it
  std::int32_t life = -1;      // -1: no limit
  std::uint32_t serial = 0;
  friend bool operator==(const TaskHeader&, const TaskHeader&) = default;
};

}  // namespace tovel::effect
