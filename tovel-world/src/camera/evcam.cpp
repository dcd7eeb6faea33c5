#include "tovel/world/camera/evcam.h"

#include <algorithm>

#include "tovel/data/fatal.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/world/chara/angle.h"

namespace tovel::world {
namespace {

using ps2f::Vec4;

constexpr std::uint32_t kPathTwo = 0x40000000u;
constexpr std::uint32_t kPathThree = 0x40400000u;
constexpr std::uint32_t kPathMinusTwo = 0xC0000000u;
constexpr std::uint32_t kPathHalf = 0x3F000000u;
constexpr std::uint32_t kPathHalfTurn = 0x47000000u;  // 32768.0

// A console float as the progress test orders it: a zero exponent is 0.
std::int32_t path_progress_key(std::uint32_t a) { return ps2f::detail::exponent(a) == 0 ? 0 : ps2f::order_key(a); }

// The progress both steps begin with: one more frame while short of the duration, then
// the fraction done.
std::uint32_t path_advance(CameraPath& path) {
  if (path_progress_key(path.elapsed) < path_progress_key(path.duration)) path.elapsed = ps2f::add(path.elapsed, ps2f::kOne);
  return ps2f::div(path.elapsed, path.duration);
}

// x, y and z of v times f (the point's lane first), w kept.
Vec4 path_weighted(const Vec4& v, std::uint32_t f) { return {ps2f::mul(v.x, f), ps2f::mul(v.y, f), ps2f::mul(v.z, f), v.w}; }

Vec4 path_unit_w(Vec4 v) {
  v.w = ps2f::kOne;
  return v;
}

Vec4 path_cardinal(const std::array<CameraPath, 2>& paths, std::size_t p, std::uint32_t u, std::int32_t seg) {
  const CameraPath& path = paths[p];
  const std::int32_t count = path.count();
  Vec4 a, b, c, d;
  std::uint32_t t = 0;
  if (seg - 1 < 0) {
    // Before the second point the curve makes up the point before the first.
    t = u;
    b = path_point(paths, p, 0);
    c = path_point(paths, p, 1);
    d = path_point(paths, p, 2);
    a = Vec4::add(Vec4::sub(c, d), c);
  } else {
    t = ps2f::sub(u, ps2f::add(ps2f::kOne, ps2f::from_i32(seg - 1)));
    a = path_point(paths, p, seg - 1);
    b = path_point(paths, p, seg);
    c = path_point(paths, p, seg + 1);
    // On the last segment the point after the end is made up.
    d = count - 4 < seg - 1 ? Vec4::add(Vec4::sub(b, c), c) : path_point(paths, p, seg + 2);
  }
  const std::uint32_t s = ps2f::div(ps2f::sub(ps2f::kOne, path.tension), kPathTwo);
  const Vec4 m1 = path_weighted(Vec4::sub(Vec4::add(Vec4::sub(b, a), c), b), s);
  const Vec4 m2 = path_weighted(Vec4::sub(Vec4::add(Vec4::sub(c, b), d), c), s);
  const std::uint32_t t2 = ps2f::mul(t, t);
  const std::uint32_t t3 = ps2f::mul(t2, t);
  const std::uint32_t h00 = ps2f::add(ps2f::kOne, ps2f::sub(ps2f::mul(kPathTwo, t3), ps2f::mul(kPathThree, t2)));
  const std::uint32_t h10 = ps2f::add(t, ps2f::sub(t3, ps2f::mul(kPathTwo, t2)));
  const std::uint32_t h11 = ps2f::sub(t3, t2);
  const std::uint32_t h01 = ps2f::add(ps2f::mul(kPathMinusTwo, t3), ps2f::mul(kPathThree, t2));
  const Vec4 sum = Vec4::add(Vec4::add(Vec4::add(path_weighted(b, h00), path_weighted(m1, h10)), path_weighted(m2, h11)),
                             path_weighted(c, h01));
  return path_unit_w(sum);
}

Vec4 path_bezier(const std::array<CameraPath, 2>& paths, std::size_t p, std::uint32_t u, std::int32_t seg) {
  const std::int32_t k = std::min<std::int32_t>(paths[p].count() - 4, std::max(seg - 1, 0));
  const std::uint32_t t = ps2f::div(ps2f::sub(u, ps2f::from_i32(k)), kPathThree);
  const Vec4 p0 = path_point(paths, p, k), p1 = path_point(paths, p, k + 1);
  const Vec4 p2 = path_point(paths, p, k + 2), p3 = path_point(paths, p, k + 3);
  const std::uint32_t o = ps2f::sub(ps2f::kOne, t);
  const std::uint32_t b0 = ps2f::mul(o, ps2f::mul(o, o));
  const std::uint32_t b1 = ps2f::mul(t, ps2f::mul(ps2f::mul(kPathThree, o), o));
  const std::uint32_t b2 = ps2f::mul(t, ps2f::mul(ps2f::mul(kPathThree, o), t));
  const std::uint32_t b3 = ps2f::mul(t, ps2f::mul(t, t));
  Vec4 out{0, 0, 0, ps2f::kOne};
  for (int lane = 0; lane < 3; ++lane) {
    out[lane] = ps2f::add(ps2f::add(ps2f::add(ps2f::mul(p0[lane], b0), ps2f::mul(p1[lane], b1)),
                                    ps2f::mul(p2[lane], b2)),
                          ps2f::mul(p3[lane], b3));
  }
  return out;
}

}  // namespace

void CameraPath::set_mode(std::int16_t m) {
  mode_word = (mode_word & 0xFFFF0000u) | static_cast<std::uint16_t>(m);
}
void CameraPath::set_speed_kind(std::int16_t kind) {
  mode_word = (mode_word & 0xFFFFu) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(kind)) << 16);
}

