/*
 * Turns a clip and a playback time into world matrices, opacities, texture offsets, track values
 * and events for a file's nodes. A Pose holds the clip index and two times: time is where playback
 * stands, shown is what sampling reads, in 1/256 frames. Matrices come in two passes:
 * ControllerWorld chains each controller's sample to its parent, then evaluate_walk adds the nodes
 * those controllers left out, keeping the ones already posed. The room arguments lend buffers that
 * a caller can reuse from frame to frame.
 */
#include "tovel/world/chara/pose.h"

#include <fmt/format.h>

#include <algorithm>

#include "tovel/data/fatal.h"
#include "tovel/desktop/qrs_file.h"
#include "tovel/world/chara/node_world.h"

namespace tovel::chara {

using ps2f::Mat4;

namespace {

// The widening cast has to come before the shift, since shifting a 32-bit value by 32 is
// undefined. Low 1 and high 2 give 0x200000001.
std::uint64_t payload(std::uint32_t low, std::uint32_t high) { return std::uint64_t(high) << 32 | low; }

}  // namespace

// Sampling and parent lookup happen here for all controllers, so later matrix calls only multiply.
// A controller is named by its position in object_ids, the index that samples_, parents_ and
// cache_ share.
ControllerWorld::ControllerWorld(const desktop::QrsFile& file, const anim::Anim& clip, const Mat4& root,
                                 std::uint32_t shown, ControllerRoom& room)
    : root_(root), samples_(room.samples), parents_(room.parents), cache_(room.cache) {
  clip.sample_at(shown, samples_);
  cache_.assign(clip.object_ids.size(), std::nullopt);
  // Node id -> controller position, a later controller of a node replacing an earlier
  // one: sorted once, so each parent is a binary search.
  const std::size_t n = clip.object_ids.size();
  std::vector<std::pair<std::int32_t, std::size_t>>& by_node = room.by_node;
  by_node.clear();
  by_node.reserve(n);
  for (std::size_t i = 0; i < n; ++i) by_node.emplace_back(clip.object_ids[i].first, i);
  std::ranges::sort(by_node);  // equal nodes by position, the last one last
  parents_.assign(n, std::nullopt);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t node = clip.object_ids[i].first;
    const std::int32_t parent = parent_of(file, node);
    // Zero is parent_of's answer for no parent, and a node naming itself would recurse into
    // itself. Both stay at the root.
    if (parent == 0 || parent == node) continue;
    // A parent no controller of this clip animates hangs the node at the root.
    const auto it = std::ranges::upper_bound(by_node, parent, {}, &std::pair<std::int32_t, std::size_t>::first);
    // upper_bound lands just past the parent's last entry, so the one before it is the latest
    // controller, if its node matches. With entries (5,0), (5,3), (9,1) and parent 5 it lands on
    // (9,1) and picks position 3.
    if (it != by_node.begin() && std::prev(it)->first == parent) parents_[i] = std::prev(it)->second;
  }
}

Mat4 ControllerWorld::local(std::size_t i) const {
  return samples_[i].present ? samples_[i].matrix : Mat4::identity();
}

// Opacity travels as raw float bits; 0x3F800000 is 1.0, so an absent sample counts as opaque.
std::uint32_t ControllerWorld::alpha(std::size_t i) const {
  return samples_[i].present ? samples_[i].opacity : 0x3F800000u;
}

// Climbs the parents and stores each result, so controllers with a common ancestor compute it
// once. The depth limit ends a loop in the parent links: at kMaxNodeDepth the chain is cut and
// root_ stands in for the rest.
const Mat4& ControllerWorld::controller_world_matrix(std::size_t i, std::uint32_t depth) {
  if (i >= cache_.size()) fatal(fmt::format("controller {} past the clip's {} controllers", i, cache_.size()));
  if (cache_[i]) return *cache_[i];
  const Mat4 base = parents_[i] && depth < kMaxNodeDepth ? controller_world_matrix(*parents_[i], depth + 1) : root_;
  cache_[i] = Mat4::mul(base, local(i));
  return *cache_[i];
}

PosedNodeWorld::PosedNodeWorld(const desktop::QrsFile& file, const Mat4& root, std::span<const std::int32_t> wanted,
                               NodeWorld posed)
    : file_(file), root_(root), wanted_(wanted.begin(), wanted.end()), posed_(std::move(posed)) {}

// Answers from its own results first, then from the matrices handed in, and only then climbs. Only
// a parent in wanted_ is followed: with any other, even one that posed_ holds, the node sits at
// root_.
Mat4 PosedNodeWorld::pose_node_world_matrix(std::int32_t node, std::uint32_t depth) {
  if (const auto it = cache_.find(node); it != cache_.end()) return it->second;
  if (const auto it = posed_.find(node); it != posed_.end()) return it->second;
  const std::int32_t parent = parent_of(file_, node);
  const bool chained = parent != 0 && parent != node && wanted_.contains(parent) && depth < kMaxNodeDepth;
  // Such a node has no local motion of its own: it sits at its base.
  const Mat4 m = Mat4::mul(chained ? pose_node_world_matrix(parent, depth + 1) : root_, Mat4::identity());
  cache_.insert_or_assign(node, m);
  return m;
}

