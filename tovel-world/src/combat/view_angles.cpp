/*
 * Chooses the view angles: camera style 1 takes the alternate ones, others the usual.
 */
#include "tovel/world/combat/view_angles.h"

namespace tovel::world {

ps2f::Vec4 world_view_angles(const battle::Camera& camera) {
  return camera.selected().style == 1 ? camera.angles_at_alt(1, {}) : camera.angles();
}

}  // namespace tovel::world
