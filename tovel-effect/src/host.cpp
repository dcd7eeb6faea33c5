// The views, the cut-scene host's answers and the wrapped world's helpers.
#include "tovel/effect/host.h"

#include <bit>
#include <cmath>
#include <optional>

#include "tovel/battle/camera.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::effect {
namespace {

constexpr std::uint32_t kTwo = 0x40000000u;
constexpr std::uint32_t k2_55 = 0x40233333u;   // 2.55
constexpr std::uint32_t k100 = 0x42C80000u;    // 100.0

// The direction from p to q in the ground plane, in radians.
std::uint32_t bearing(const ps2f::Vec4& p, const ps2f::Vec4& q) {
  return libm::atan2f(ps2f::sub(q.y, p.y), ps2f::sub(q.x, p.x));
}

void derive_fog(Projection& p) {
  p.fog_low = ps2f::mul(k2_55, ps2f::sub(k100, p.fog_end));
  p.fog_high = ps2f::mul(k2_55, ps2f::sub(k100, p.fog_start));
  p.fog_slope = ps2f::div(ps2f::sub(p.fog_low, p.fog_high), ps2f::sub(p.fog_far, p.fog_near));
  p.fog_offset = ps2f::sub(p.fog_high, ps2f::mul(p.fog_near, p.fog_slope));
}

// A console float of exponent 1 to 254, or a clean zero, as a double scaled by 2^-896: the
// same factor for every value, so ratios and bearings stay. Other patterns give nothing.
std::optional<double> scaled(std::uint32_t v) {
  if ((v & 0x7FFFFFFFu) == 0) return 0.0;
  const std::uint32_t e = (v >> 23) & 0xFFu;
  if (e == 0 || e == 255) return std::nullopt;
  return std::bit_cast<double>(ps2f::detail::widened(v));
}

// The edges of the arc test's sure regions as directions, for the arc about `centre`:
// seen for bearings from lo_seen to hi_seen, not seen outside lo_near to hi_near. Both
// spans are under half a turn, so a direction lies within one when it is turned left of
// the first edge and right of the second. Kept while the centre and the arc stay.
struct SureEdges {
  std::uint32_t centre = 0;
  std::int32_t half = 0;
  bool valid = false, seen_span = false, near_span = false;
  double lo_seen[2], hi_seen[2], lo_near[2], hi_near[2];
};

const SureEdges& sure_edges(std::uint32_t centre, std::int32_t half, double margin) {
  thread_local SureEdges cache;
  if (cache.valid && cache.centre == centre && cache.half == half) return cache;
  constexpr double kUnit = 3.14159265358979323846 / 32768.0;
  const auto edge = [](double units, double (&out)[2]) {
    out[0] = std::cos(units * kUnit);
    out[1] = std::sin(units * kUnit);
  };
  const double c = double(centre), h = double(half);
  cache = {centre, half, true, 2 * h - 2 - 2 * margin > 0, 2 * h + 2 * margin < 32768.0, {}, {}, {}, {}};
  edge(c - h + 1 + margin, cache.lo_seen);
  edge(c + h - 1 - margin, cache.hi_seen);
  edge(c - h - margin, cache.lo_near);
  edge(c + h + margin, cache.hi_near);
  return cache;
}

double turn(const double (&a)[2], double x, double y) { return a[0] * y - a[1] * x; }

// The arc test's answer for the offset (x, y) when it is sure without the library's arc
// tangent. The library's bearing, in console floats, lies within a few units in the last
// place of the true one; turning that into 16-bit units takes roundings worth under a tenth
// of a unit and one truncation to a whole unit. So the integer bearing the exact test
// reads lies within 2 units of the true one (round the circle), and a bearing 4 units or
// more clear of both edges of the arc gets the exact test's answer.
std::optional<bool> sure_answer(std::uint32_t x, std::uint32_t y, std::uint32_t centre, std::uint16_t arc) {
  constexpr double kMargin = 4.0;
  const auto half = std::int32_t(std::int16_t(arc));
  if (half <= 0 || 2 * half > 32767) return std::nullopt;
  const std::optional<double> dx = scaled(x), dy = scaled(y);
  if (!dx || !dy || (*dx == 0.0 && *dy == 0.0)) return std::nullopt;
  // Seen for whole g of 1 to 2·arc − 1 (mod 2^16), not seen for 2·arc to 2^16, where g is
  // the bearing less the centre plus the arc: the edges stand kMargin units inside both.
  // The edges' directions and the turn tests are good to far under a unit, as the host's
  // arc tangent was.
  const SureEdges& e = sure_edges(centre, half, kMargin);
  if (e.seen_span && turn(e.lo_seen, *dx, *dy) >= 0 && turn(e.hi_seen, *dx, *dy) <= 0) return true;
  if (e.near_span && !(turn(e.lo_near, *dx, *dy) > 0 && turn(e.hi_near, *dx, *dy) < 0)) return false;
  return std::nullopt;
}

}  // namespace

Projection default_projection() {
  Projection p;
  derive_fog(p);
  return p;
}

void set_projection(EffectView& view, std::uint32_t near, std::uint32_t far, std::uint32_t start, std::uint32_t end,
                    std::uint32_t colour) {
  Projection& p = view.projection;
  p.fog_near = near;
  p.fog_far = far;
  p.fog_start = start;
  p.fog_end = end;
  derive_fog(p);
  p.fog_colour = colour & 0xFFFFFFu;
}

EffectView with_override(EffectView view, const ProjectionOverride& override) {
  if (override.present == 1)
    set_projection(view, override.near, override.far, override.start, override.end, override.colour);
  return view;
}

