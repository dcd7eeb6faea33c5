#pragma once
// Animations of a QRS file: keyed controllers turned into segments at load, the animation
// chunk's records, and playing and sampling an animation in console floats. Every float is
// a ps2f bit pattern; times are u32 in 1/256 of a frame (frame F is F << 8).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "tovel/data/ps2f_vec.h"
#include "tovel/data/qrs.h"
#include "tovel/data/qrs_objects.h"

namespace tovel::anim {

using Vec3 = std::array<std::uint32_t, 3>;
using Mat3 = std::array<std::uint32_t, 9>;  // row-major

enum class ControllerKind : std::uint8_t { None = 0, Constant = 1, Keyed = 2 };

struct ScalarSegment {
  std::uint32_t duration = 0;
  std::uint32_t delta = 0;
  friend bool operator==(const ScalarSegment&, const ScalarSegment&) = default;
};

struct ScalarController {
  ControllerKind kind = ControllerKind::None;
  std::uint32_t value = 0;  // the constant, or the start of a keyed controller
  std::vector<ScalarSegment> segments;
};

struct Vec3Segment {
  std::uint32_t duration = 0;
  Vec3 delta{};
  friend bool operator==(const Vec3Segment&, const Vec3Segment&) = default;
};

struct Vec3Controller {
  ControllerKind kind = ControllerKind::None;
  Vec3 value{};  // the constant, or the start of a keyed controller
  std::vector<Vec3Segment> segments;
};

struct RotationSegment {
  ps2f::Mat4 start;
  Vec3 axis{};
  std::uint32_t angle = 0;  // radians
  std::uint32_t duration = 0;
};

struct RotationController {
  ControllerKind kind = ControllerKind::None;
  // The constant rotation (objects use its upper-left 3 x 3), or the first key's matrix.
  ps2f::Mat4 matrix = ps2f::Mat4::identity();
  std::vector<RotationSegment> segments;
};

// Readers of one controller at the cursor position of a chunk; `frames` is the owner's
// frame count. The rotation kind's error text differs between animations and lights.
struct ControllerRead {
  ByteView bytes;
  std::uint64_t at = 0;
  std::int32_t frames = 0;
};
DataResult<ScalarController> read_scalar(ControllerRead& r, std::uint32_t kind);
DataResult<Vec3Controller> read_vec3(ControllerRead& r, std::uint32_t kind);
DataResult<RotationController> read_rotation(ControllerRead& r, std::uint32_t kind, bool light = false);

// Values at time t. None gives 0 (scalar), (0, 0, 0) (vector) or the identity.
std::uint32_t eval(const ScalarController& c, std::uint32_t t);
Vec3 eval(const Vec3Controller& c, std::uint32_t t);
ps2f::Mat4 eval(const RotationController& c, std::uint32_t t);

// The matrix of a rotation of `angle` radians about a unit axis.
ps2f::Mat4 axis_angle(const Vec3& axis, std::uint32_t angle);

// The value of one object controller at a time.
struct ObjectPose {
  Vec3 translation{};
  Mat3 rotation{};
  Vec3 scale{};
  std::uint32_t opacity = 0;
  // Scale, then rotation, then translation.
  ps2f::Mat4 matrix() const;
  friend bool operator==(const ObjectPose&, const ObjectPose&) = default;
};

// The per-object transforms of a stepped transform sub-chunk (and of a QrsFile).
struct ObjectXform {
  Vec3 translation{};
  Vec3 rotation{};  // degrees
  Vec3 scale{};
  std::uint32_t opacity = 0;
  std::uint32_t flags = 0;
  ps2f::Mat4 matrix() const;
  // Bit 0 from the flag word; bit 1 unless `flag` and the translation is all zero.
  std::uint8_t draw_flags(bool flag) const;
  // Clamped to [0, 1]; a zero-exponent opacity is kept as it is.
  std::uint32_t opacity_clamped() const;
};

struct ObjectController {
  Vec3Controller translation;
  RotationController rotation;
  Vec3Controller scale;
  ScalarController opacity;
  std::int32_t object = 0, resolved = 0;
  std::uint32_t kinds = 0;
  ObjectPose eval(std::uint32_t t) const;
};

struct ChannelPair {
  ScalarController first, second;
  std::int32_t object = 0;
  // The two channels at t as 12-bit fixed point, less the bases: second in the high half.
  std::uint32_t eval_fixed(std::uint32_t t, std::uint16_t b, std::uint16_t c) const;
};

struct AnimEvent {
  std::uint32_t frame = 0, object = 0, a = 0, b = 0;
  friend bool operator==(const AnimEvent&, const AnimEvent&) = default;
};

struct StepKey {
  std::uint32_t frame = 0;
  std::int32_t object = 0, resolved = 0;
  ObjectXform transform;
};

using Pair = std::pair<std::uint32_t, std::uint32_t>;

struct PairTrackEntry {
  std::uint32_t frame = 0;
  std::vector<Pair> pairs;
};

struct PairTrack {
  std::int32_t key = 0;
  std::vector<PairTrackEntry> entries;
};

struct AdvanceResult {
  bool moved = false;
  std::uint32_t clamped = 0, time = 0;
  bool ended = false;
  std::vector<Pair> events;  // filled by advance_events only
};

struct SampledObject {
  bool present = false;
  ps2f::Mat4 matrix;
  std::uint32_t opacity = 0;
};

struct TrackValue {
  std::int32_t key = 0;
  std::span<const Pair> pairs;
};

struct Anim {
  std::vector<ObjectController> controllers;
  std::vector<ChannelPair> channel_pairs;
  std::vector<PairTrack> pair_tracks;
  std::vector<AnimEvent> events;
  std::vector<StepKey> step_keys;
  std::vector<std::pair<std::int32_t, std::int32_t>> object_ids;  // (as read, resolved)
  std::vector<std::pair<std::uint16_t, std::uint32_t>> unknown;   // (type, count)
  std::uint64_t offset = 0;
  std::int32_t id = 0, frames = 0;
  bool loops = false;