void CameraPath::step_move() {
  const std::uint32_t divisor = duration;
  const std::uint32_t t = path_advance(*this);
  const std::int16_t kind = speed_kind();
  if (kind == 2 || kind == 3) {
    const std::uint32_t f = kind == 2 ? libm::sinf(ps2f::mul(chara::kPi, ps2f::mul(kPathHalf, t))) : t;
    const Vec4 d = Vec4::sub(end, start);
    now = path_unit_w(Vec4::add(start, path_weighted(d, f)));
    return;
  }
  const Vec4 d = Vec4::sub(end, now);
  now = path_unit_w(Vec4::add(now, {ps2f::div(d.x, divisor), ps2f::div(d.y, divisor), ps2f::div(d.z, divisor), d.w}));
  if (kind == 1) return;
  // The divisor runs n, n - 1, ..., 1: equal steps that land on the end.
  duration = ps2f::sub(duration, ps2f::kOne);
  if (ps2f::detail::exponent(duration) != 0 && (duration & 0x80000000u) != 0) duration = 0;
}

Vec4 path_point(const std::array<CameraPath, 2>& paths, std::size_t p, std::int32_t i) {
  const CameraPath& path = paths[p];
  if (i >= 0 && i < 16) return path.points[static_cast<std::size_t>(i)];
  // The console read past the array into the fields that lie before it, and from the
  // look path's record on into the eye path's.
  switch (i) {
    case -1: return path.end;
    case -2: return path.start;
    case -3: return path.now;
    case -4: return {path.elapsed, 0, 0, 0};
    case -5: return {path.mode_word, path.count_word, path.tension, path.duration};
    default: break;
  }
  if (p == 0) {
    Vec4 words = path_point(paths, 1, -5);
    words.w = paths[1].duration;
    return words;
  }
  return {};
}

void EventCamera::step_curve(std::array<CameraPath, 2>& paths, std::size_t p) {
  if (p > 1) fatal("an event camera path past the second");
  CameraPath& path = paths[p];
  const std::uint32_t t = path_advance(path);
  const std::uint32_t u = ps2f::mul(ps2f::from_i32(path.count() - 1), t);
  const std::int32_t seg = ps2f::to_i32(u);
  path.now = path.speed_kind() == 4 ? path_bezier(paths, p, u, seg) : path_cardinal(paths, p, u, seg);
}