std::int32_t parent_of(const desktop::QrsFile& file, std::int32_t node) {
  const auto it = file.objects.parents.find(node);
  return it == file.objects.parents.end() ? 0 : it->second;
}

std::optional<Pose> Pose::make(const desktop::QrsFile& file, std::string_view clip_name) {
  const std::optional<std::size_t> at = file.find(clip_name);
  if (!at) return std::nullopt;
  Pose pose;
  pose.clip = *at;
  return pose;
}

const anim::Anim& Pose::anim(const desktop::QrsFile& file) const {
  if (clip >= file.anims.size())
    fatal(fmt::format("a pose's clip {} past the file's {} clips", clip, file.anims.size()));
  return file.anims[clip];
}

bool Pose::is_hidden(std::int32_t node) const {
  return std::ranges::find(hidden, static_cast<std::uint32_t>(node)) != hidden.end();
}

// shown follows only when the clip reports movement and otherwise keeps the last sampled time,
// while time is stored regardless.
bool Pose::advance(const desktop::QrsFile& file) {
  const anim::AdvanceResult r = anim(file).advance(time, speed);
  if (r.moved) shown = r.clamped;
  time = r.time;
  return r.ended;
}

// Moves the pose just as advance does and also returns the clip's events, so a frame calls one or
// the other: both would step time twice.
std::pair<bool, std::vector<std::uint64_t>> Pose::advance_events(const desktop::QrsFile& file) {
  const anim::AdvanceResult r = anim(file).advance_events(time, speed);
  if (r.moved) shown = r.clamped;
  time = r.time;
  std::vector<std::uint64_t> events;
  events.reserve(r.events.size());
  for (const auto& [a, b] : r.events) events.push_back(payload(a, b));
  return {r.ended, std::move(events)};
}

std::vector<TrackValues> Pose::sample(const desktop::QrsFile& file) const {
  std::vector<TrackValues> out;
  // Dropping the low eight bits turns shown into a whole frame: 0x1280 becomes frame 18.
  for (const anim::TrackValue& t : anim(file).tracks_of(shown >> 8)) {
    TrackValues v{t.key, {}};
    v.values.reserve(t.pairs.size());
    for (const auto& [a, b] : t.pairs) v.values.push_back(payload(a, b));
    out.push_back(std::move(v));
  }
  return out;
}

void Pose::track_values(const desktop::QrsFile& file, std::int32_t track, std::vector<std::uint64_t>& out) const {
  // Cleared before the lookup, so a track without a value leaves the buffer empty instead of
  // holding an earlier node's values.
  out.clear();
  const std::optional<anim::TrackValue> t = anim(file).track_of(shown >> 8, track);
  if (!t) return;
  for (const auto& [a, b] : t->pairs) out.push_back(payload(a, b));
}

std::unordered_map<std::uint32_t, std::uint16_t> Pose::node_table(const desktop::QrsFile& file) const {
  std::unordered_map<std::uint32_t, std::uint16_t> out;
  for (const anim::ChannelPair& entry : anim(file).channel_pairs) {
    std::uint16_t bu = 0, bv = 0;
    if (const auto it = file.objects.materials.find(entry.object); it != file.objects.materials.end()) {
      bu = static_cast<std::uint16_t>(it->second.a);
      bv = static_cast<std::uint16_t>(it->second.b);
    }
    const std::uint32_t w = entry.eval_fixed(shown, bu, bv);
    // Keeps bits 20-27 as the high byte and bits 4-11 as the low one: 0x01230456 becomes 0x1245.
    const auto packed = static_cast<std::uint16_t>(((w >> 20) & 0xFFu) << 8 | ((w >> 4) & 0xFFu));
    out.insert_or_assign(static_cast<std::uint32_t>(entry.object), packed);
  }
  return out;
}

std::vector<PosedNode> Pose::node_matrices(const desktop::QrsFile& file, const Mat4& root) const {
  ControllerRoom room;
  std::vector<PosedNode> out;
  node_matrices_into(*this, file, root, room, out);
  return out;
}

void node_matrices_into(const Pose& pose, const desktop::QrsFile& file, const Mat4& root, ControllerRoom& room,
                        std::vector<PosedNode>& out) {
  const anim::Anim& clip = pose.anim(file);
  ControllerWorld world(file, clip, root, pose.shown, room);
  out.clear();
  out.reserve(clip.object_ids.size());
  for (std::size_t i = 0; i < clip.object_ids.size(); ++i)
    out.push_back({world.controller_world_matrix(i, 0), clip.object_ids[i].first, clip.object_ids[i].second, world.alpha(i)});
}

