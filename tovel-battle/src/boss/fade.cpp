#include "boss/boss_detail.h"
#include "tovel/battle/boss/body.h"
#include "tovel/battle/boss/helpers.h"

namespace tovel::battle {

void Boss::step_motion_faded(FadeRecord& record) {
  // A hidden body's clip stands still, as it does in every body's motion step.
  if (part.shown == 0) return;
  switch (part.act) {
    case 21:
      // A burst plays its clip under the ramps: it has ended once the body has faded.
      part.motion.step();
      part.motion_ended = fade_ramps(record) ? 1 : 0;
      return;
    case 23: {
      std::uint32_t fade = ps2f::sub(record.fade, record.fade_rate);
      if (ps2f::lt(fade, 0) || boss_detail::is_zero(fade)) fade = 0;
      record.fade = part.fade = part.fade_base = fade;
      break;
    }
    default:
      break;
  }
  part.motion_ended = part.motion.step() ? 1 : 0;
}

}  // namespace tovel::battle