Vec4 midpoint(const Vec4& a, const Vec4& b) {
  return {ps2f::add(a.x, ps2f::div(ps2f::sub(b.x, a.x), kPathTwo)), ps2f::add(a.y, ps2f::div(ps2f::sub(b.y, a.y), kPathTwo)),
          ps2f::add(a.z, ps2f::div(ps2f::sub(b.z, a.z), kPathTwo)), ps2f::kOne};
}

void EventCamera::turn_by_stick(std::uint32_t direction, std::uint8_t amount, bool invert_yaw, bool invert_pitch) {
  const std::uint32_t scale = ps2f::from_i32(amount);
  const std::int32_t yaw_turn = ps2f::to_i32(ps2f::mul(scale, ps2f::mul(kPathTwo, libm::sinf(direction))));
  const std::int32_t yaw_step = invert_yaw ? yaw_turn : -yaw_turn;
  const auto turned = static_cast<std::int16_t>(static_cast<std::uint16_t>(chara::world_radians_to_angle(yaw) + yaw_step));
  yaw = chara::world_angle_to_radians(turned);
  const std::int32_t pitch_turn = ps2f::to_i32(ps2f::mul(scale, ps2f::mul(kPathTwo, libm::cosf(direction))));
  const std::int32_t pitch_step = invert_pitch ? pitch_turn : -pitch_turn;
  auto a = static_cast<std::uint16_t>(chara::world_radians_to_angle(pitch) + pitch_step);
  // Never past 45 degrees above the look point, never below about five.
  if (static_cast<std::uint16_t>(a - 0x2000u) < 0x5FFFu) {
    a = 0x1FFF;
  } else if (static_cast<std::int16_t>(a) < 0x381) {
    a = 0x380;
  }
  pitch = ps2f::div(ps2f::mul(chara::kPi, ps2f::from_i32(a)), kPathHalfTurn);
}

std::uint32_t zoom_step(std::uint8_t pressure) {
  if (pressure == 0) return 0x42FA8000u;  // 125.25
  constexpr std::uint32_t kThirty = 0x41F00000u;
  if (pressure <= 128) return kThirty;
  return ps2f::add(kThirty, ps2f::mul(0x3F400000u, ps2f::from_i32(pressure - 128)));
}

battle::CameraState& selected_preset(battle::Camera& camera) {
  return const_cast<battle::CameraState&>(camera.preset_of(camera.selector));
}

std::array<Vec4, 6> lens_flare_points(const Vec4& light, const battle::Camera& camera) {
  // 1, 2. The view's angles: the stored ones, or the alternate set for a free preset.
  const battle::CameraState& preset = camera.selected();
  const Vec4 angles = preset.style == 1 ? camera.angles_at_alt(1, {}) : camera.angles_at(1, {});
  // 3. A point 2500 ahead along the line of view, raised by 500.
  const ps2f::Mat4 m = ps2f::Mat4::rotate_zyx(ps2f::Mat4::identity(), angles);
  Vec4 p = Vec4::add(ps2f::Mat4::apply(m, {0, 0xC51C4000u, 0, preset.target.w}), preset.eye);  // -2500.0
  p.z = ps2f::add(p.z, 0x43FA0000u);                                                          // 500.0
  // 4. The line's far end: a fifth of the way back past that point, low on the screen.
  constexpr std::uint32_t kBack = 0xBE4CCCCDu;  // -0.2
  Vec4 q = Vec4::sub(light, p);
  q.x = ps2f::mul(q.x, kBack);
  q.y = ps2f::mul(q.y, kBack);
  q.z = 0;
  Vec4 far = Vec4::add(q, p);
  far.z = 0xC3480000u;  // -200.0
  // 5. The six elements along the line from the light.
  const Vec4 d = Vec4::sub(far, light);
  constexpr std::array<std::uint32_t, 6> kAlong{0x3E4CCCCDu, 0x3E99999Au, 0x3F000000u,
                                                0x3F0CCCCDu, 0x3F400000u, 0x3F4CCCCDu};
  std::array<Vec4, 6> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = Vec4::add(light, Vec4::scale(d, kAlong[i]));
  return out;
}

}  // namespace tovel::world
