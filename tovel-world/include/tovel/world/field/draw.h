#pragma once
// What a field draws in a frame: the near objects of its draw list at their nearest
// images, the ground pieces and covers of the 144 cells around the focus, all faded into
// the field's fog.
#include <array>
#include <cstdint>
#include <vector>

#include "tovel/data/field/render.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::desktop {
class Layers;
}

namespace tovel::world {
struct EffectRequest;
struct AreaFrame;
}
namespace tovel::systems {
struct EffectDraw;
struct LayerSetting;
struct DrawCommand;
struct FrameContext;
struct EmitCollector;
class Systems;
}

namespace tovel::field {

struct FieldState;
struct ModelDraw;

// The fog as the model drawer takes it: the packed colour (red in the low byte) and the
// line through 255 at the near distance and `far_value` at the far one.
struct FogRamp {
  std::uint32_t colour = 0;
  float slope = 0, offset = 0;
  float far_value = 0;
};
FogRamp fog_ramp(const FieldFog& fog);

// The frame's model draws: every draw-list object (each id of a still object, each posed
// node of an animated one), then the cell pieces within 8400 and the drawn covers within
// 7200 of the view, nearest images all.
void plan_draws(FieldState& field, const ps2f::Vec4& view);

// The plan into the field's layer, lower order keys first (as signed values), the fog on
// when the ground data has one.
void draw_plan(const FieldState& field, desktop::Layers& layers);

// The two layer settings every frame registers as layer 0 of its collector.
extern const std::array<systems::LayerSetting, 2> kFieldLayerSettings;

// A system's effect draw as the world's effect host starts it: the group's file, the
// effect's object, the point, the first scale and the length as its count.
world::EffectRequest effect_request(const systems::EffectDraw& draw);

// An area's emit pass: the commands its systems published drawn as items into the
// frame's layers (when it has them) through the collector, and the effects they ask for
// handed to the frame as effect requests.
void emit_into_frame(const systems::Systems& systems, const std::vector<systems::DrawCommand>& commands,
                     const systems::FrameContext& context, systems::EmitCollector& emit, world::AreaFrame& frame);

}  // namespace tovel::field
