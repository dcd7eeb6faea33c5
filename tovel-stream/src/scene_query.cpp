// What the player, the drawing and the per-scene code ask of a playing scene: world matrices
// and opacities along the parent chains, visibility, overrides and lookups by name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovel/data/fatal.h"
#include "tovel/stream/scene.h"

namespace tovel::stream {

namespace {

constexpr std::uint32_t kSeenOpacity = 0x3C000000;  // 1/128

}  // namespace

const SceneObject& StreamScene::object_at(std::size_t object) const {
  if (object >= objects.size()) fatal("stream scene: object index out of range");
  return objects[object];
}

Mat4 StreamScene::world_matrix(std::size_t object) const {
  object_at(object);
  // Nothing is cached: a parent's new pose or override shows at once. The build cut every
  // cycle, so a chain is never longer than the object list. The chain is walked in the
  // scene's own list, whose room stays from call to call: a frame allocates nothing.
  std::vector<std::size_t>& chain = chain_scratch;
  chain.clear();
  std::size_t at = object;
  Mat4 world;
  for (;;) {
    if (const auto o = matrix_overrides.find(at); o != matrix_overrides.end()) {
      world = o->second;
      break;
    }
    const auto& parent = objects[at].parent;
    if (!parent || *parent == at) {
      world = Mat4::mul(Mat4::identity(), objects[at].local);
      break;
    }
    chain.push_back(at);
    if (chain.size() > objects.size()) fatal("stream scene: a parent chain runs in a circle");
    at = *parent;
  }
  for (std::size_t i = chain.size(); i-- > 0;) world = Mat4::mul(world, objects[chain[i]].local);
  return world;
}

std::uint32_t StreamScene::opacity(std::size_t object) const {
  object_at(object);
  std::vector<std::size_t>& chain = chain_scratch;
  chain.clear();
  std::size_t at = object;
  std::uint32_t value = 0;
  for (;;) {
    const SceneObject& o = objects[at];
    if (!o.inherits_opacity || (o.parent && *o.parent == at)) {
      value = o.opacity;
      break;
    }
    if (!o.parent) {
      value = o.own_opacity;
      break;
    }
    chain.push_back(at);
    if (chain.size() > objects.size()) fatal("stream scene: a parent chain runs in a circle");
    at = *o.parent;
  }
  for (std::size_t i = chain.size(); i-- > 0;) value = ps2f::mul(objects[chain[i]].own_opacity, value);
  return value;
}

std::pair<bool, std::uint32_t> StreamScene::visibility(std::size_t object) const {
  const SceneObject& o = object_at(object);
  if (const auto over = opacity_overrides.find(object); over != opacity_overrides.end()) {
    if (!o.model) return {false, 0};
    return {ps2f::lt(kSeenOpacity, over->second), over->second};
  }
  if (!o.model || o.draw_flags != 3) return {false, 0};
  const std::uint32_t v = opacity(object);
  return {ps2f::lt(kSeenOpacity, v), v};
}

void StreamScene::set_matrix_override(std::size_t object, std::optional<Mat4> matrix) {
  object_at(object);
  if (matrix) matrix_overrides[object] = *matrix;
  else matrix_overrides.erase(object);
}

void StreamScene::turn_object(std::size_t object, std::uint32_t angle) {
  object_at(object);
  matrix_overrides.erase(object);
  const Mat4 world = world_matrix(object);
  matrix_overrides[object] = Mat4::mul(world, Mat4::rotate_y(Mat4::identity(), angle));
}

void StreamScene::set_opacity_override(std::size_t object, std::int32_t mode, std::uint32_t value) {
  object_at(object);
  if (mode == 1) opacity_overrides[object] = value;
  else opacity_overrides.erase(object);
}

std::optional<Mat4> StreamScene::find_world_matrix(std::string_view name) const {
  const auto found = name_map.find(std::string(name));
  if (found == name_map.end()) return std::nullopt;
  return world_matrix(found->second);
}

std::vector<std::size_t> StreamScene::find_objects(std::string_view name) const {
  std::vector<std::pair<std::uint32_t, std::size_t>> hits;
  for (const auto& [id, index] : id_to_index)
    if (index < object_names.size() && object_names[index] && *object_names[index] == name)
      hits.emplace_back(std::uint32_t(id), index);
  std::sort(hits.begin(), hits.end());
  std::vector<std::size_t> out;
  out.reserve(hits.size());
  for (const auto& h : hits) out.push_back(h.second);
  return out;
}

}  // namespace tovel::stream