EffectView EffectView::from_camera(const ps2f::Mat4& camera_matrix, const ps2f::Mat4& world_to_screen,
                                   const battle::Camera& camera) {
  // Selectors 0 and 1 both show the first preset; 3 and above the event preset.
  const std::size_t preset = camera.selector <= 1 ? 0 : camera.selector == 2 ? 1 : 2;
  const battle::CameraState& s = camera.presets[preset];
  return {camera_matrix, world_to_screen, default_projection(), s.eye, s.eye, s.target};
}

std::uint32_t Lcg31::next() {
  state = state * 6364136223846793005ull + 1;
  return std::uint32_t(state >> 32) & 0x7FFFFFFFu;
}

std::uint32_t FixedEffectHost::random() {
  if (!shared_) return rng_.next();
  Lcg31 shared{*shared_};
  const std::uint32_t r = shared.next();
  *shared_ = shared.state;
  return r;
}
ps2f::Vec4 FixedEffectHost::subject_position() { return kUnitW; }
ps2f::Vec4 FixedEffectHost::bounds() { return {0xC6BB8000u, 0xC6BB8000u, 0x46BB8000u, 0x46BB8000u}; }
ps2f::Vec4 FixedEffectHost::chara_position(std::uint32_t) { return kUnitW; }
ps2f::Vec4 FixedEffectHost::chara_point(std::uint32_t, std::uint16_t code) {
  return code == 96 ? ps2f::Vec4{} : kUnitW;
}
ps2f::Vec4 FixedEffectHost::wrapped_origin(std::uint32_t) { return kUnitW; }

WrapAxis WrapAxis::make(std::uint32_t lo, std::uint32_t hi) {
  const std::uint32_t mid = ps2f::div(ps2f::add(lo, hi), kTwo);
  return {mid, ps2f::sub(lo, mid), ps2f::sub(hi, mid), ps2f::sub(hi, lo), ps2f::sub(lo, hi)};
}

std::uint32_t WrapAxis::range(std::uint32_t v) const {
  if (ps2f::lt(v, low_edge)) return ps2f::add(v, width);
  if (ps2f::lt(high_edge, v)) return ps2f::add(v, back);
  return v;
}

Wrap Wrap::make(const ps2f::Vec4& origin, const ps2f::Vec4& bounds) {
  return {origin, WrapAxis::make(bounds.x, bounds.z), WrapAxis::make(bounds.y, bounds.w)};
}

ps2f::Vec4 Wrap::position(const ps2f::Vec4& point) const {
  return {x.range(ps2f::sub(point.x, origin.x)), y.range(ps2f::sub(point.y, origin.y)), point.z, ps2f::kOne};
}

ps2f::Vec4 Wrap::into_view(const ps2f::Vec4& point) const {
  const ps2f::Vec4 d = position(point);
  return {x.toward(ps2f::add(origin.x, d.x), d.x, origin.x), y.toward(ps2f::add(origin.y, d.y), d.y, origin.y),
          point.z, ps2f::kOne};
}

std::uint32_t wrap_range(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) {
  return WrapAxis::make(lo, hi).range(v);
}

std::uint32_t wrap_toward(std::uint32_t coordinate, std::uint32_t offset, std::uint32_t origin, std::uint32_t lo,
                          std::uint32_t hi) {
  return WrapAxis::make(lo, hi).toward(coordinate, offset, origin);
}

ps2f::Vec4 wrap_position(const ps2f::Vec4& point, const ps2f::Vec4& origin, const ps2f::Vec4& bounds) {
  return Wrap::make(origin, bounds).position(point);
}

ps2f::Vec4 wrap_into_view(const ps2f::Vec4& point, const ps2f::Vec4& origin, const ps2f::Vec4& bounds) {
  return Wrap::make(origin, bounds).into_view(point);
}

ViewTest ViewTest::make(const ps2f::Vec4& origin, const ps2f::Vec4& bounds, const ps2f::Vec4& a,
                        const ps2f::Vec4& b, std::uint16_t arc) {
  const Wrap wrap = Wrap::make(origin, bounds);
  ViewTest t{wrap, wrap.position(a), 0, arc};
  t.centre = std::uint32_t(battle::radians_to_angle(bearing(t.from, wrap.position(b))));
  return t;
}

ps2f::Vec4 ViewTest::steps_to(const ps2f::Vec4& point) const {
  const ps2f::Vec4 p = wrap.position(point);
  return {ps2f::sub(p.x, from.x), ps2f::sub(p.y, from.y), 0, 0};
}

bool ViewTest::within(std::uint32_t bearing) const {
  // The battle code's arc test, its second bearing made once for the frame.
  const auto d = std::uint32_t(battle::radians_to_angle(bearing));
  const auto g = std::uint16_t(d - centre + arc);
  return std::int16_t(g) > 0 && std::int32_t{g} < 2 * std::int32_t(std::int16_t(arc));
}

bool ViewTest::sees(std::uint32_t x, std::uint32_t y) const {
  if (const std::optional<bool> answer = sure_answer(x, y, centre, arc)) return *answer;
  return within(libm::atan2f(y, x));
}

bool ViewTest::contains(const ps2f::Vec4& point) const {
  const ps2f::Vec4 d = steps_to(point);
  return sees(d.x, d.y);
}

bool in_view(const ps2f::Vec4& point, const ps2f::Vec4& origin, const ps2f::Vec4& bounds, const ps2f::Vec4& a,
             const ps2f::Vec4& b, std::uint16_t arc) {
  return ViewTest::make(origin, bounds, a, b, arc).contains(point);
}

}  // namespace tovel::effect
