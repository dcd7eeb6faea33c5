/*
 * Builds drawable props for foes and draws them in a pose with palette, tint, lighting and
 * shadows. posed_node_list turns a prop and a pose into one world matrix per node,
 * draw_posed_nodes draws those nodes and then their shadows, and draw_foe_pose settles tint and
 * shading before handing over to it. The name helpers give lower-case names cut at the first dot.
 */
#include "tovel/world/chara/foe.h"

#include <algorithm>

#include "tovel/data/ps2f.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/node_world.h"

namespace tovel::chara {

std::expected<Prop, std::string> foe_prop(QrsFileRef file, std::string_view object_name) {
  auto prop = prop_by_object_name(std::move(file), object_name);
  if (!prop) return prop;
  prop->draw_params.clear();
  // draw_posed_nodes passes these flags to draw_part with every node it draws.
  prop->draw_flags = {8, 1};
  return prop;
}

std::string lower_name_before_dot(std::string_view name) {
  std::string out(name.substr(0, name.find('.')));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string x_variant_name(std::string_view name) {
  std::string variant(name);
  // The fourth character is replaced, so "abcdef.qrs" becomes "abcxef". Names of three characters
  // or fewer are only cut and lowered.
  if (variant.size() > 3) variant[3] = 'X';
  return lower_name_before_dot(variant);
}

// The pair is appended only when both names resolve, so a failure leaves the body unchanged and
// returns the name that did not resolve. The material must also be listed among the file's
// materials, while the palette needs only an index.
std::expected<void, std::string> bind_body_palette(FoeBody& body, std::string_view material,
                                                   std::string_view palette) {
  const desktop::QrsFile& file = *body.prop.file;
  const std::optional<std::int32_t> palette_index = file.object_index(palette);
  if (!palette_index) return std::unexpected(std::string(palette));
  const std::optional<std::int32_t> material_index = file.object_index(material);
  if (!material_index || !file.objects.materials.contains(*material_index)) return std::unexpected(std::string(material));
  body.palettes.push_back({std::string(material), std::string(palette), static_cast<std::uint32_t>(*material_index),
                           static_cast<std::uint32_t>(*palette_index)});
  return {};
}

std::vector<NodeMatrix> posed_node_list(const Prop& prop, const Pose& pose, const ps2f::Mat4& root) {
  const desktop::QrsFile& file = *prop.file;
  const anim::Anim& clip = pose.anim(file);  // a clip past the list stops here
  std::vector<std::int32_t> wanted;
  wanted.reserve(clip.object_ids.size() + prop.nodes.size());
  for (const auto& [node, object] : clip.object_ids) wanted.push_back(object);
  // Clip nodes come before the prop's own, which fixes the order of the result and therefore of
  // drawing.
  wanted.insert(wanted.end(), prop.nodes.begin(), prop.nodes.end());
  NodeWorld posed;
  for (const PosedNode& n : pose.node_matrices(file, root)) posed.insert_or_assign(n.object, n.matrix);
  PosedNodeWorld world(file, root, wanted, std::move(posed));
  std::vector<NodeMatrix> out;
  out.reserve(wanted.size());
  for (const std::int32_t id : wanted) {
    // A node named by both clip and prop keeps its first place and is not drawn twice.
    if (std::ranges::find(out, id, &NodeMatrix::node) != out.end()) continue;
    out.push_back({id, world.pose_node_world_matrix(id, 0)});
  }
  return out;
}

void draw_posed_nodes(BodyTarget& target, const Prop& prop, const Pose& pose, const PosedNodesInputs& in) {
  const desktop::QrsFile& file = *prop.file;
  const std::vector<NodeMatrix> nodes = posed_node_list(prop, pose, in.root);
  const std::vector<TrackValues> tracks = pose.sample(file);
  for (const NodeMatrix& n : nodes) {
    const auto [model, info] = file.object_by_id(n.node);
    // A node without object info is not drawn, but it stays in the list and still goes to the
    // shadow pass.
    if (!info) continue;
    PartDraw part;
    part.file = &file;
    part.object = n.node;
    part.matrix = n.matrix;
    part.alpha = in.alpha;
    part.tracks = node_track_values(file, tracks, n.node);
    if (in.shade && (info->flags & 1u) != 0) part.lighting = in.shade->shade(n.matrix);
    target.draw_part(in.layer, in.view, part, in.tint, {}, prop.draw_flags);
  }
  if (!in.shadows) return;
  std::vector<PosedNode> posed;
  posed.reserve(nodes.size());
  for (const NodeMatrix& n : nodes) posed.push_back({n.matrix, n.node, n.node, ps2f::kOne});
  draw_node_shadows(target, file, posed, in.alpha);
}

void draw_foe_pose(BodyTarget& target, PartLighting& lighting, const Prop& prop, const Pose& pose,
                   const LightSet& lights, std::uint8_t light_mode, std::uint32_t tint_word, PosedNodesInputs in) {
  Tint tint;
  // Bit 0 of the tint word takes precedence over fog, and the word's second byte is the tint
  // value: 0x4001 gives 0x40.
  if ((tint_word & 1u) != 0) {
    tint.kind = 1;
    tint.own[0] = static_cast<std::uint8_t>(tint_word >> 8);
  } else if (light_mode != 2 && (lights.fog_switch & 1u) != 0) {
    tint = fog_tint(lights);
  }
  in.tint = tint;
  // The shade lives in this stack frame and is needed until the draw below returns. The inputs are
  // a by-value copy, so the pointer never reaches the caller. Light mode 2 goes without both fog
  // and shade.
  LightSetShade shade(lighting, lights, 1);
  in.shade = light_mode == 2 ? nullptr : &shade;
  draw_posed_nodes(target, prop, pose, in);
}

}  // namespace tovel::chara
