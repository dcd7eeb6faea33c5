// The draw records, the sprite an effect row makes, and drawing the records: clumps and
// posed models node by node through the model drawer, sprites as GS quads.
#include "tovel/effect/draw.h"

#include <bit>
#include <optional>

#include "tovel/data/anim.h"
#include "tovel/data/fatal.h"
#include "tovel/desktop/layers.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/effect/eff_member.h"
#include "tovel/effect/files.h"
#include "tovel/effect/host.h"
#include "tovel/effect/sprite.h"
#include "tovel/world/systems/draw.h"

namespace tovel::effect {

EffectSprite make_sprite(const std::array<std::uint64_t, 8>& blends, std::uint64_t file, std::uint64_t member,
                         const EffMember& source, std::uint16_t texture_option) {
  EffectSprite s;
  s.file = file;
  s.member = member;
  // Three bits give 0 to 7, so the index always fits the eight blends.
  const std::uint16_t mode = source.flags & 7u;
  s.blend_word = blends[mode];
  s.test_word = mode == 0 ? 0x5100Bu : 0x51001u;
  s.corners = source.rect;
  s.cell_width = source.width;
  s.cell_height = source.height;
  // Zero when the row has no frames; code that divides by the cell count must allow for that, as
  // drain's first_cell does.
  s.cell_count = std::uint16_t(source.frames.size());
  s.param = source.param;
  // Mode 0 clears bit 0x20 along with the mode bits, and any other mode sets it. Flags 0x28 (mode
  // 0) become 0x08, and flags 0x0B (mode 3) become 0x2B.
  s.flags = mode == 0 ? std::uint16_t(source.flags & ~0x27u) : std::uint16_t(source.flags | 0x20u);
  s.texture_option = texture_option;
  return s;
}

std::uint16_t layer_of(const DrawItem& item) {
  return std::visit([](const auto& d) { return d.layer; }, item);
}

namespace {

using ps2f::Mat4;

// Nothing at or below 1/128 is drawn; a negative alpha fails the same test.
constexpr std::int32_t kLeastAlpha = 0x3C000000;

// Positive floats sort like their bit patterns read as integers, and a set sign bit makes the
// integer negative, so one signed comparison covers both cases. Exactly 1/128 is 0x3C000000 and is
// not drawn.
bool drawn_alpha(std::uint32_t a) { return ((a >> 23) & 0xFFu) != 0 && std::int32_t(a) > kLeastAlpha; }

// The node's geometry key and whether the file has a model with sub-meshes for it.
std::optional<std::int32_t> mesh_of(const desktop::QrsFile& file, std::int32_t node) {
  const auto [key, info] = file.object_by_id(node);
  if (info == nullptr) return std::nullopt;
  return std::int32_t(key);
}

// The model drawer's fog for this item: the view's fog colour when the item is fogged,
// none otherwise, whatever the layers held before.
class FogScope {
 public:
  // The old fog is saved by the initialiser list, before the body overwrites it. The colour is
  // unpacked low byte first: 0x332211 gives {0x11, 0x22, 0x33}.
  FogScope(desktop::Layers& layers, bool fogged, const EffectView& view) : layers_(layers), saved_(layers.model_fog) {
    const std::uint32_t c = view.projection.fog_colour;
    layers.model_fog = fogged ? std::optional<std::array<std::uint8_t, 3>>{{std::uint8_t(c), std::uint8_t(c >> 8),
                                                                            std::uint8_t(c >> 16)}}
                              : std::nullopt;
  }
  // Restoring in the destructor covers every way out of the scope. Copying is deleted below, since
  // a copy would restore the fog a second time.
  ~FogScope() { layers_.model_fog = saved_; }
  FogScope(const FogScope&) = delete;
  FogScope& operator=(const FogScope&) = delete;

