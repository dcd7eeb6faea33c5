/*
 * Turns model instances into layered draws and prepares the matrices and node lists that posed
 * models need. A model's parts are split into an opaque draw, pushed as a batch, and a translucent
 * one, pushed with a depth. The node functions merge posed and evaluated nodes into one list in
 * object order, using a room whose buffers the caller may keep between calls.
 */
#include "tovel/world/systems/draw.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/draw_room.h"
#include "tovel/desktop/ps2f32.h"
#include "tovel/world/chara/node_world.h"

namespace tovel::systems {
namespace {

// The limit is tested against the whole instance's alpha and again against each part's product: a
// material value of 0.5 at alpha 0.01 gives 0.005, and the part is dropped.
constexpr float kLeast = 0.0078125f;   // 1/128: anything fainter is not drawn
constexpr float kOpaque = 0.9921875f;  // 127/128: drawn as fully opaque

struct PartCounts {
  std::size_t solid = 0, faint = 0;
};

// Counts how many parts go to each list. The tests must stay the same as in split_parts:
// draw_model_nodes makes a draw only for a count above zero, and a part sorted into a list counted
// as empty would be lost.
PartCounts count_parts(const desktop::ModelInfo& info, const ModelInstance& instance, bool threshold) {
  PartCounts n;
  for (const desktop::MeshMaterial& m : info.materials) {
    const float a = m.material_value * instance.alpha;
    if (a < kLeast) continue;
    ++(!(m.texture_byte_b & 0x8) && a >= kOpaque && !threshold ? n.solid : n.faint);
  }
  return n;
}

// The parts from the last to the first, as the posed-object draw walks them, into the
// two lists; the part's alpha is the host's single-precision product, as the console's
// was.
void split_parts(const desktop::ModelInfo& info, const ModelInstance& instance, bool threshold,
                 const PartCounts& n, std::vector<gs::ModelPart>& opaque, std::vector<gs::ModelPart>& translucent) {
  // Each list is sized once: a frame draws thousands of instances.
  opaque.reserve(n.solid);
  translucent.reserve(n.faint);
  for (std::size_t i = info.materials.size(); i-- > 0;) {
    const desktop::MeshMaterial& m = info.materials[i];
    float a = m.material_value * instance.alpha;
    if (a < kLeast) continue;
    // Three things make a part translucent: texture bit 0x8, an alpha below 127/128, or the
    // model's threshold. A solid part is then raised to exactly 1, so 0.995 does not leave it
    // slightly faded.
    const bool solid = !(m.texture_byte_b & 0x8) && a >= kOpaque && !threshold;
    if (solid) a = 1.0f;
    gs::ModelPart part;
    part.object = static_cast<std::uint32_t>(i);
    part.alpha_scale = a;
    part.wrap = (m.texture_byte_b & 0x10) ? gs::Wrap::Clamp : gs::Wrap::Repeat;
    if (instance.scroll) part.uv_offset = *instance.scroll;
    if (m.mesh_kind == 1 && instance.texture_anim) {
      // An animated material's offset replaces the instance's scroll rather than adding to it; a
      // material with no entry keeps the scroll.
      if (const auto it = instance.texture_anim->find(m.material_id); it != instance.texture_anim->end()) {
        part.uv_offset = it->second;
      }
    }
    // The product is clamped before the cast because a float outside the byte's range has no
    // defined conversion. A texture byte of 128 at alpha 0.5 gives 64.
    part.alpha = static_cast<std::uint8_t>(std::clamp(static_cast<float>(m.texture_byte_a) * a, 0.0f, 255.0f));
    (solid ? opaque : translucent).push_back(part);
  }
}

}  // namespace

// Draws one model of the instance's file, or nothing when the file or model is absent or every
// part is too faint. With force set, opacity replaces the model's own threshold, and true there
// sends all visible parts to the translucent draw.
void draw_model_nodes(desktop::Layers& layers, std::int16_t layer, const desktop::View& view,
                      const ModelInstance& instance, std::shared_ptr<const gs::ModelOverlay> overlay,
                      std::uint64_t blend_mode, bool force, bool opacity) {
  if (instance.alpha < kLeast || !instance.file) return;
  const auto found = instance.file->models.find(instance.model);
  if (found == instance.file->models.end()) return;
  const desktop::ModelInfo& info = found->second;
  // The model's own threshold is the one the posed-object draw reads: blended models
  // never draw opaque.
  const bool threshold = force ? opacity : info.kind != 0;
  const PartCounts counts = count_parts(info, instance, threshold);
  if (counts.solid == 0 && counts.faint == 0) return;
  // The parts go straight into the draws, kept ones of the thread's frames before; a list
  // that takes no part needs no draw.
  std::unique_ptr<gs::ModelDraw> solid = counts.solid ? desktop::reused_model_draw() : nullptr;
  std::unique_ptr<gs::ModelDraw> faint = counts.faint ? desktop::reused_model_draw() : nullptr;
  // Stands in for the list of a draw that was not made; with matching counts it stays empty.
  std::vector<gs::ModelPart> none;
  split_parts(info, instance, threshold, counts, solid ? solid->parts : none, faint ? faint->parts : none);

  // The context holds a pointer to this object, so it has to live until both draws are set up.
  const desktop::PosedObject object{instance.matrix, 0, instance.model, instance.alpha};
  const desktop::PosedDrawContext context{instance.file,  &object,      view.transform(instance.matrix), &info,
                                          instance.depth_test, layers.model_fog, instance.light};
  // An override counts only up to 8; otherwise the low two bits of blend_mode choose. An override
  // of 9 with blend_mode 6 gives preset 2.
  const std::uint64_t preset = instance.blend_override && *instance.blend_override <= 8 ? *instance.blend_override
                                                                                        : blend_mode & 3;
  auto item = [&](std::unique_ptr<gs::ModelDraw> d) {
    desktop::set_model_draw(*d, context);
    d->blend = desktop::blend_modes[preset];
    d->nodes = instance.nodes;
    d->overlay = overlay;
    if (instance.fog_curve) {
      d->fog_curve = *instance.fog_curve;
      d->fog_colour = instance.fog_colour;
    }
    return d;
  };
  if (solid) {
    desktop::Batch batch = desktop::reused_batch();
    batch.emplace_back(item(std::move(solid)));
    layers.push(layer, std::move(batch));
  }
  if (faint) {
    using F = desktop::Ps2F32;
    // The translucent parts share one depth, taken at the matrix's translation row, so they are
    // ordered against other draws as a unit and not part by part.
    const ps2f::Vec4& at = instance.matrix.rows[3];
    const float depth = view.depth(std::array<float, 3>{F::value(at.x), F::value(at.y), F::value(at.z)});
    layers.push_depth(layer, item(std::move(faint)), depth);
  }
}

// A value that is infinite or not a number gives no curve at all. The two distances may come in
// either order: far 200 and near 5000 are stored as 200, then 5000.
std::optional<gs::FogCurve> linear_fog(float slope, float intercept, float far, float near) {
  if (!std::isfinite(slope) || !std::isfinite(intercept) || !std::isfinite(far) || !std::isfinite(near)) {
    return std::nullopt;
  }
  return gs::FogCurve{1, slope, intercept, std::min(far, near), std::max(far, near)};
}

// The lowest byte comes first and the top byte is dropped: 0x00112233 gives 0x33, 0x22, 0x11.
std::array<std::uint8_t, 3> rgb24_bytes(std::uint32_t word) {
  return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word >> 16)};
}

