#include "tovel/desktop/layers.h"
#include "tovel/desktop/view_shadow.h"

namespace tovel::desktop {

WorldViewPart Layers::world_view(const std::array<float, 4>& shadow_light, const WorldViewData& data) {
  WorldViewPart part;
  part.view = View::from_matrix(data.camera);
  part.view.params.centre_x = (data.screen[0] + data.screen[2]) * 0.5f;
  part.view.params.centre_y = (data.screen[1] + data.screen[3]) * 0.5f;
  part.view.params.near = data.near;
  part.view.params.far = data.far;
  // The view data is the shadow light, and the set collects into the two default targets:
  // a set with no light values and no targets could never hold a character's shadow. The
  // Kanji blend table is the caller's to fill; without it the shadows count by zero values.
  part.shadows = ShadowSet::make(shadow_light, view_shadow_light(data), {});
  part.shadows.level = 128;
  part.shadows.far_scale = 1000.0f;
  return part;
}

void Layers::set_view_part(WorldViewPart part) {
  view = part.view;
  shadows = std::move(part.shadows);
}

}  // namespace tovel::desktop
