#pragma once
// An object moved along a cubic Bézier curve by its parameter t: Quillan's barrage
// projectiles and the effect engine's Bézier effects both carry one. It knows nothing of
// a battle, so the effect engine builds its own.
#include <array>
#include <cstdint>

#include "tovel/data/ps2f.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle::quillan {

struct BezierMover {
  // 0 start, 1 moving, 2 arrived, 3 fading.
  std::int32_t state = 0;
  ps2f::Vec4 orientation{0, 0, 0, 0};
  std::uint32_t t = 0, alpha = ps2f::kOne;
  ps2f::Vec4 scale{0, 0, 0, ps2f::kOne};
  // Where the object is now.
  ps2f::Vec4 point;
  ps2f::Vec4 turn{0, 0, 0, ps2f::kOne};
  // 1 on the first projectile of a barrage, whose arrival ends it.
  std::uint8_t lead = 0, arrived = 0;
  bool operator==(const BezierMover&) const = default;

  static BezierMover make(const ps2f::Vec4& start);
  // The curve's point at t into `point`, each lane summed P0, P1, P2, P3 in that order as
  // the console did; w is 1.0.
  void eval(const std::array<ps2f::Vec4, 4>& control);
};

}  // namespace tovel::battle::quillan