 private:
  desktop::Layers& layers_;
  std::optional<std::array<std::uint8_t, 3>> saved_;
};

void draw_nodes(const std::vector<NodeDraw>& nodes, const desktop::QrsFile& file, desktop::Layers& layers,
                std::uint16_t layer, const desktop::View& gs_view) {
  for (const NodeDraw& n : nodes) {
    systems::ModelInstance instance;
    instance.matrix = Mat4::copy(n.matrix);
    // The instance only borrows the file, which must outlive the draw call.
    instance.file = &file;
    instance.model = n.mesh;
    instance.alpha = std::bit_cast<float>(n.alpha);
    systems::draw_model_nodes(layers, std::int16_t(layer), gs_view, instance, nullptr, 4, false, false);
  }
}

}  // namespace

// Every node of a clump shares the one matrix and alpha. The result is empty when the alpha is too
// low or no node has a mesh.
std::vector<NodeDraw> clump_node_draws(const EffectFiles& files, std::uint64_t file, std::uint32_t object,
                                       const Mat4& matrix, std::uint32_t alpha) {
  std::vector<NodeDraw> out;
  const std::uint32_t a = ps2f::mul(ps2f::kOne, alpha);
  if (!drawn_alpha(a)) return out;
  const desktop::QrsFile& qrs = files.file(file);
  // A node list that is found but empty draws nothing; only when there is no list at all is the
  // object id itself tried as a node.
  if (const auto nodes = files.clump_nodes(file, object)) {
    for (const std::int32_t node : *nodes)
      if (const auto mesh = mesh_of(qrs, node)) out.push_back({matrix, node, *mesh, a});
    return out;
  }
  if (const auto mesh = mesh_of(qrs, std::int32_t(object))) out.push_back({matrix, std::int32_t(object), *mesh, a});
  return out;
}

// Multiplies from the root down: for node 7 under node 3 under 0 the result is base * M3 * M7. A
// node without a sample counts as identity.
Mat4 node_world_matrix(const desktop::QrsFile& file, const SampledNodes& nodes, const Mat4& base, std::int32_t node,
                       std::uint32_t depth) {
  const auto own = nodes.find(node);
  const Mat4 local = own != nodes.end() ? own->second.matrix : Mat4::identity();
  const std::int32_t parent = chara::parent_of(file, node);
  // The climb stops at the first parent that was not sampled, even if a grandparent was. The depth
  // limit ends loops in the parent data, such as two nodes naming each other, which the parent ==
  // node test alone would miss.
  if (parent == 0 || nodes.empty() || depth >= chara::kMaxNodeDepth || parent == node || !nodes.contains(parent))
    return Mat4::mul(base, local);
  return Mat4::mul(node_world_matrix(file, nodes, base, parent, depth + 1), local);
}

std::vector<NodeDraw> posed_node_draws(const EffectFiles& files, std::uint64_t file, const chara::Pose& pose,
                                       const Mat4& matrix, std::uint32_t alpha) {
  std::vector<NodeDraw> out;
  const desktop::QrsFile& qrs = files.file(file);
  // A clip number beyond the file's animations draws nothing instead of reading past the end.
  if (pose.clip >= qrs.anims.size()) return out;
  // A node sampled twice keeps its first place and its last sample.
  SampledNodes sampled;
  std::vector<std::int32_t> order;
  for (const auto& [node, s] : qrs.anims[pose.clip].sample(pose.shown)) {
    // insert_or_assign reports true only for a new key. Samples for nodes 5, 8, 5 give the order
    // 5, 8, with node 5 holding its second matrix.
    if (sampled.insert_or_assign(node, SampledNode{s.matrix(), s.opacity}).second) order.push_back(node);
  }
  // A second pass is needed because a parent may be sampled after its child, and node_world_matrix
  // looks parents up in the finished map.
  for (const std::int32_t node : order) {
    const auto mesh = mesh_of(qrs, node);
    if (!mesh) continue;
    const auto it = sampled.find(node);
    if (it == sampled.end()) fatal("no entry found for key");
    // Only the node's own opacity counts, not its parents'. An item alpha of 0.5 and an opacity of
    // 0.01 give 0.005, below the limit, so the node is skipped; its matrix still carries its
    // children.
    const std::uint32_t w = ps2f::mul(alpha, it->second.alpha);
    if (!drawn_alpha(w)) continue;
    out.push_back({node_world_matrix(qrs, sampled, matrix, node, 0), node, *mesh, w});
  }
  return out;
}

void draw_item(const DrawItem& item, const EffectFiles& files, desktop::Layers& layers, const EffectView& view) {
  // Sprites leave early, as they need neither the model drawer's view nor its fog.
  if (const auto* s = std::get_if<SpriteDraw>(&item)) {
    draw_sprite(s->sprite, files, layers, std::int16_t(s->layer), s->cell, view);
    return;
  }
  // The screen matrix once per item; the drawer moves it onto the GS screen itself.
  const desktop::View gs_view = desktop::View::from_matrix(view.world_to_screen);
  if (const auto* c = std::get_if<ClumpDraw>(&item)) {
    const desktop::QrsFile& qrs = files.file(c->file);
    // It must be a named object: a temporary would restore the old fog before draw_nodes runs.
    const FogScope fog(layers, c->fogged != 0, view);
    draw_nodes(clump_node_draws(files, c->file, c->object, c->matrix, c->alpha), qrs, layers, c->layer, gs_view);
    return;
  }
  // Relies on PosedDraw being the only kind left. std::get throws on another, so a new DrawItem
  // kind needs its own branch above.
  const auto& p = std::get<PosedDraw>(item);
  const desktop::QrsFile& qrs = files.file(p.file);
  const FogScope fog(layers, p.fogged != 0, view);
  draw_nodes(posed_node_draws(files, p.file, p.pose, p.matrix, p.alpha), qrs, layers, p.layer, gs_view);
}

}  // namespace tovel::effect
