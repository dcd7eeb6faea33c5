/*
 * Builds an object driven by an animation clip, then on each step moves its pose on and derives
 * its position and placed collision from that pose. The build hands back an error text when the
 * model, clip, marker object or collision cannot be had. Mode 2 makes no pose, and without one an
 * update changes nothing.
 */
#include "tovel/world/systems/moving.h"

#include <algorithm>
#include <bit>

#include "tovel/data/anim.h"
#include "tovel/desktop/qrs_file.h"

namespace tovel::systems {

Built<MovingObject> moving_object_build(const MovingParams& p, const MovingBuild& c) {
  if (!c.model) return std::unexpected(std::string("a moving object's model"));
  const desktop::QrsFile& file = *c.model;
  MovingObject s;
  s.params = &p;
  s.model = c.model;
  s.value = p.value;
  // 1. The pose: one step into the clip, and on from the saved time when a save resumes.
  if (p.mode != 2) {
    const auto clip = file.find(p.clip);
    if (!clip) return std::unexpected(p.clip);
    const anim::Anim& a = file.anims[*clip];
    const anim::AdvanceResult first = a.advance(0, 256);
    chara::Pose pose;
    pose.clip = *clip;
    pose.time = first.time;
    pose.shown = first.moved ? first.clamped : 0;
    // Only a mode with bit 0 set resumes, such as 1 or 3, and only when both areas agree;
    // otherwise the clip stays one step past 0.
    if ((p.mode & 1) != 0 && c.restore && c.area_a == c.area_b) {
      const auto saved = static_cast<std::uint32_t>(p.saved_time);
      const anim::AdvanceResult on = a.advance(saved, 256);
      pose.shown = on.moved ? on.clamped : saved;
      pose.time = on.time;
    }
    s.pose = std::move(pose);
  }
  // 2. The object it follows, and the marker it carries.
  if (const auto index = file.object_index(p.object)) {
    // A followed object that is absent is no error, unlike the marker below; node_world_position
    // then answers the origin.
    s.found = 1;
    s.object = *index;
  }
  const auto marker = file.object_index("DMY_marker01");
  if (!marker) return std::unexpected(std::string("se1_6: DMY_marker01"));
  if (const auto d = file.objects.dummies.find(*marker); d != file.objects.dummies.end()) {
    // The coordinates go over as raw bits, since ps2f works on bit patterns: 1.0 must arrive as
    // 0x3F800000, which a value cast would turn into 1.
    const auto& at = d->second.position;
    s.marker = {std::bit_cast<std::uint32_t>(at[0]), std::bit_cast<std::uint32_t>(at[1]),
                std::bit_cast<std::uint32_t>(at[2]), ps2f::kOne};
  }
  // 3. Its collision, through the same reader as every other hit file.
  auto meshes = hit::HitFile::read(c.sqrt_sel, file.index);
  if (!meshes) return std::unexpected(std::move(meshes.error()));
  s.meshes = std::move(*meshes);
  return s;
}

ps2f::Vec4 node_world_position(const MovingObject& s) {
  const ps2f::Vec4 origin{0, 0, 0, ps2f::kOne};
  if (!s.pose || s.found == 0 || !s.model) return origin;
  const std::int32_t extra[] = {s.object};
  // Evaluated with an identity root, so row 3 of the node's matrix is its position with no further
  // offset.
  const chara::NodeWorld nodes = s.pose->evaluate(*s.model, ps2f::Mat4::identity(), extra);
  const auto node = nodes.find(s.object);
  if (node == nodes.end()) return origin;
  ps2f::Vec4 at = node->second[3];
  at.w = ps2f::kOne;
  return at;
}

std::vector<hit::HitMesh> place_object_hit_meshes(const MovingObject& s, const chara::Pose& pose,
                                                  const ps2f::Mat4& root, bool present) {
  std::vector<hit::HitMesh> out;
  if (!present || !s.model) return out;
  const desktop::QrsFile& file = *s.model;
  const chara::NodeWorld nodes = pose.evaluate(file, root, {});
  for (const auto& [node, world] : nodes) {
    const auto object = file.objects.models.find(node);
    const std::int32_t id = object == file.objects.models.end() ? node : object->second;
    // A node leads to its model id, or stands for itself, and that id to an owner. Each mesh with
    // the owner's number is copied, so nodes sharing an owner each get their own copy.
    const auto owner = file.objects.owners.find(id);
    if (owner == file.objects.owners.end()) continue;
    for (const hit::HitMesh& mesh : s.meshes) {
      if (mesh.second_id != owner->second) continue;
      hit::HitMesh placed = mesh;
      placed.placement = world;
      placed.inverse = ps2f::Mat4::inverse_rigid(world);
      out.push_back(std::move(placed));
    }
  }
  // Stable, so meshes with equal keys keep the order the nodes gave them.
  std::stable_sort(out.begin(), out.end(), [](const hit::HitMesh& a, const hit::HitMesh& b) { return a.key < b.key; });
  return out;
}

void moving_object_update(MovingObject& s, std::uint8_t operation) {
  if (operation != UpdateMessage::kStep || !s.pose || !s.model) return;
  s.pose->advance(*s.model);
  s.position = ps2f::Vec4::add(node_world_position(s), s.marker);
  // Both addends can carry a w of one, and their sum would be two.
  s.position.w = ps2f::kOne;
  s.placed = place_object_hit_meshes(s, *s.pose, ps2f::Mat4::identity(), true);
}

}  // namespace tovel::systems
