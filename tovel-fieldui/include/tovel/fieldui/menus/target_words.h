#pragma once
// What the target menu keeps between frames: the ids an area skill reaches around its
// target (0 a free place), and the drain's flag word that a drain use clears.
#include <array>
#include <cstdint>

namespace tovel::fieldui {

inline constexpr std::size_t kAreaTargets = 16;

struct TargetWords {
  std::array<std::int32_t, kAreaTargets> area{};
  std::int32_t drain_flag = 0;
  bool operator==(const TargetWords&) const = default;
};

}  // namespace tovel::fieldui