// The matrices are a temporary that lives until the return expression ends, long enough for the
// span evaluate_over reads; the returned table holds copies.
NodeWorld Pose::evaluate(const desktop::QrsFile& file, const Mat4& root, std::span<const std::int32_t> extra) const {
  return evaluate_over(*this, file, root, extra, node_matrices(file, root));
}

namespace {

// The ids the clip keys at a time, ascending: what its keyed node transforms hold,
// without evaluating them.
void keyed_ids(const anim::Anim& clip, std::uint32_t shown, std::vector<std::int32_t>& ids) {
  // Clamped to the clip's end first, so a later time sees the last frame's keys. At 0x0A80, within
  // the clip, f is 10 and the step keys of frames 1 to 10 count; those of frame 0 do not.
  const std::uint32_t f = std::min(shown, clip.end_time()) >> 8;
  ids.clear();
  ids.reserve(clip.controllers.size());
  for (const anim::ObjectController& c : clip.controllers) ids.push_back(c.resolved);
  for (const anim::StepKey& k : clip.step_keys)
    if (k.frame >= 1 && k.frame <= f) ids.push_back(k.resolved);
  // unique drops only neighbouring repeats, so the sort has to come first.
  std::ranges::sort(ids);
  const auto [first, last] = std::ranges::unique(ids);
  ids.erase(first, last);
}

const Mat4* known_at(const NodeWorld& known, std::int32_t id) {
  const auto it = known.find(id);
  return it == known.end() ? nullptr : &it->second;
}
const Mat4* known_at(const NodeTable& known, std::int32_t id) { return known.get(id); }

// The evaluation over posed nodes into either table kind: `ids` and `wanted` are the
// caller's buffers.
template <class Table>
void evaluate_walk(const Pose& pose, const desktop::QrsFile& file, const Mat4& root,
                   std::span<const std::int32_t> extra, std::span<const PosedNode> posed, std::vector<std::int32_t>& ids,
                   std::vector<std::int32_t>& wanted, Table& known) {
  const anim::Anim& clip = pose.anim(file);
  keyed_ids(clip, pose.shown, ids);
  ids.insert(ids.end(), extra.begin(), extra.end());
  // A sorted copy for the binary search in world, made once the extra ids have joined. ids may
  // hold repeats, which a second visit finds in known.
  wanted.assign(ids.begin(), ids.end());
  std::ranges::sort(wanted);

  known.reserve(posed.size() + ids.size());
  // Posed matrices go in first, so the walk takes them as they are. Of two entries with the same
  // object the later stays.
  for (const PosedNode& n : posed) known.insert_or_assign(n.object, n.matrix);

  struct Walk {
    const desktop::QrsFile& file;
    const anim::Anim& clip;
    std::uint32_t shown;
    std::span<const std::int32_t> wanted;  // sorted
    const Mat4& root;
    Table& known;
    // The keyed transforms are only evaluated when an id the controllers left out needs one.
    std::optional<std::map<std::int32_t, Mat4>> keyed;
    // Takes a finished matrix if there is one, else puts the id's keyed transform, or identity
    // without one, under its parent's world. It climbs only to parents in wanted; the rest hang at
    // the root.
    Mat4 world(std::int32_t id, std::uint32_t depth) {
      if (const Mat4* m = known_at(known, id)) return *m;
      if (!keyed) keyed = clip.object_matrices(shown);
      const auto k = keyed->find(id);
      const Mat4 local = k == keyed->end() ? Mat4::identity() : k->second;
      const std::int32_t parent = parent_of(file, id);
      const bool chained =
          parent != 0 && depth < kMaxNodeDepth && parent != id && std::ranges::binary_search(wanted, parent);
      const Mat4 m = Mat4::mul(chained ? world(parent, depth + 1) : root, local);
      known.insert_or_assign(id, m);
      return m;
    }
  } walk{file, clip, pose.shown, wanted, root, known, std::nullopt};
  for (const std::int32_t id : ids) walk.world(id, 0);
}

}  // namespace

NodeWorld evaluate_over(const Pose& pose, const desktop::QrsFile& file, const Mat4& root,
                        std::span<const std::int32_t> extra, std::span<const PosedNode> posed) {
  std::vector<std::int32_t> ids, wanted;
  NodeWorld known;
  evaluate_walk(pose, file, root, extra, posed, ids, wanted, known);
  return known;
}

void evaluate_over_into(const Pose& pose, const desktop::QrsFile& file, const Mat4& root,
                        std::span<const std::int32_t> extra, std::span<const PosedNode> posed, DrawListRoom& room) {
  // evaluate_walk only adds to the table and takes what it finds there as finished, so without
  // this clear the last frame's matrices would come back. ids and wanted are refilled inside.
  room.known.clear();
  evaluate_walk(pose, file, root, extra, posed, room.ids, room.wanted, room.known);
}

}  // namespace tovel::chara
