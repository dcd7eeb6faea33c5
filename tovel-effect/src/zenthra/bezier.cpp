// The final boss's Bézier effect, on the same curve mover as Quillan's projectiles.
#include "tovel/effect/zenthra.h"

namespace tovel::effect::zenthra {

BezierFx start_bezier(const std::array<ps2f::Vec4, 4>& control) {
  return {battle::quillan::BezierMover::make(control[0]), control};
}

const ps2f::Vec4& step_bezier(BezierFx& fx) {
  fx.mover.eval(fx.control);
  return fx.mover.point;
}

}  // namespace tovel::effect::zenthra
