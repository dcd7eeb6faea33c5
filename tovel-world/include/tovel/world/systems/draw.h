#pragma once
// How the world draws a posed model: one instance becomes at most two model items, the
// opaque parts in the layer's plain list and the translucent ones at the instance's depth.
// Beside it the screen-offset matrix of effect drawing and the node matrices the pieces'
// hit resolution reads.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/posed_draw.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/gs/frame.h"
#include "tovel/world/chara/pose.h"

namespace tovel::chara {
struct DrawListRoom;
}

namespace tovel::systems {

// A model instance as callers hand it in.
struct ModelInstance {
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  const desktop::QrsFile* file = nullptr;
  std::int32_t model = 0;
  float alpha = 1.0f;
  // Texture id to the two scroll bytes of the frame; none draws every part unscrolled.
  const desktop::MaterialAnim* texture_anim = nullptr;
  // The object's own texture scroll (u, v in 1/256 of the texture), which slides every
  // part; a part that the texture id map names takes that map's bytes instead.
  std::optional<std::array<std::uint8_t, 2>> scroll;
  // 0 to 8 picks the blend preset itself; anything above keeps the mode's choice.
  std::optional<std::uint8_t> blend_override;
  // The renderer's model item settings.
  std::vector<gs::Mat4> nodes;
  std::uint8_t depth_test = 1;
  std::optional<gs::LightSet> light;
  // Distance fog per vertex: the value the curve gives at a vertex's depth (255 clear, 0
  // all fog colour); none draws unfogged unless the layers fog every model.
  std::optional<gs::FogCurve> fog_curve;
  std::array<std::uint8_t, 3> fog_colour{};
};

// The curve of linear fog: slope * depth + intercept, held between the far and the near
// value whichever way round they lie; none when a value is not a finite number.
std::optional<gs::FogCurve> linear_fog(float slope, float intercept, float far, float near);
// A packed 24-bit colour word (red in bits 0-7, green 8-15, blue 16-23) as its R, G, B.
std::array<std::uint8_t, 3> rgb24_bytes(std::uint32_t word);

// The instance into the layers: nothing below alpha 1/128 or for a model id the file
// lacks; the parts walked last to first, each translucent when it says so, when it is
// fainter than 127/128 or when the opacity threshold is on (the caller's with `force`,
// else the model's own).
void draw_model_nodes(desktop::Layers& layers, std::int16_t layer, const desktop::View& view,
                      const ModelInstance& instance, std::shared_ptr<const gs::ModelOverlay> overlay = nullptr,
                      std::uint64_t blend_mode = 4, bool force = false, bool opacity = false);

// The matrix moved so that the 512 x 448 screen centred on the GS origin (2048, 2048)
// starts at 0: x by -1792 and y by -1824.
ps2f::Mat4 to_gs_screen_matrix(const ps2f::Mat4& matrix);

// A model's node records as the pieces read them: flag words by node id, per object id
// the nodes it lists.
struct ModelNodes {
  std::unordered_map<std::int32_t, std::uint32_t> node_flags;
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> object_nodes;
};
struct NodePlacement {
  std::int32_t object = 0;
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
};
struct NodeMatrix {
  std::int32_t node = 0;
  ps2f::Mat4 matrix;
  friend bool operator==(const NodeMatrix&, const NodeMatrix&) = default;
};
// (node, object matrix) for each node each object lists, leaving out nodes whose record
// has both 0x200 and 0x400 set; unknown objects and a model without nodes give nothing.
std::vector<NodeMatrix> collect_node_matrices(std::span<const NodePlacement> objects, const ModelNodes& model);

// What a posed model draws from: every posed node, then each id the evaluation with the
// extra ids adds (as its own node and object), ordered by object id as unsigned values,
// equal ids kept in order.
std::vector<chara::PosedNode> pose_draw_list(const desktop::QrsFile& file, const chara::Pose& pose,
                                             const ps2f::Mat4& root, std::span<const std::int32_t> extra);
// The same list built in `room`, whose buffers keep their room from call to call; the
// span lasts until the room's next use.
std::span<const chara::PosedNode> pose_draw_list(const desktop::QrsFile& file, const chara::Pose& pose,
                                                 const ps2f::Mat4& root, std::span<const std::int32_t> extra,
                                                 chara::DrawListRoom& room);

}  // namespace tovel::systems
