/*
 * Builds characters and props from model files and draws them with their pose, held weapons and
 * shadows. A Prop gathers an object's nodes, skin groups and shadow bindings; attach then hangs
 * other files' objects on its nodes, and object_body adds one pose per clip. draw_body evaluates
 * the pose once and sends parts, body shadows and weapon shadows, in that order, to a BodyTarget.
 * While building, a missing object or clip is an error; while drawing, a missing record or shadow
 * is skipped and a missing node matrix becomes the root.
 */
#include "tovel/world/chara/body.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/node_world.h"

namespace tovel::chara {

using ps2f::Mat4;

namespace {

constexpr std::uint32_t kLit = 1u << 0;
// Covers two bits, and either one marks the object as skinned.
constexpr std::uint32_t kSkinned = 3u << 1;

// A console float above zero: positive with a non-zero exponent.
bool above_zero(std::uint32_t v) { return (v & 0x80000000u) == 0 && (v & 0x7F800000u) != 0; }

std::int32_t resolve_alias(const desktop::QrsFile& file, std::int32_t id) {
  const auto& aliases = file.objects.pair_first;
  // Aliases may form a ring, such as 3 to 4 and 4 to 3. The step limit ends the walk there, with
  // whichever id was reached last.
  for (int step = 0; step < kAliasSteps; ++step) {
    const auto it = aliases.find(id);
    if (it == aliases.end() || it->second == id) break;
    id = it->second;
  }
  return id;
}

std::vector<std::int32_t> resolved_members(const desktop::QrsFile& file, const qrs::Clump& clump) {
  std::vector<std::int32_t> out;
  out.reserve(clump.members.size());
  for (const std::int32_t id : clump.members) out.push_back(resolve_alias(file, id));
  return out;
}

bool contains(std::span<const std::int32_t> ids, std::int32_t id) { return std::ranges::find(ids, id) != ids.end(); }

// The record flags of an object; none when it has no drawable record.
std::optional<std::uint32_t> record_flags(const desktop::QrsFile& file, std::int32_t object) {
  const auto [model, info] = file.object_by_id(object);
  if (!info) return std::nullopt;
  return info->flags;
}

}  // namespace

// Gives one matrix per id in the order of ids. An id missing from world still takes a place,
// filled with root, because dropping it would shift the matrices after it.
std::vector<Mat4> palette_of(std::span<const std::int32_t> ids, const NodeWorld& world, const Mat4& root) {
  std::vector<Mat4> out;
  out.reserve(ids.size());
  for (const std::int32_t id : ids) {
    const auto it = world.find(id);
    out.push_back(it == world.end() ? root : it->second);
  }
  return out;
}

std::expected<Prop, std::string> prop_by_object_name(QrsFileRef file, std::string_view object_name) {
  const std::optional<std::int32_t> index = file->object_index(object_name);
  if (!index) return std::unexpected(fmt::format("{}: no object {}", file->name, object_name));
  Prop prop;
  const auto& clumps = file->objects.clumps;
  // An object without a clump is no error: its prop has no nodes and so no skin groups either.
  if (const auto entry = std::ranges::find(clumps, *index, &qrs::Clump::id); entry != clumps.end())
    prop.nodes = resolved_members(*file, *entry);
  for (const std::int32_t key : file->objects.flagged) {
    if (!contains(prop.nodes, key)) continue;
    // The first clump that holds the flagged object becomes its skin group, and the break keeps
    // later clumps from adding a second group for the same key.
    for (const qrs::Clump& clump : clumps) {
      std::vector<std::int32_t> ids = resolved_members(*file, clump);
      if (!contains(ids, key)) continue;
      prop.skin_groups.push_back({key, std::move(ids)});
      break;
    }
  }
  // A file whose shadow chunks cannot be read casts no shadows.
  if (auto table = shadow::read_shadows(file->index)) prop.shadows.insert(table->begin(), table->end());
  // Moved last, since the lookups above read through file.
  prop.file = std::move(file);
  return prop;
}

std::expected<Prop, std::string> load_prop(const Archive& archive, std::string_view file, std::string_view object_name) {
  auto loaded = desktop::QrsFile::load(archive, file);
  if (!loaded) return std::unexpected(loaded.error().display());
  return prop_by_object_name(std::move(*loaded), object_name);
}

std::expected<Body, std::string> object_body(QrsFileRef file, std::int32_t object, std::span<const std::string> clips,
                                             std::uint8_t sqrt_sel) {
  const auto& names = file->index.objects;
  if (object < 0 || static_cast<std::size_t>(object) >= names.size())
    return std::unexpected(fmt::format("{}: no object {}", file->name, object));
  Body body;
  body.sqrt_sel = sqrt_sel;
  body.poses.reserve(clips.size());
  // poses[i] belongs to clips[i], and a single unknown clip fails the whole body.
  for (const std::string& clip : clips) {
    std::optional<Pose> pose = Pose::make(*file, clip);
    if (!pose) return std::unexpected(fmt::format("{}: no clip {}", file->name, clip));
    body.poses.push_back(std::move(*pose));
  }
  // The file is given away here, after the last direct use of it. The names reference stays valid
  // for the call because the callee now holds the file.
  auto prop = prop_by_object_name(std::move(file), names[static_cast<std::size_t>(object)].name);
  if (!prop) return std::unexpected(std::move(prop.error()));
  body.prop = std::move(*prop);
  return body;
}

// Both lookups come before the erase, so a failed attach leaves the node's present attachment in
// place. The erase keeps to one attachment per node, a new one replacing the old.
bool Prop::attach(std::string_view node_name, QrsFileRef other, std::string_view object_name) {
  const auto& names = file->index.objects;
  const auto node = std::ranges::find_if(nodes, [&](std::int32_t id) {
    return id > 0 && static_cast<std::size_t>(id) < names.size() && names[static_cast<std::size_t>(id)].name == node_name;
  });
  const std::optional<std::int32_t> object = other->object_index(object_name);
  if (node == nodes.end() || !object) return false;
  const auto target = static_cast<std::uint32_t>(*node);
  std::erase_if(attachments, [&](const PropAttachment& a) { return a.node == target; });
  attachments.push_back({std::move(other), target, static_cast<std::uint32_t>(*object)});
  return true;
}

// Class 0 hangs two objects, named with r and l at the end, class 3 one in the left hand and other
// classes one in the right. The result tells only whether the file loaded: a hand node or model
// that is not found still gives true.
bool attach_hands(Prop& prop, const Archive& archive, std::string_view weapon_file, std::uint32_t weapon_class) {
  auto loaded = desktop::QrsFile::load(archive, weapon_file);
  if (!loaded) return false;
  const QrsFileRef weapon = std::move(*loaded);
  const std::string model = fmt::format("MDL_{}", weapon_file);
  if (weapon_class == 0) {
    prop.attach(kRightHand, weapon, model + "r");
    prop.attach(kLeftHand, weapon, model + "l");
  } else if (weapon_class == 3) {
    prop.attach(kLeftHand, weapon, model);
  } else {
    prop.attach(kRightHand, weapon, model);
  }
  return true;
}

std::unordered_map<std::int32_t, std::int32_t> clip_object_map(const Prop& prop, const Pose& pose) {
  const qrs::QrsObjects& maps = prop.file->objects;
  std::unordered_map<std::int32_t, std::int32_t> out;
  for (const auto& [node, object] : pose.anim(*prop.file).object_ids) {
    std::int32_t value = 0;
    // A node with a first pair goes through the second pairs and then once more through the first.
    // With 5 to 8 in pair_second and 8 to 9 in pair_first, node 5 gives 9. Without a second pair
    // the value is 0.
    if (maps.pair_first.contains(node)) {
      const auto second = maps.pair_second.find(node);
      value = second == maps.pair_second.end() ? 0 : second->second;
      if (const auto again = maps.pair_first.find(value); value != 0 && again != maps.pair_first.end())
        value = again->second;
    } else if (const auto model = maps.models.find(object); model != maps.models.end()) {
      value = model->second;
    }
    // When several nodes name the same object, the first one met decides its value.
    out.try_emplace(object, value);
  }
  return out;
}

// Lists the parts whose owner is a member of the object's clump, leaving out silhouettes and parts
// without a record. The members are compared as stored, without following aliases. An unknown
// object or one without a clump gives an empty list.
std::vector<std::uint32_t> object_part_ids(const desktop::QrsFile& file, std::string_view object_name) {
  const std::optional<std::int32_t> index = file.object_index(object_name);
  if (!index) return {};
  const auto& clumps = file.objects.clumps;
  const auto entry = std::ranges::find(clumps, *index, &qrs::Clump::id);
  if (entry == clumps.end()) return {};
  std::vector<std::uint32_t> out;
  for (const auto& [part, owner] : file.objects.owners) {
    if (!contains(entry->members, owner)) continue;
    const auto record = file.models.find(part);
    if (record == file.models.end() || (record->second.flags & model::flag::kSilhouette) != 0) continue;
    out.push_back(static_cast<std::uint32_t>(part));
  }
  std::ranges::sort(out);
  return out;
}

Tint fog_tint(const LightSet& lights) {
  const LightFog& fog = lights.fog;
  const float n = fog.near, f = fog.far;
  // Turns percentages into a 0 to 255 scale and lays a line through both ends. With near 100 at 0
  // percent and far 500 at 80 percent, sn is 255 and sf 51, so the slope is -0.51 and the
  // intercept 306; at depth 100 that gives 255 again. near and far must differ, as their
  // difference is the divisor.
  const float sn = (100.0f - fog.near_percent) * 2.55f;
  const float sf = (100.0f - fog.far_percent) * 2.55f;
  Tint t;
  t.kind = 2;
  t.slope = (sf - sn) / (f - n);
  t.intercept = sn - n * (sf - sn) / (f - n);
  t.far = sf;
  t.near = sn;
  t.colour = fog.colour;
  return t;
}

// Gives one entry per posed node, at the same index: whether it holds an attachment, and which
// one. The index means something only when the flag is true; with no match it equals the number of
// attachments.
std::vector<std::pair<bool, std::size_t>> attachment_slots(std::span<const PosedNode> nodes, const Prop& prop) {
  std::vector<std::pair<bool, std::size_t>> out;
  out.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::int32_t o = nodes[i].object;
    // Only the last posed node of an object holds its attachment. For objects 7, 9, 7 with a
    // weapon on 7, the third node gets it and the first is drawn as an ordinary part, so the
    // weapon is not drawn twice.
    const bool last = std::none_of(nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, nodes.end(),
                                   [&](const PosedNode& n) { return n.object == o; });
    const auto at = std::ranges::find(prop.attachments, static_cast<std::uint32_t>(o), &PropAttachment::node);
    const auto k = static_cast<std::size_t>(at - prop.attachments.begin());
    out.emplace_back(at != prop.attachments.end() && last && contains(prop.nodes, o), k);
  }
  return out;
}