ps2f::Mat4 to_gs_screen_matrix(const ps2f::Mat4& matrix) {
  const ps2f::Mat4 screen = ps2f::Mat4::from_translation({0xC4E00000u, 0xC4E40000u, 0, ps2f::kOne});  // -1792, -1824
  return ps2f::Mat4::mul(screen, matrix);
}

// Gives each placement's matrix to every node listed for its object, in placement order. Objects
// without listed nodes add nothing, and a model with no node flags gives an empty list.
std::vector<NodeMatrix> collect_node_matrices(std::span<const NodePlacement> objects, const ModelNodes& model) {
  std::vector<NodeMatrix> out;
  if (model.node_flags.empty()) return out;
  for (const NodePlacement& o : objects) {
    const auto listed = model.object_nodes.find(o.object);
    if (listed == model.object_nodes.end()) continue;
    for (const std::int32_t node : listed->second) {
      const auto flags = model.node_flags.find(node);
      // Both bits of 0x600 must be set to skip a node: 0x200 alone keeps it, and so does having no
      // flags entry.
      if (flags != model.node_flags.end() && (flags->second & 0x600u) == 0x600u) continue;
      out.push_back({node, o.matrix});
    }
  }
  return out;
}

std::vector<chara::PosedNode> pose_draw_list(const desktop::QrsFile& file, const chara::Pose& pose,
                                             const ps2f::Mat4& root, std::span<const std::int32_t> extra) {
  chara::DrawListRoom room;
  pose_draw_list(file, pose, root, extra, room);
  // The move is written out because a member of a local is not moved by a plain return; without it
  // the list would be copied.
  return std::move(room.sorted);
}

// The span points into room.sorted, so it holds only until the room is used again or destroyed.
std::span<const chara::PosedNode> pose_draw_list(const desktop::QrsFile& file, const chara::Pose& pose,
                                                 const ps2f::Mat4& root, std::span<const std::int32_t> extra,
                                                 chara::DrawListRoom& room) {
  std::vector<chara::PosedNode>& out = room.posed;
  chara::node_matrices_into(pose, file, root, room.controllers, out);
  chara::evaluate_over_into(pose, file, root, extra, out, room);
  const std::size_t posed = out.size();
  for (const auto& [id, matrix] : room.known.rows()) {
    // Only the nodes present before this loop are searched. A posed node wins over an evaluated
    // one with the same id, which is added only when the pose did not give it.
    const bool is_posed = std::any_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(posed),
                                      [&](const chara::PosedNode& n) { return n.object == id; });
    if (!is_posed) out.push_back({matrix, id, id, ps2f::kOne});
  }
  // The evaluation's ids come once each; ordering its part by id first keeps the list
  // free of the table's order. Equal object ids keep their order by position.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(posed), out.end(),
            [](const chara::PosedNode& a, const chara::PosedNode& b) { return a.object < b.object; });
  std::vector<std::pair<std::uint32_t, std::size_t>>& order = room.order;
  order.clear();
  order.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) order.emplace_back(static_cast<std::uint32_t>(out[i].object), i);
  // Sorting pairs of id and position keeps equal ids in order without a stable sort: ids 7, 3, 7
  // come out as positions 1, 0, 2. Ids compare as unsigned, so a negative one would sort last.
  std::ranges::sort(order);
  room.sorted.clear();
  room.sorted.reserve(out.size());
  for (const auto& [object, at] : order) room.sorted.push_back(out[at]);
  return room.sorted;
}

}  // namespace tovel::systems
