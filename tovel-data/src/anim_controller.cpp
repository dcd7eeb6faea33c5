// Keyed controllers: read into a start value and segments, evaluated by a walk over the
// segments and one linear step, in console floats. Rotation keys become one rotation about
// a fixed axis between consecutive keys, chained from the first key so that the console's
// rounding carries forward the same way.
#include <cmath>

#include <fmt/format.h>

#include "qrs_read.h"
#include "tovel/data/anim.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/shadow.h"

namespace tovel::anim {
namespace {

using qrs::Cursor;
using ps2f::Mat4;
using ps2f::Vec4;

using ps2f::kOne;
// Held as float bits and compared as an integer, which orders non-negative floats correctly.
constexpr std::uint32_t kAxisThreshold = 0x2D2FEBFE;

// Reads a count, then that many keys, each a frame word followed by whatever read_value takes.
// size is the key's byte size in the file and serves only the reserve check. A successful result
// has at least one key, which the callers rely on for keys[0] and keys.back(). r.at moves only on
// success.
template <class Key, class ReadValue>
DataResult<std::vector<Key>> read_keys(ControllerRead& r, std::size_t size, ReadValue read_value) {
  Cursor c(r.bytes, r.at);
  const std::uint64_t count_at = c.at();
  TRY_READ(count, c.u32());
  if (count == 0) return std::unexpected(DataError::format(fmt::format("keyed controller without keys at 0x{:x}", count_at)));
  std::vector<Key> keys;
  if (c.fits(count, size)) keys.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Key k;
    TRY_READ(frame, c.u32());
    k.frame = frame;
    auto v = read_value(c, k);
    if (!v) return std::unexpected(v.error());
    keys.push_back(k);
  }
  r.at = c.at();
  return keys;
}

DataResult<void> read_lanes(Cursor& c, Vec3& v) {
  for (auto& lane : v) {
    TRY_READ(x, c.u32());
    lane = x;
  }
  return {};
}

struct ScalarKey {
  std::uint32_t frame = 0, value = 0;
};
struct Vec3Key {
  std::uint32_t frame = 0;
  Vec3 value{};
};

DataError kind_error(std::string_view what, std::uint32_t kind, std::uint64_t at) {
  return DataError::format(fmt::format("{} kind {} at 0x{:x}", what, kind, at));
}

// The elapsed share of a segment as float bits: t = 128 in a duration of 512 gives 0.25. A zero
// duration gives 0 instead of a division by zero.
std::uint32_t frac_of(std::uint32_t t, std::uint32_t duration) {
  return duration == 0 ? 0 : ps2f::div(shadow::from_u32(t), shadow::from_u32(duration));
}

// The segment holding t and the time into it; every segment before it is passed to `pass`.
template <class Segment, class Pass>
std::size_t walk(const std::vector<Segment>& segments, std::uint32_t& t, Pass pass) {
  // The segments must not be empty. With durations 256 and 512, t = 600 passes the first and
  // leaves 344 in the second. The comparison is strict, so t = 256 stays in the first at fraction
  // 1. The last segment is never passed, however large t is.
  std::size_t i = 0;
  while (i + 1 < segments.size() && t > segments[i].duration) {
    pass(segments[i]);
    t -= segments[i].duration;
    ++i;
  }
  return i;
}

Mat4 key_matrix(const Vec3& degrees) {
  return Mat4::rotate_zyx(Mat4::identity(),
                          Vec4{shadow::angle16(degrees[0]), shadow::angle16(degrees[1]), shadow::angle16(degrees[2]), 0});
}

Vec4 with_w(Vec4 v, std::uint32_t w) {
  v.w = w;
  return v;
}

// The axis and angle that carry key matrix p to key matrix c.
void segment_between(const Mat4& p, const Mat4& c, Vec3& axis, std::uint32_t& angle) {
  // This result stands if the function returns early; axis_angle turns it into the identity, so
  // the segment holds still.
  axis = {0, 0, 0};
  angle = 0;
  Mat4 d;
  // Gathering element j of each vector of p transposes it, which for a rotation is the inverse. d
  // is therefore the turn that, applied after p, gives c.
  for (int j = 0; j < 4; ++j) d[j] = Mat4::apply(c, Vec4{p[0][j], p[1][j], p[2][j], p[3][j]});
  std::array<Vec4, 3> a;
  // Each d[i] minus its unit vector is perpendicular to the rotation axis, so the cross product of
  // two of these differences lies along the axis.
  for (int i = 0; i < 3; ++i) {
    a[i] = Vec4{d[i].x, d[i].y, d[i].z, 0};
    a[i][i] = ps2f::sub(a[i][i], kOne);
  }
  const std::array<Vec4, 3> cross{Vec4::cross(a[1], a[2]), Vec4::cross(a[2], a[0]), Vec4::cross(a[0], a[1])};
  std::uint32_t best = 0;
  int k = 0;
  // Picks the cross product with the largest single component, since the others may vanish. For a
  // quarter turn about z the differences are (-1, 1, 0), (-1, -1, 0) and zero, so only cross[2] =
  // (0, 0, 2) is usable.
  for (int i = 0; i < 3; ++i)
    for (int lane = 0; lane < 3; ++lane) {
      const std::uint32_t v = cross[i][lane];
      // Drops the sign and counts a zero exponent as zero, so magnitudes compare as integers.
      const std::uint32_t mag = ((v >> 23) & 0xFF) ? (v & 0x7FFFFFFFu) : 0;
      if (mag > best) best = mag, k = i;
    }
  // The keys are too close to give a reliable axis.
  if (best <= kAxisThreshold || ((best >> 23) & 0xFF) == 0) return;
  // The same two differences, in the same order, that made cross[k]; swapping them would flip the
  // axis.
  const Vec4 a1 = with_w(a[(k + 1) % 3], kOne), a2 = with_w(a[(k + 2) % 3], kOne);
  const Vec4 n = Vec4::normalize3(Vec4::cross(a1, a2));
  axis = {n.x, n.y, n.z};
  // n2 serves only the measuring frame below; the stored axis remains n.
  const Vec4 n2 = Vec4::normalize3(n);
  const Vec4 u = Vec4::normalize3(a1);
  const Vec4 v = Vec4::normalize3(Vec4::cross(n2, u));
  const Vec4 r = Mat4::apply(d, with_w(u, 0));
  Mat4 f;
  // Laid out so that applying f gives the dot products with n2, u and v. q.y is then the cosine
  // and q.z the sine of the angle from u to its turned image r, and atan2 keeps the direction of
  // the turn.
  for (int i = 0; i < 3; ++i) f[i] = Vec4{n2[i], u[i], v[i], 0};
  f[3] = Vec4{0, 0, 0, kOne};
  const Vec4 q = Mat4::apply(f, r);
  const double radians = libm::atan2(shadow::to_double(q.z), shadow::to_double(q.y));
  angle = std::bit_cast<std::uint32_t>(static_cast<float>(radians));
}

}  // namespace

