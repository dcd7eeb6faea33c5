#pragma once
// The animations of a town gate's parts, as the characters run them: each entry plays
// while the point stands inside its radius (or always, for a radius of 0), and the
// frames it posed are what the gate system draws.
#include <cstdint>
#include <vector>

#include "tovel/data/ps2f_vec.h"

namespace tovel::chara {

class GateAnimations {
 public:
  virtual ~GateAnimations() = default;
  // Advances every entry of the kind near the point (x and y) and answers the frame
  // references it posed, in entry order.
  virtual std::vector<std::uint64_t> frames(std::int32_t kind, const ps2f::Vec4& point, std::uint8_t sqrt_sel) = 0;
};

}  // namespace tovel::chara
