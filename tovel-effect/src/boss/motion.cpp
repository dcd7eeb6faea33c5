// The boss part's flight along its curve, its arrival, settling and end.
#include "tovel/effect/boss/motion.h"

#include <bit>

#include "tovel/battle/geometry.h"
#include "floats.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/host.h"

namespace tovel::effect::boss {
namespace {

using namespace floats;

// Taken off the fade on each kind-0 step after the arrival, and twice when the part is active.
constexpr std::uint32_t kFadeStep = 0x3CA3D70Au;     // 0.02
constexpr std::uint32_t kKindZeroStep = kFadeStep;
constexpr std::uint32_t kKindZeroBoost = 0x3BA3D70Au; // 0.005
constexpr std::uint32_t kKindOneStep = 0x3C75C28Fu;  // 0.015
constexpr std::uint32_t kOtherStep = 0x3C54FDF4u;    // 0.013
// Both are compared as doubles, so the float progress is widened first and the limits are not
// rounded to floats.
constexpr double kArrival = 0.984, kBoostFrom = 0.35;

double as_double(std::uint32_t f) { return double(std::bit_cast<float>(f)); }

// A set sign bit with a nonzero exponent: a zero or a denormal with its sign set is not.
bool negative(std::uint32_t f) { return (f & 0x80000000u) != 0 && (f & 0x7F800000u) != 0; }

// The extra byte comes before the code, so sound(events, 60, 35, p) means code 35 with extra 60.
void sound(std::vector<BossEvent>& events, std::uint8_t extra, std::uint32_t code, const ps2f::Vec4& p) {
  events.push_back({BossEvent::Kind::kSound, extra, code, p});
}

// The point relative to the subject, wrapped into the bounds, so a heading between two such points
// holds when the raw coordinates lie on opposite sides of the wrap edge.
ps2f::Vec4 local(const ps2f::Vec4& p, const ps2f::Vec4& subject, const ps2f::Vec4& bounds) {
  return {wrap_range(ps2f::sub(p.x, subject.x), bounds.x, bounds.z),
          wrap_range(ps2f::sub(p.y, subject.y), bounds.y, bounds.w), p.z, ps2f::kOne};
}

// Called for active parts only. Kind 1 alone raises a light, which step_frame hands on in its
// result.
void arrival_events(std::vector<BossEvent>& events, std::uint8_t kind, const ps2f::Vec4& p) {
  switch (kind) {
    case 1:
      events.push_back({BossEvent::Kind::kLight, 0, 0, p});
      sound(events, 53, 35, p);
      sound(events, 60, 68, p);
      break;
    case 2: sound(events, 60, 35, p); break;
    default:
      sound(events, 60, 35, p);
      sound(events, 60, 66, p);
      sound(events, 50, 66, p);
      sound(events, 52, 35, p);
      break;
  }
}

}  // namespace

// The position starts on the first control point because the launch sounds use it before the curve
// is first evaluated.
BossMotion BossMotion::make(const Path& path) {
  BossMotion m;
  m.position = path[0];
  m.path = path;
  return m;
}

// The four cubic weights of the progress t: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
// Regrouping the products can change the last bits of the position.
void bezier_point(BossMotion& m, const Path& path) {
  using namespace ps2f;
  const std::uint32_t t = m.progress;
  const std::uint32_t b = sub(kOne, t);
  const std::uint32_t f0 = mul(b, mul(b, b));
  const std::uint32_t f1 = mul(t, mul(mul(kThree, b), b));
  const std::uint32_t f2 = mul(t, mul(mul(kThree, b), t));
  const std::uint32_t f3 = mul(t, mul(t, t));
  const auto lane = [&](auto pick) {
    return add(add(add(mul(pick(path[0]), f0), mul(pick(path[1]), f1)), mul(pick(path[2]), f2)),
               mul(pick(path[3]), f3));
  };
  m.position = {lane([](const Vec4& v) { return v.x; }), lane([](const Vec4& v) { return v.y; }),
                lane([](const Vec4& v) { return v.z; }), kOne};
}

// One step reads the current progress and advances it at the end. was_arrived is taken first, so
// the step that arrives still moves along the curve and does not settle as well.
void step_motion(BossMotion& m, std::uint8_t kind, std::uint32_t active, const Path& path, const ps2f::Vec4& subject,
                 const ps2f::Vec4& bounds, std::vector<BossEvent>& events) {
  using namespace ps2f;
  const bool was_arrived = m.arrived != 0;
  // 1. The first step's launch sounds.
  if (m.progress == 0) {
    sound(events, 60, 57, m.position);
    if (kind == 0 && active == 1) sound(events, 65, 61, m.position);
  }
  // 2, 3. Move along the curve, facing the end point as the subject sees both.
  m.state = motion_state::kIdle;
  if (!was_arrived) {
    bezier_point(m, path);
    const std::uint32_t h = battle::heading(local(m.position, subject, bounds), local(path[3], subject, bounds));
    (kind == 0 ? m.rotation.z : m.rotation.x) = h;
    m.state = motion_state::kMoved;
    m.orientation = m.rotation;
  }
  // 4. Settling after the arrival.
  if (was_arrived && kind != 1) {
    if (kind == 0) {
      m.fade = sub(m.fade, kFadeStep);
      if (active == 1) m.fade = sub(m.fade, kFadeStep);
    }
    if (active == 1) m.state = motion_state::kSettling;
  }
  // 5. The arrival, once the progress passes 0.984.
  if (!was_arrived && as_double(m.progress) > kArrival) {
    // Replaces the moved state set above. The orientation keeps the last heading for the closing
    // draw, while the rotation, which step_part stores as the second node point, is reset.
    m.state = motion_state::kArrived;
    m.orientation = m.rotation;
    m.rotation = {0, 0, 0, kOne};
    m.arrived = 1;
    if (active == 1) arrival_events(events, kind, m.position);
  }
  // 6, 7. The count after the arrival and the end.
  if (m.arrived && kind != 0) ++m.settle_count;
  // The arriving step already counts, so from a zero count the end comes 20 steps after it. A fade
  // of exactly zero does not end kind 0 yet.
  const bool ends = kind == 0 ? negative(m.fade) : m.settle_count > 20;
  if (ends) events.push_back({BossEvent::Kind::kEnd, 0, 0, {}});
  // 8. The progress grows on every step, also after the arrival.
  if (kind == 0) {
    // The boost depends on the new value: 0.32 goes to 0.34, but 0.34 goes to 0.36 and on to
    // 0.365.
    const std::uint32_t q = add(m.progress, kKindZeroStep);
    m.progress = as_double(q) > kBoostFrom ? add(q, kKindZeroBoost) : q;
  } else {
    // From zero, kind 1 takes 66 additions to pass 0.984 (0.99) and the slower kinds take 76
    // (0.988).
    m.progress = add(m.progress, kind == 1 ? kKindOneStep : kOtherStep);
  }
}

}  // namespace tovel::effect::boss
