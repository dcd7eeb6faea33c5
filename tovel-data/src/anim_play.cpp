// Playing an animation with the caller's own time, and sampling it into poses, matrices
// and the tracks valid at a frame. Nothing here changes the Anim.
#include <algorithm>

#include "tovel/data/anim.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"

namespace tovel::anim {
namespace {

using ps2f::Mat4;
using ps2f::Vec4;

using ps2f::kOne;
constexpr Mat3 kIdentity3{kOne, 0, 0, 0, kOne, 0, 0, 0, kOne};

}  // namespace

// A channel whose kind is None gets its neutral value: the identity for rotation, one for scale
// and for opacity. Translation has no such test here, so what an absent one yields is decided by
// anim::eval.
ObjectPose ObjectController::eval(std::uint32_t t) const {
  ObjectPose p;
  p.translation = anim::eval(translation, t);
  if (rotation.kind == ControllerKind::None) {
    p.rotation = kIdentity3;
  } else {
    const Mat4 m = anim::eval(rotation, t);
    // Only the upper left 3x3 of the evaluated matrix is kept, flattened row by row: m[1][2] lands
    // at index 5.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) p.rotation[std::size_t(i * 3 + j)] = m[i][j];
  }
  p.scale = scale.kind == ControllerKind::None ? Vec3{kOne, kOne, kOne} : anim::eval(scale, t);
  p.opacity = opacity.kind == ControllerKind::None ? kOne : anim::eval(opacity, t);
  return p;
}

Mat4 ObjectPose::matrix() const {
  Mat4 r;
  for (int i = 0; i < 3; ++i) r[i] = Vec4{rotation[std::size_t(i * 3)], rotation[std::size_t(i * 3 + 1)], rotation[std::size_t(i * 3 + 2)], 0};
  r[3] = Vec4{0, 0, 0, kOne};
  // Rows 0 to 2 are the rotation applied to each scaled axis; one product does the three
  // together, and its last row gives way to the translation.
  const Mat4 axes{{Vec4{scale[0], 0, 0, 0}, Vec4{0, scale[1], 0, 0}, Vec4{0, 0, scale[2], 0}, Vec4{0, 0, 0, kOne}}};
  Mat4 m = Mat4::mul(r, axes);
  // The adds of zero send each component through ps2f arithmetic instead of copying its bits, so a
  // plain assignment is not a sure replacement.
  m[3] = Vec4{ps2f::add(0, translation[0]), ps2f::add(0, translation[1]), ps2f::add(0, translation[2]), kOne};
  return m;
}

Mat4 ObjectXform::matrix() const {
  const auto r = shadow::rotation_of(rotation);
  return Mat4::from_srt_zyx(Vec4{translation[0], translation[1], translation[2], 0}, Vec4{r[0], r[1], r[2], 0},
                            Vec4{scale[0], scale[1], scale[2], kOne});
}

// Bit 0 is copied from flags. Bit 1 is set unless flag is given and the translation is zero: flags
// 5 at the origin gives 1 with flag and 3 without it.
std::uint8_t ObjectXform::draw_flags(bool flag) const {
  // Only the exponent field is tested, so negative zero and denormals such as 0x007FFFFF count as
  // zero too.
  auto zero = [](std::uint32_t v) { return ((v >> 23) & 0xFF) == 0; };
  const bool at_origin = zero(translation[0]) && zero(translation[1]) && zero(translation[2]);
  return std::uint8_t((flags & 1) | ((flag && at_origin) ? 0 : 2));
}

// Works on the raw float bits. 0x3F000000 (0.5) comes back unchanged, 0xBF000000 (-0.5) becomes 0,
// and 0x40000000 (2.0) becomes kOne.
std::uint32_t ObjectXform::opacity_clamped() const {
  // This has to come before the sign test: negative zero and denormals go back bit for bit instead
  // of becoming 0.
  if (((opacity >> 23) & 0xFF) == 0) return opacity;
  if (opacity & 0x80000000u) return 0;
  return ps2f::lt(kOne, opacity) ? kOne : opacity;
}

std::uint32_t ChannelPair::eval_fixed(std::uint32_t t, std::uint16_t b, std::uint16_t c) const {
  auto fixed = [&](const ScalarController& s) {
    return std::uint16_t(std::uint32_t(shadow::truncate(shadow::shift_exponent(anim::eval(s, t), 12))));
  };
  // Each half is cut to 16 bits before packing, so a difference below zero wraps inside its own
  // half: 0 - 1 gives 0xFFFF and borrows nothing from the other. The first channel is the low
  // half.
  const auto lo = std::uint16_t(fixed(first) - b), hi = std::uint16_t(fixed(second) - c);
  return std::uint32_t(hi) << 16 | lo;
}

// Times carry the frame above the low eight bits. With a last frame of 10 the end is 2560; from a
// = 2500, b = 100 reaches 2600, clamped to 2560. A looping animation then restarts at 0, and
// another stays at 2560 and has ended.
AdvanceResult Anim::advance(std::uint32_t a, std::uint32_t b) const {
  AdvanceResult r;
  const std::uint32_t last = last_frame(), end = last << 8, e = a + b;
  r.clamped = std::min(e, end);
  // While the frame stays the same, loops is not consulted: the time stops at the end, and going
  // past it counts as ended.
  if (r.clamped >> 8 == a >> 8) {
    r.time = r.clamped;
    r.ended = e > end;
  } else if (r.clamped >> 8 >= last) {
    r.time = loops ? 0 : r.clamped;
    r.ended = !loops;
  } else {
    r.time = r.clamped;
  }
  // The overshoot equals the whole step only when a was already at the end, so that, or a step of
  // zero short of it, reports no movement. From 2500 by 100 the overshoot is 40, which still
  // counts as moved.
  r.moved = b != (e > end ? e - end : 0);
  return r;
}

AdvanceResult Anim::advance_events(std::uint32_t a, std::uint32_t b) const {
  AdvanceResult r = advance(a, b);
  // Events belong to the frames after the starting one up to and including the reached one, so
  // successive steps do not repeat an event. The clamped time is used, not r.time, because a loop
  // has already put that back to 0.
  const std::uint32_t from = a >> 8, to = r.clamped >> 8;
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    if (from < it->frame && it->frame <= to) r.events.emplace_back(it->a, it->b);
  return r;
}

std::vector<std::pair<std::int32_t, ObjectPose>> Anim::sample(std::uint32_t time) const {
  const std::uint32_t t = std::min(time, end_time());
  std::vector<std::pair<std::int32_t, ObjectPose>> out;
  out.reserve(controllers.size());
  for (const ObjectController& c : controllers) out.emplace_back(c.object, c.eval(t));
  return out;
}

// Entry i belongs to controllers[i]; the object ids are left out.
std::vector<ObjectPose> Anim::sample_poses(std::uint32_t time) const {
  const std::uint32_t t = std::min(time, end_time());
  std::vector<ObjectPose> out;
  out.reserve(controllers.size());
  for (const ObjectController& c : controllers) out.push_back(c.eval(t));
  return out;
}

std::vector<SampledObject> Anim::sample_at(std::uint32_t time) const {
  std::vector<SampledObject> out;
  sample_at(time, out);
  return out;
}

// Replaces what out held and reuses its storage. There is one entry for each of object_ids, in
// that order; an object with neither a controller nor a reached step key keeps a default
// SampledObject, so the indices still line up.
void Anim::sample_at(std::uint32_t time, std::vector<SampledObject>& out) const {
  const std::uint32_t t = std::min(time, end_time()), f = t >> 8;
  out.clear();
  out.reserve(object_ids.size());
  for (const auto& [id, resolved] : object_ids) {
    SampledObject s;
    auto c = std::find_if(controllers.begin(), controllers.end(), [&](const ObjectController& oc) { return oc.object == id; });
    if (c != controllers.end()) {
      const ObjectPose p = c->eval(t);
      s = {true, p.matrix(), p.opacity};
    } else {
      // Searched from the back, so the key latest in the list wins, whatever the frames of the
      // others. Keys before frame 1 are skipped.
      for (auto k = step_keys.rbegin(); k != step_keys.rend(); ++k)
        if (k->object == id && k->frame >= 1 && k->frame <= f) {
          s = {true, k->transform.matrix(), k->transform.opacity_clamped()};
          break;
        }
    }
    out.push_back(s);
  }
}

std::map<std::int32_t, Mat4> Anim::object_matrices(std::uint32_t time) const {
  const std::uint32_t t = std::min(time, end_time()), f = t >> 8;
  std::map<std::int32_t, Mat4> out;
  for (const ObjectController& c : controllers)
    if (!out.contains(c.resolved)) out.emplace(c.resolved, c.eval(t).matrix());
  // The last step key of each resolved id, in order of the id's first appearance.
  std::vector<std::pair<std::int32_t, const StepKey*>> latest;
  for (const StepKey& k : step_keys) {
    if (k.frame < 1 || k.frame > f) continue;
    auto it = std::find_if(latest.begin(), latest.end(), [&](const auto& l) { return l.first == k.resolved; });
    if (it != latest.end()) it->second = &k;
    else latest.emplace_back(k.resolved, &k);
  }
  // A controller's matrix takes precedence; step keys fill in only the ids that have none.
  for (const auto& [resolved, k] : latest)
    if (!out.contains(resolved)) out.emplace(resolved, k->transform.matrix());
  return out;
}

namespace {

// The entry a track holds at frame q, none before its first.
const PairTrackEntry* held_entry(const PairTrack& track, std::uint32_t q) {
  // Entries are expected in ascending frame order, as the walk stops at the first one later than
  // q. With entries at 0, 10 and 20, frame 15 holds the one at 10.
  if (track.entries.empty() || track.entries.front().frame > q) return nullptr;
  std::size_t i = 0;
  while (i + 1 < track.entries.size() && !(track.entries[i + 1].frame > q)) ++i;
  return &track.entries[i];
}

}  // namespace

std::vector<TrackValue> Anim::tracks_of(std::uint32_t q) const {
  std::vector<TrackValue> out;
  for (const PairTrack& track : pair_tracks)
    if (const PairTrackEntry* e = held_entry(track, q)) out.push_back({track.key, e->pairs});
  return out;
}

// A track with this key that has not begun by q does not end the search; a later one with the same
// key can still answer.
std::optional<TrackValue> Anim::track_of(std::uint32_t q, std::int32_t key) const {
  for (const PairTrack& track : pair_tracks)
    if (track.key == key)
      if (const PairTrackEntry* e = held_entry(track, q)) return TrackValue{track.key, e->pairs};
  return std::nullopt;
}

}  // namespace tovel::anim
