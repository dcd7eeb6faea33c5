// Drawing the creature's parts from the draw list its step left.
#include "tovel/world/chara/body.h"
#include "tovel/world/chara/light_set.h"
#include "tovel/world/moggle/mod.h"

namespace tovel::moggle {

// Draws the entries in list order and leaves the list as it is. An entry whose model, file or pose
// is missing is skipped, and the next one is still drawn.
void Moggle::draw(chara::BodyTarget& target, chara::PartLighting& lighting, const MoggleView& view) const {
  // Declared outside the loop because the inputs keep a pointer to it when the view brings no
  // lights.
  const chara::LightSet no_lights;
  for (const MoggleDraw& entry : draws) {
    // A scaled entry's value is its scale and it draws opaque; otherwise it is the alpha.
    const ps2f::Mat4 root =
        entry.scaled != 0
            ? ps2f::Mat4::from_srt_zyx(position, rotation, {entry.value, entry.value, entry.value, 0x3F800000u})
            : ps2f::Mat4::from_rotation_translation(position, rotation);
    // The value 0x3F000000 is 0.5: on a scaled entry it means half size and opaque, otherwise full
    // size at half alpha.
    const std::uint32_t alpha = entry.scaled != 0 ? 0x3F800000u : entry.value;
    chara::BodyInputs in;
    in.layer = 10;
    in.view = view.view;
    in.root = root;
    in.alpha = in.attachment_alpha = alpha;
    in.lights = view.lights ? view.lights : &no_lights;
    in.lit = view.lit;
    chara::Tint tint;
    switch (entry.part) {
      case 0:
        if (main_found == 0 || !small || !small->file) break;
        in.prop = small.get();
        in.pose = &main;
        // Only part 0, the small model, is drawn through the shadow call.
        chara::draw_body_with_shadow(target, lighting, view.shadow_strength, view.shadow_value, in, tint);
        break;
      case 1:
      case 2: {
        const PropRef& model = entry.part == 1 ? adult : form_model;
        const std::optional<chara::Pose>& pose = entry.part == 1 ? adult_pose : form_pose;
        if (!pose || !model || !model->file) break;
        in.prop = model.get();
        in.pose = &*pose;
        chara::draw_body(target, lighting, in, tint);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace tovel::moggle