namespace {

// Goes from the object key through the bindings to a shadow mesh, and draws nothing if either step
// finds none.
void draw_shadow_of(BodyTarget& target, const desktop::QrsFile& file,
                    const std::unordered_map<std::int32_t, std::int32_t>& bindings, const Mat4& matrix,
                    std::int32_t key, std::uint32_t alpha) {
  const auto bound = bindings.find(key);
  if (bound == bindings.end()) return;
  const auto shadow = file.shadow_meshes.find(bound->second);
  if (shadow == file.shadow_meshes.end() || !shadow->second.mesh) return;
  std::optional<ps2f::Vec4> params;
  // The link only supplies the parameters. Without one, or without a record behind it, the shadow
  // is still drawn, with params left empty.
  if (const auto link = file.objects.flag_links.find(key); link != file.objects.flag_links.end()) {
    if (const auto [model, info] = file.object_by_id(link->second); info) params = desktop::shadow_object_params(*info, alpha);
  }
  target.draw_shadow(shadow->second, matrix, params);
}

std::unordered_map<std::int32_t, std::int32_t> bindings_of(const desktop::QrsFile& file) {
  std::unordered_map<std::int32_t, std::int32_t> out;
  if (auto table = shadow::read_shadows(file.index)) out.insert(table->begin(), table->end());
  return out;
}

void draw_shadows_with(BodyTarget& target, const desktop::QrsFile& file,
                       const std::unordered_map<std::int32_t, std::int32_t>& bindings, std::span<const PosedNode> nodes,
                       std::uint32_t alpha, const Pose* pose) {
  if (bindings.empty()) return;
  for (const PosedNode& n : nodes) {
    // Hiding goes by the node, while the shadow is looked up by the node's object. A null pose
    // hides nothing.
    if (pose && pose->is_hidden(n.node)) continue;
    draw_shadow_of(target, file, bindings, n.matrix, n.object, ps2f::mul(alpha, n.alpha));
  }
}

}  // namespace

