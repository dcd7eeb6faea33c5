#pragma once
// Posed objects of an animation drawn as GS model items: opaque meshes go into one
// batch, translucent ones (and every mesh of a blended model) into one depth-sorted item.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tovel/desktop/anm.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"

namespace tovel::desktop {

// Material id to the two texture-scroll bytes of the frame.
using MaterialAnim = std::unordered_map<std::int32_t, std::array<std::uint8_t, 2>>;

// The layer every animation player draws at unless told otherwise.
inline constexpr std::int16_t kPosedLayer = 126;

struct PosedDrawContext {
  const QrsFile* file = nullptr;
  const PosedObject* object = nullptr;
  gs::Mat4 matrix{};
  const ModelInfo* info = nullptr;
  std::uint8_t depth_test = 1;  // ZTST is this plus one
  std::optional<std::array<std::uint8_t, 3>> fog;
  std::optional<gs::LightSet> light;  // copied into the draw; none leaves vertex colours
  std::optional<std::array<std::uint8_t, 3>> colour;  // the collector's colour override
};

// What a caller changes of the posed-object draw: a light set per model from its world
// matrix (none: unlit), and the translucent item's depth at the object's origin rather
// than at its bounds.
struct PosedDrawOptions {
  using Light = std::optional<gs::LightSet> (*)(const ModelInfo& info, const ps2f::Mat4& world);
  Light light = nullptr;
  bool depth_at_origin = false;
};

// The scroll bytes of the bound animation's material tracks at the player's `reached`.
MaterialAnim material_anim(const AnimPlayer& player);

std::unique_ptr<gs::ModelDraw> model_draw_item(const PosedDrawContext& context, std::vector<gs::ModelPart> parts);

void draw_posed_object(Layers& layers, std::int16_t layer, const View& view, const QrsFile& file,
                       const PosedObject& object, const MaterialAnim& materials, float alpha, std::uint8_t depth_test,
                       const PosedDrawOptions& options = {});
// Every posed object of the player's frame, as AnimPlayer::draw_in does, with the options.
void draw_posed_player(Layers& layers, std::int16_t layer, const View& view, const AnimPlayer& player,
                       std::uint8_t depth_test, const PosedDrawOptions& options);

}  // namespace tovel::desktop
