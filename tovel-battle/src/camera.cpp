#include "tovel/battle/camera.h"

namespace tovel::battle {

const CameraState& Camera::selected() const {
  if (mode < 2) return states[0];
  if (mode == 2) return states[1];
  return states[2];
}

}  // namespace tovel::battle