// Builds the rotation from cosine, sine and the axis products; the axis must have unit length
// unless the angle is zero. A quarter turn about z sends x to y, so m[0] is about (0, 1, 0).
Mat4 axis_angle(const Vec3& axis, std::uint32_t angle) {
  const std::uint32_t c = libm::cosf(angle), s = libm::sinf(angle), t = ps2f::sub(kOne, c);
  const Vec4 a{axis[0], axis[1], axis[2], 0};
  const Vec4 sa = Vec4::scale(a, s);
  std::array<Vec4, 3> p;  // p[i][j] = (axis_j × axis_i) × t
  for (int i = 0; i < 3; ++i) p[i] = Vec4::scale(Vec4::scale(a, a[i]), t);
  using ps2f::add;
  using ps2f::neg;
  Mat4 m;
  m[0] = Vec4{add(c, p[0].x), add(sa.z, p[0].y), add(neg(sa.y), p[0].z), 0};
  // The products are symmetric, so p[0].y stands in for p[1].x here, and the row below reuses
  // p[0].z and p[1].z likewise.
  m[1] = Vec4{add(neg(sa.z), p[0].y), add(c, p[1].y), add(sa.x, p[1].z), 0};
  m[2] = Vec4{add(sa.y, p[0].z), add(neg(sa.x), p[1].z), add(c, p[2].z), 0};
  m[3] = Vec4{0, 0, 0, kOne};
  return m;
}

