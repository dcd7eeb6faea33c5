#pragma once
// The playing scene drawn into a frame's layers: its camera as the view, then every model
// object of its layer lists with its opacity, lights, depth fog and blending, the opaque
// parts of a model as one batch and the translucent ones as one depth-sorted item. The
// lights of an object are the three that reach its position, chosen by level.
//
//   stream::draw_scene(layers, files, scene, shadow_blends);
//   const auto lit = stream::select_lights(scene.lights, scene.volume, ambient, position);
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/view.h"
#include "tovel/gs/frame.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {

// Rows 0 to 2 the slots' directions (w 1.0), row 3 (0, 0, 0, 1), rows 4 to 6 their colours
// (w 0), row 7 the ambient colour. An empty slot keeps its identity row and a zero colour.
struct LightSet {
  std::array<Vec4, 8> rows{};
  static LightSet make(const Vec4& ambient);
  bool operator==(const LightSet&) const = default;
};

inline constexpr std::uint32_t kEmptyLight = 0xFFFFFFFFu;

// The lights in level order, highest first and list order within a level; the first three
// that reach `position` fill slots 2, 1 and 0, and no light after them is evaluated.
LightSet select_lights(std::span<const SceneLight> lights, std::uint8_t volume, const Vec4& ambient,
                       const Vec4& position);

// The scene's view: its camera through the parameters of its view rectangle.
desktop::View scene_view(const StreamScene& scene);
// The view rectangle's float words as a rectangle.
desktop::ScreenRect scene_rect(const StreamScene& scene);

// What an opaque model carries: (object id, value) pairs of the object's pair list whose
// ids lead into the model's own file.
using ExtraList = std::vector<std::pair<std::int32_t, std::int32_t>>;

// One model of a loaded file as a model item: what `draw_model` hands to the layers.
struct ModelItemContext {
  const StreamFile* file = nullptr;
  std::int32_t model = 0;
  gs::Mat4 matrix{};
  std::vector<gs::Mat4> attachments;
  ExtraList extra;
  std::array<std::uint16_t, 4> scissor{0, 511, 0, 447};
  std::uint8_t blend = 0;  // the model entry's blend byte
  bool second_model = false;
  std::optional<SceneFog> fog;
  std::optional<gs::LightSet> light;
  std::uint32_t far = 0;
};
std::unique_ptr<gs::ModelDraw> model_item(std::vector<gs::ModelPart> parts, const ModelItemContext& context);

// The blend of a model entry's blend byte (its low two bits pick the row).
gs::Blend model_blend(std::uint8_t blend);

struct ModelDrawArgs {
  std::uint64_t file = 0;
  std::uint32_t opacity = ps2f::kOne;
  std::int32_t model = 0;
  Mat4 world = Mat4::identity();
  std::vector<gs::Mat4> attachments;
  ExtraList extra;
  bool fog = true;
  std::int16_t layer = 0;
};
// One model at `layer`: nothing when the file has no entry for it or every part is
// fainter than 1/128.
void draw_model(desktop::Layers& layers, const desktop::View& view, LoadedFiles files, const StreamScene& scene,
                const ModelDrawArgs& args);

// The whole frame's scene: the view installed, the shadow set of its shadow lights, then
// the layer lists in order. `shadow_blends` is the Kanji group's alpha blend table, which
// the shadow volumes' counting takes its register values from.
void draw_scene(desktop::Layers& layers, LoadedFiles files, const StreamScene& scene,
                std::span<const std::uint64_t> shadow_blends = {});

// The frame's shadow set of the scene's shadow lights: one shadow target each, cast in the
// view's own space (the targets are screen pictures, so the shadow light is the camera).
// With no shadow lights, a set that collects nothing.
desktop::ShadowSet scene_shadows(const StreamScene& scene, const desktop::View& view,
                                 std::span<const std::uint64_t> shadow_blends);

// The scene's view applied to the identity: where an area places its stream's picture.
gs::Mat4 scene_view_transform(const StreamScene& scene);
// The scene's lights and ambient chosen for the matrix's position and shaded through it.
gs::LightSet shade_point(const StreamScene& scene, const Mat4& matrix);

}  // namespace tovel::stream
