#pragma once
// The posed models of the title's animations and of the volume chooser, lit by the
// title's one fixed light. The drawing is the animation player's own (posed_draw.h) with
// three options of the title's; what differs from the player's own draw:
// - layer 0, not 126, and ZTST GEQUAL (selector 1) as AnimPlayer::draw;
// - a model that has normals is lit: a point light at (-8500, 0, 6500), colour 0xFFFFFF,
//   intensity 1.0, and ambient 0.35, turned into the model's frame for each object; a
//   model without normals keeps its vertex colours, as every model of the player's own
//   draw does;
// - the translucent item's depth is the object's origin through the view, also for a
//   model with bounds (the player's draw takes the bounds' third point).
// Everything else is the one path: the view and the animation's camera, the material
// scroll, the opacity rules per mesh, the colour record as fog with F = 25.
#include <optional>

#include "tovel/data/light.h"
#include "tovel/desktop/anm.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/gs/frame.h"

namespace tovel::demo {

inline constexpr std::int16_t kPosedModelLayer = 0;

// The title's light and ambient colour.
light::Light title_light();
ps2f::Vec4 title_ambient();

// Whether a model is drawn lit: it carries the normals the light needs.
bool model_lit(const desktop::ModelInfo& info);

// The light set of one model draw: the light evaluated at the model's origin and its
// direction carried into the model's frame, the colours doubled as the vertex lighting
// wants them, and the ambient; none without a light.
std::optional<gs::LightSet> model_light_matrix(const std::optional<light::Light>& light, const ps2f::Vec4& ambient,
                                               const ps2f::Mat4& model);

// One frame of the animation's posed objects; nothing without a file.
void draw_posed_models(desktop::Layers& layers, const desktop::AnimPlayer& player);

}  // namespace tovel::demo