void draw_node_shadow(BodyTarget& target, const desktop::QrsFile& file, const PosedNode& node, std::uint32_t alpha) {
  // Uses alpha as given; the node's own alpha is not multiplied in, unlike in draw_node_shadows.
  // The file's shadow table is read again on each call.
  draw_shadow_of(target, file, bindings_of(file), node.matrix, node.object, alpha);
}

void draw_node_shadows(BodyTarget& target, const desktop::QrsFile& file, std::span<const PosedNode> nodes,
                       std::uint32_t alpha, const Pose* pose) {
  draw_shadows_with(target, file, bindings_of(file), nodes, alpha, pose);
}

// The prop, its file, the pose and the lights must be set, as they are used without a test. tint
// is changed in place: fog put into an empty one is still there for the caller afterwards.
void draw_body(BodyTarget& target, PartLighting& lighting, const BodyInputs& in, Tint& tint) {
  const Prop& prop = *in.prop;
  const desktop::QrsFile& file = *prop.file;
  const Pose& pose = *in.pose;
  // 1 to 3. One evaluation gives the body's palette and each skin group's.
  std::vector<std::int32_t> ids = prop.nodes;
  // Skin groups may need nodes outside the body's own list, so their ids join the same evaluation.
  // Each palette is then read out in its own node order.
  for (const SkinGroup& g : prop.skin_groups) ids.insert(ids.end(), g.nodes.begin(), g.nodes.end());
  // One node-matrix pass serves the evaluation and step 5.
  const std::vector<PosedNode> posed = pose.node_matrices(file, in.root);
  const NodeWorld world = evaluate_over(pose, file, in.root, ids, posed);
  const std::vector<Mat4> body_palette = palette_of(prop.nodes, world, in.root);
  std::vector<std::pair<std::int32_t, std::vector<Mat4>>> group_palettes;
  group_palettes.reserve(prop.skin_groups.size());
  for (const SkinGroup& g : prop.skin_groups) group_palettes.emplace_back(g.object, palette_of(g.nodes, world, in.root));
  // 4. The area's depth fog fills a tint the character left empty.
  if ((in.lights->fog_switch & 1u) != 0 && tint.kind == 0) tint = fog_tint(*in.lights);
  // 6 and 7.
  const std::vector<std::pair<bool, std::size_t>> slots = attachment_slots(posed, prop);
  const std::vector<TrackValues> tracks = pose.sample(file);
  const bool attachments_shown = above_zero(in.attachment_alpha);
  // 8. The parts, a hand's weapon in place of the hand.
  for (std::size_t i = 0; i < posed.size() && i < slots.size(); ++i) {
    const PosedNode& node = posed[i];
    const auto [holds, k] = slots[i];
    // With the attachment alpha at zero, a holding node draws neither the weapon nor the hand.
    if (holds && !attachments_shown) continue;
    if (pose.is_hidden(node.node)) continue;
    PartDraw part;
    part.matrix = node.matrix;
    if (!holds) {
      const std::optional<std::uint32_t> flags = record_flags(file, node.object);
      if (!flags) continue;
      part.file = &file;
      part.object = node.object;
      part.alpha = ps2f::mul(in.alpha, node.alpha);
      if (*flags & kLit) part.lighting = lighting.light(*in.lights, in.lit, node.matrix);
      if (*flags & kSkinned) {
        // An object with its own skin group takes that group's matrices, and other skinned objects
        // take the body's. The two follow different node lists and cannot stand in for each other.
        const auto group = std::ranges::find(group_palettes, node.object, &std::pair<std::int32_t, std::vector<Mat4>>::first);
        part.palette = group == group_palettes.end() ? body_palette : group->second;
      }
      // Values of several tracks on one object are joined in sample order.
      for (const TrackValues& t : tracks)
        if (t.track == node.object) part.tracks.insert(part.tracks.end(), t.values.begin(), t.values.end());
      part.values.assign(in.values.begin(), in.values.end());
      target.draw_part(in.layer, in.view, part, tint, prop.draw_params, prop.draw_flags);
    } else {
      if (k >= prop.attachments.size())
        fatal(fmt::format("attachment {} past the prop's {} attachments", k, prop.attachments.size()));
      const PropAttachment& a = prop.attachments[k];
      const auto object = static_cast<std::int32_t>(a.object);
      const std::optional<std::uint32_t> flags = record_flags(*a.file, object);
      if (!flags) continue;
      part.file = a.file.get();
      part.object = object;
      // The weapon fades by the attachment alpha alone, without the hand node's alpha.
      part.alpha = in.attachment_alpha;
      if (*flags & kLit) part.lighting = lighting.light(*in.lights, in.lit, node.matrix);
      // A skinned weapon follows the body's palette, not one built from its own file.
      if (*flags & kSkinned) part.palette = body_palette;
      target.draw_part(in.layer, in.view, part, tint, {}, prop.draw_flags);
    }
  }
  // 9. The body's shadows, hidden nodes left out.
  draw_shadows_with(target, file, prop.shadows, posed, in.alpha, &pose);
  // 10. The weapons' shadows, hidden hands or not.
  if (!attachments_shown) return;
  for (std::size_t i = 0; i < posed.size() && i < slots.size(); ++i) {
    if (!slots[i].first) continue;
    // No range test is needed, because the flag is true only for an index that was found.
    const PropAttachment& a = prop.attachments[slots[i].second];
    // The weapon file's shadows are bound to the owner of the attached object, so the object is
    // first turned into its owner. A weapon object without an owner casts no shadow.
    const auto owner = a.file->objects.owners.find(static_cast<std::int32_t>(a.object));
    if (owner == a.file->objects.owners.end()) continue;
    draw_shadow_of(target, *a.file, bindings_of(*a.file), posed[i].matrix, owner->second, in.attachment_alpha);
  }
}

void draw_body_with_shadow(BodyTarget& target, PartLighting& lighting, std::uint32_t strength, std::uint32_t value,
                           BodyInputs in, Tint& tint) {
  constexpr std::uint32_t k256 = 0x43800000u, kTwo = 0x40000000u;
  const std::int32_t t = ps2f::to_i32(ps2f::mul(k256, strength));
  // Rounds half of 256 times the strength: 1.0 gives 256 and then 128, 0.5 gives 128 and then 64.
  // The sum is made in 64 bits so that adding 1 cannot overflow. The level has eight bits, so t
  // has to stay below 511.
  target.shadow_level = static_cast<std::uint8_t>((std::int64_t{t} + 1) >> 1);
  // Value plus twice the value: 1.0 becomes 3.0.
  target.shadow_value = ps2f::add(value, ps2f::mul(kTwo, value));
  // in is a copy, so the caller's layer stays as it was.
  in.layer = 10;
  draw_body(target, lighting, in, tint);
  // Puts back the level that a strength of 1.0 gives, so later shadows on this target do not
  // inherit this body's. shadow_value keeps its new value.
  target.shadow_level = 128;
}

}  // namespace tovel::chara