DataResult<ScalarController> read_scalar(ControllerRead& r, std::uint32_t kind) {
  ScalarController out;
  // kind comes from a 3-bit field and can reach 7, so it is checked before the cast to the enum.
  if (kind > 2) return std::unexpected(kind_error("controller", kind, r.at));
  out.kind = ControllerKind(kind);
  // An absent controller occupies no bytes, so r.at stays put for the next reader.
  if (kind == 0) return out;
  if (kind == 1) {
    Cursor c(r.bytes, r.at);
    TRY_READ(v, c.u32());
    out.value = v;
    r.at = c.at();
    return out;
  }
  TRY_READ(keys, read_keys<ScalarKey>(r, 8, [](Cursor& c, ScalarKey& k) -> DataResult<void> {
    TRY_READ(v, c.u32());
    k.value = v;
    return {};
  }));
  // acc is the value eval will have reached by each key. Taking each delta from it, not from the
  // previous key's value, lets a later delta absorb earlier rounding.
  std::uint32_t acc = keys[0].value;
  out.value = acc;
  out.segments.reserve(keys.size() + 1);
  // Times are in 1/256 frames. Keys of 1 at frame 10 and 3 at frame 30, in 40 frames, give
  // durations 2560, 5120 and 2560 with deltas 0, 2 and 0. This first one holds the starting value
  // until the first key.
  if (keys[0].frame << 8) out.segments.push_back({keys[0].frame << 8, 0});
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const std::uint32_t delta = ps2f::sub(keys[i].value, acc);
    acc = ps2f::add(acc, delta);
    // The subtraction is unsigned, so key frames are taken to be in ascending order.
    out.segments.push_back({(keys[i].frame << 8) - (keys[i - 1].frame << 8), delta});
  }
  out.segments.push_back({std::uint32_t(r.frames) * 256 - (keys.back().frame << 8), 0});
  return out;
}

DataResult<Vec3Controller> read_vec3(ControllerRead& r, std::uint32_t kind) {
  Vec3Controller out;
  if (kind > 2) return std::unexpected(kind_error("controller", kind, r.at));
  out.kind = ControllerKind(kind);
  if (kind == 0) return out;
  if (kind == 1) {
    Cursor c(r.bytes, r.at);
    if (auto v = read_lanes(c, out.value); !v) return std::unexpected(v.error());
    r.at = c.at();
    return out;
  }
  TRY_READ(keys, read_keys<Vec3Key>(r, 16, [](Cursor& c, Vec3Key& k) { return read_lanes(c, k.value); }));
  Vec3 acc = keys[0].value;
  out.value = acc;
  out.segments.reserve(keys.size() + 1);
  if (keys[0].frame << 8) out.segments.push_back({keys[0].frame << 8, {0, 0, 0}});
  for (std::size_t i = 1; i < keys.size(); ++i) {
    Vec3 delta;
    // Each lane keeps its own running sum, as in read_scalar.
    for (int l = 0; l < 3; ++l) {
      delta[l] = ps2f::sub(keys[i].value[l], acc[l]);
      acc[l] = ps2f::add(acc[l], delta[l]);
    }
    out.segments.push_back({(keys[i].frame << 8) - (keys[i - 1].frame << 8), delta});
  }
  out.segments.push_back({std::uint32_t(r.frames) * 256 - (keys.back().frame << 8), {0, 0, 0}});
  return out;
}