  std::uint32_t last_frame() const { return frames > 0 ? std::uint32_t(frames - 1) : 0; }
  std::uint32_t end_time() const { return last_frame() << 8; }

  // The one clip step: clamps to the end, loops or ends, as the console's players did.
  AdvanceResult advance(std::uint32_t time, std::uint32_t delta) const;
  // The same, with the (a, b) of the events passed, the latest first.
  AdvanceResult advance_events(std::uint32_t time, std::uint32_t delta) const;
  std::vector<std::pair<std::int32_t, ObjectPose>> sample(std::uint32_t time) const;
  std::vector<ObjectPose> sample_poses(std::uint32_t time) const;
  std::vector<SampledObject> sample_at(std::uint32_t time) const;
  // The same into `out`, whose room is kept from call to call.
  void sample_at(std::uint32_t time, std::vector<SampledObject>& out) const;
  std::map<std::int32_t, ps2f::Mat4> object_matrices(std::uint32_t time) const;
  std::vector<TrackValue> tracks_of(std::uint32_t frame) const;
  // The first of those with that key, without building the list.
  std::optional<TrackValue> track_of(std::uint32_t frame, std::int32_t key) const;
};

namespace subchunk {
inline constexpr std::uint16_t kStepped = 0x0101, kController = 0x0102, kEvent = 0x0108, kChannelPair = 0x0202,
                               kPairTrack = 0x1901, kFrameMarker = 0xFF01;
}

// The object id through the pair-link aliases, at most 64 lookups deep.
std::int32_t resolve_object(const std::map<std::int32_t, std::int32_t>& aliases, std::int32_t id);

DataResult<Anim> read_anim(ByteView bytes, const qrs::QrsObjects& objects, const qrs::AnimationRef& ref);
// Every animation of the file, in the order of its animation references.
DataResult<std::vector<Anim>> read_anims(const qrs::QrsIndex& index, const qrs::QrsObjects& objects);

}  // namespace tovel::anim
