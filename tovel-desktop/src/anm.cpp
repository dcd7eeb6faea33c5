// The animation player's clock, frame events, camera keys and object evaluation.
#include "tovel/desktop/anm.h"

#include <bit>
#include <unordered_set>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f.h"

namespace tovel::desktop {
namespace {

using ps2f::Mat4;

constexpr std::uint16_t kCameraKey = 0x0502;

// A little-endian word of the file, or 0 past its end.
std::uint32_t word_at(std::span<const std::uint8_t> b, std::uint64_t at) {
  // Testing the offset first keeps the unsigned subtraction from wrapping, so an offset beyond the
  // span gives 0 instead of a read outside it.
  if (at > b.size() || b.size() - at < 4) return 0;
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t half_at(std::span<const std::uint8_t> b, std::uint64_t at) {
  if (at > b.size() || b.size() - at < 2) return 0;
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

}  // namespace

// Walks the animation's subchunks once. The word at offset 16 gives the body's length in words;
// each subchunk has an 8-byte header with its type at 0 and its payload length in words at 4. A
// camera key takes its frame from the last frame marker before it, or 0 when none came first.
std::vector<CameraKey> frame_camera_keys(const QrsFile& file, std::size_t anim) {
  std::vector<CameraKey> keys;
  if (anim >= file.anims.size()) return keys;
  const std::span<const std::uint8_t> b = file.index.bytes;
  const std::uint64_t g = file.anims[anim].offset;
  std::uint64_t at = g + 20;
  const std::uint64_t end = std::min<std::uint64_t>(at + 4ull * word_at(b, g + 16), b.size());
  std::uint32_t frame = 0;
  // A size read from the file can push the offset past the end, so at <= end is tested before the
  // unsigned difference. Each pass moves on by at least the 8-byte header, so a zero size cannot
  // stall the walk.
  while (at <= end && end - at >= 8) {
    const std::uint16_t type = half_at(b, at);
    const std::uint32_t size = word_at(b, at + 4);
    const std::uint64_t payload = at + 8;
    if (type == anim::subchunk::kFrameMarker) frame = word_at(b, payload);
    else if (type == kCameraKey && size > 1) {
      CameraKey k;
      k.frame = frame;
      k.id = std::int32_t(word_at(b, payload));
      k.flags = word_at(b, payload + 4);
      std::uint64_t v = payload + 8;
      const std::uint64_t room = payload + 4ull * size;
      // Bit i + 1 set means value i is absent and takes no word. With flags 0x4, value 0 is the
      // first word, value 1 is skipped and value 2 is the second word. The room test keeps a short
      // key from borrowing words of the next subchunk.
      for (int i = 0; i < 8; ++i)
        if (!(k.flags & (2u << i)) && v + 4 <= room) {
          k.values[std::size_t(i)] = word_at(b, v);
          v += 4;
        }
      keys.push_back(k);
    }
    at = payload + 4ull * size;
  }
  return keys;
}

AnimPlayer AnimPlayer::new_with(std::string label) {
  AnimPlayer p;
  p.label = std::move(label);
  return p;
}

const anim::Anim& AnimPlayer::bound() const {
  if (!file || anim >= file->anims.size()) fatal("index out of bounds: the bound animation is not in its file");
  return file->anims[anim];
}

// A null file or an unknown name leaves the player unbound, and the queries then return empty
// results. The clock, camera, event poses and overrides start over either way.
void AnimPlayer::bind(QrsFileRef f, std::string_view name) {
  const auto at = f ? f->find(name) : std::nullopt;
  file = at ? std::move(f) : nullptr;
  anim = at.value_or(0);
  time = reached = 0;
  camera.reset();
  event_poses.clear();
  visibility.clear();
  matrices.clear();
}

std::uint8_t AnimPlayer::step() {
  if (!file) return 0;
  const anim::Anim& a = bound();
  const anim::AdvanceResult r = a.advance(time, speed);
  if (r.moved) {
    reached = r.clamped;
    // Times count in 1/256 of a frame. Going from 0x180 to 0x2C0 crosses from frame 1 to frame 2,
    // so keys on frame 2 fire now and those on frame 1 do not fire again.
    const std::uint32_t from = time >> 8, to = r.clamped >> 8;
    if (from != to) {
      for (const anim::StepKey& k : a.step_keys)
        if (from < k.frame && k.frame <= to) event_poses.insert_or_assign(k.object, k.transform);
      for (const CameraKey& k : frame_camera_keys(*file, anim)) {
        if (!(from < k.frame && k.frame <= to) || (k.flags & 1)) continue;
        CameraKeyValues values;
        for (std::size_t i = 0; i < 8; ++i) values[i] = std::bit_cast<float>(k.values[i]);
        // Each key builds on the camera the key before it left, or on the default camera for the
        // first, so keys must be applied in file order.
        camera = ViewCamera::from_key(camera.value_or(ViewCamera::make_default()), k.flags, values);
      }
    }
  }
  // A loop that wraps to time 0 drops its event poses, so the new round starts from the sampled
  // ones. The test needs the old time and therefore comes before the assignment.
  if (a.loops && r.time == 0 && time != 0 && !event_poses.empty()) event_poses.clear();
  time = r.time;
  return r.ended ? 1 : 0;
}

Mat4 AnimPlayer::world(const StateMap& states, WorldCache& done, std::int32_t object, int depth, bool& cut) const {
  // A chain that ends before the walk's limit gives the same matrix from any depth, so it
  // is kept for the objects below it; one cut by the limit is not.
  if (const auto it = done.find(object); it != done.end()) return it->second;
  // An object without a state counts as identity, so a parent that is not animated still passes on
  // its own parent's transform.
  const auto it = states.find(object);
  const Mat4 local = it != states.end() ? it->second.matrix : Mat4::identity();
  const auto& parents = file->objects.parents;
  const auto p = parents.find(object);
  Mat4 out;
  // This limit is what ends a loop in the parent table. The whole recursion shares cut, so once it
  // is set the callers on the way back skip the cache too.
  if (depth >= kMaxParentDepth) {
    cut = true;
    out = Mat4::mul(base, local);
  } else if (p == parents.end() || p->second == 0 || p->second == object || states.empty()) {
    out = Mat4::mul(base, local);
  } else {
    out = Mat4::mul(world(states, done, p->second, depth + 1, cut), local);
  }
  if (!cut) done.emplace(object, out);
  return out;
}

// Builds the states in layers, each overriding the one before: sampled poses, event poses, forced
// matrices, then forced visibility. The order list records each object when it is first seen, so
// the output does not depend on the map's own order.
std::vector<PosedObject> AnimPlayer::render() const {
  std::vector<PosedObject> out;
  if (!file) return out;
  const anim::Anim& a = bound();
  StateMap states;
  std::vector<std::int32_t> order;
  for (const auto& [object, pose] : a.sample(reached)) {
    if (states.insert_or_assign(object, State{pose.matrix(), pose.opacity, true}).second) order.push_back(object);
  }
  // A sampled state is left alone here. An object known only from step keys waits at identity and
  // opacity kOne until one of its keys fires.
  for (const anim::StepKey& k : a.step_keys)
    if (states.try_emplace(k.object, State{Mat4::identity(), ps2f::kOne, true}).second) order.push_back(k.object);
  auto entry = [&](std::int32_t object) -> State& {
    const auto it = states.find(object);
    if (it == states.end()) fatal("no entry found for key");
    return it->second;
  };
  for (const auto& [object, pose] : event_poses) {
    if (!states.contains(object)) continue;
    State& s = entry(object);
    s.matrix = pose.matrix();
    s.alpha = pose.opacity_clamped();
    s.visible = pose.draw_flags(file->objects.flagged.contains(object)) == 3;
  }
  for (const auto& [object, m] : matrices)
    if (states.contains(object)) entry(object).matrix = m;
  for (const auto& [object, shown] : visibility)
    if (states.contains(object)) entry(object).visible = shown;
  WorldCache done;
  for (const std::int32_t object : order) {
    // Only the model lookup and the reported id use the resolved object; its state and its parents
    // stay keyed by the original one.
    const std::int32_t mapped = anim::resolve_object(file->objects.pair_first, object);
    const auto model = file->first_model.find(mapped);
    const State& s = entry(object);
    if (model == file->first_model.end() || !s.visible) continue;
    bool cut = false;
    out.push_back({world(states, done, object, 0, cut), mapped, model->second, std::bit_cast<float>(s.alpha)});
  }
  return out;
}

// Uses sampled poses alone, without event poses or overrides, and applies just the direct parent
// where world follows the chain. The result comes in hash map order, so callers cannot rely on its
// sequence.
std::vector<std::tuple<Mat4, std::int32_t, std::uint32_t>> AnimPlayer::poses() const {
  std::vector<std::tuple<Mat4, std::int32_t, std::uint32_t>> out;
  if (!file) return out;
  std::unordered_map<std::int32_t, std::pair<Mat4, std::uint32_t>> sampled;
  for (const auto& [object, pose] : bound().sample(reached)) sampled.insert_or_assign(object, std::pair{pose.matrix(), pose.opacity});
  for (const auto& [object, value] : sampled) {
    const auto p = file->objects.parents.find(object);
    const std::int32_t parent = p == file->objects.parents.end() ? 0 : p->second;
    const auto up = sampled.find(parent);
    const Mat4 above = parent == object || up == sampled.end() ? base : Mat4::mul(base, up->second.first);
    out.emplace_back(Mat4::mul(above, value.first), object, value.second);
  }
  return out;
}

// Returns the object's local matrix, without base or parents. A forced matrix wins over an event
// pose, and that over the sampled pose.
Mat4 AnimPlayer::object_matrix(std::int32_t object) const {
  if (const auto it = matrices.find(object); it != matrices.end()) return it->second;
  if (const auto it = event_poses.find(object); it != event_poses.end()) return it->second.matrix();
  if (file)
    for (const auto& [id, pose] : bound().sample(reached))
      if (id == object) return pose.matrix();
  return Mat4::identity();
}

std::vector<std::int32_t> AnimPlayer::object_ids() const {
  std::vector<std::int32_t> ids;
  if (!file) return ids;
  const anim::Anim& a = bound();
  std::unordered_set<std::int32_t> seen;
  for (const anim::ObjectController& c : a.controllers)
    if (seen.insert(c.object).second) ids.push_back(c.object);
  for (const anim::StepKey& k : a.step_keys)
    if (seen.insert(k.object).second) ids.push_back(k.object);
  return ids;
}

// With no file bound object_ids is empty, so the loop body can use file unchecked. Ids of 0 or
// less, or past the object table, are skipped before they index it.
std::vector<std::int32_t> AnimPlayer::objects_named(std::string_view prefix) const {
  std::vector<std::int32_t> out;
  for (const std::int32_t id : object_ids()) {
    if (id <= 0 || std::size_t(id) >= file->index.objects.size()) continue;
    if (std::string_view(file->index.objects[std::size_t(id)].name).starts_with(prefix)) out.push_back(id);
  }
  return out;
}

std::pair<bool, std::int32_t> AnimPlayer::has_object(std::string_view name) const {
  for (const std::int32_t id : object_ids()) {
    if (id <= 0 || std::size_t(id) >= file->index.objects.size()) continue;
    if (file->index.objects[std::size_t(id)].name == name) return {true, id};
  }
  return {false, 0};
}

// Hands back the earlier override so that a caller can restore it; nullopt means there was none,
// which differs from an override of false.
std::optional<bool> AnimPlayer::set_override(std::int32_t object, bool visible) {
  std::optional<bool> before;
  if (const auto it = visibility.find(object); it != visibility.end()) before = it->second;
  visibility.insert_or_assign(object, visible);
  return before;
}

}  // namespace tovel::desktop