// light changes only the wording of the error.
DataResult<RotationController> read_rotation(ControllerRead& r, std::uint32_t kind, bool light) {
  RotationController out;
  if (kind > 2) return std::unexpected(kind_error(light ? "light rotation controller" : "rotation controller", kind, r.at));
  out.kind = ControllerKind(kind);
  if (kind == 0) return out;
  if (kind == 1) {
    Cursor c(r.bytes, r.at);
    Vec3 degrees;
    if (auto v = read_lanes(c, degrees); !v) return std::unexpected(v.error());
    r.at = c.at();
    const auto radians = shadow::rotation_of(degrees);
    out.matrix = Mat4::rotate_zyx(Mat4::identity(), Vec4{radians[0], radians[1], radians[2], 0});
    return out;
  }
  TRY_READ(keys, read_keys<Vec3Key>(r, 16, [](Cursor& c, Vec3Key& k) { return read_lanes(c, k.value); }));
  out.matrix = key_matrix(keys[0].value);
  out.segments.reserve(keys.size() + 1);
  // start is left blank here and filled in by the last loop, once all segments exist.
  if (keys[0].frame << 8) out.segments.push_back({{}, {0, 0, 0}, 0, keys[0].frame << 8});
  Mat4 previous = out.matrix;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const Mat4 current = key_matrix(keys[i].value);
    RotationSegment s;
    segment_between(previous, current, s.axis, s.angle);
    s.duration = (keys[i].frame << 8) - (keys[i - 1].frame << 8);
    out.segments.push_back(s);
    // Continues from the key's own matrix, not the chained product, so a segment's axis and angle
    // depend only on its two keys.
    previous = current;
  }
  const std::uint32_t end = std::uint32_t(r.frames) * 256, last = keys.back().frame << 8;
  // Added only if time remains after the last key, so a single key at frame 0 of a zero-length
  // animation leaves no segments; eval then returns matrix.
  if (last < end) out.segments.push_back({{}, {0, 0, 0}, 0, end - last});
  Mat4 start = out.matrix;
  // Each start is the previous start after its full turn, so eval can begin at any segment without
  // multiplying through the earlier ones.
  for (RotationSegment& s : out.segments) {
    s.start = start;
    start = Mat4::mul(axis_angle(s.axis, s.angle), start);
  }
  return out;
}

std::uint32_t eval(const ScalarController& c, std::uint32_t t) {
  // None gives 0, while a constant, or a keyed controller without segments, gives its stored
  // value.
  if (c.kind != ControllerKind::Keyed || c.segments.empty()) return c.kind == ControllerKind::None ? 0 : c.value;
  std::uint32_t acc = c.value;
  // Passed segments add their whole delta, in the order read_scalar summed them. With the keys of
  // its example, t = 5120 passes the first segment, is halfway through the second and gives 2.
  const std::size_t i = walk(c.segments, t, [&](const ScalarSegment& s) { acc = ps2f::add(acc, s.delta); });
  const ScalarSegment& s = c.segments[i];
  return ps2f::add(acc, ps2f::mul(s.delta, frac_of(t, s.duration)));
}

Vec3 eval(const Vec3Controller& c, std::uint32_t t) {
  // None gives zeros for a scale too, so a caller wanting another default must look at kind.
  if (c.kind != ControllerKind::Keyed || c.segments.empty()) return c.kind == ControllerKind::None ? Vec3{} : c.value;
  Vec3 acc = c.value;
  const std::size_t i = walk(c.segments, t, [&](const Vec3Segment& s) {
    for (int l = 0; l < 3; ++l) acc[l] = ps2f::add(acc[l], s.delta[l]);
  });
  const Vec3Segment& s = c.segments[i];
  const std::uint32_t frac = frac_of(t, s.duration);
  for (int l = 0; l < 3; ++l) acc[l] = ps2f::add(acc[l], ps2f::mul(s.delta[l], frac));
  return acc;
}

Mat4 eval(const RotationController& c, std::uint32_t t) {
  if (c.kind == ControllerKind::None) return Mat4::identity();
  if (c.kind == ControllerKind::Constant || c.segments.empty()) return c.matrix;
  // Nothing to accumulate: the chosen segment already carries its starting matrix.
  const std::size_t i = walk(c.segments, t, [](const RotationSegment&) {});
  const RotationSegment& s = c.segments[i];
  const std::uint32_t angle = ps2f::mul(frac_of(t, s.duration), s.angle);
  // The partial turn applies after s.start, the order read_rotation used for the chain; the
  // product does not commute.
  return Mat4::mul(axis_angle(s.axis, angle), s.start);
}

}  // namespace tovel::anim
