/*
 * Does the geometry of battle movement: turning, distances, and positions on a field whose
 * opposite edges join. Floats travel as 32-bit patterns, so they are compared and added through
 * ps2f calls, not integer operators. Angles come as radians or as units with 32768 to the half
 * turn, and radians_to_angle and angle_to_radians convert between them. For wrapping, wrap_offset
 * finds the short offset, wrap_into adds it to a point, and wrap_back returns a point to the
 * field. State that lasts, such as the course or the latch, belongs to the caller and is changed
 * by reference.
 */
#include "tovel/battle/geometry.h"

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/data/quotients_each.h"

namespace tovel::battle {
namespace {

constexpr std::uint32_t kGeoPi = 0x40490FDBu;
constexpr std::uint32_t kGeoHalfPi = 0x3FC90FDBu;
constexpr std::uint32_t kGeoTwoPi = 0x40C90FDBu;
constexpr std::uint32_t kGeoUnits = 0x47000000u;  // 32768.0
constexpr std::uint32_t kGeoTwo = 0x40000000u;
constexpr std::uint32_t kTwo31 = 0x4F000000u;  // 2^31
constexpr std::uint32_t kTurnRate = 0x3E99999Au;  // 0.3

bool counts_as_zero(std::uint32_t x) { return ((x >> 23) & 0xFFu) == 0; }

std::uint32_t centre_of(std::uint32_t lo, std::uint32_t hi) { return ps2f::div(ps2f::add(lo, hi), kGeoTwo); }

// Takes an offset longer than half the lane the other way round: in a lane of -100..100, 150
// becomes -50. moved is never set to false here, so one flag can gather x and y.
std::uint32_t offset_lane(std::uint32_t d, std::uint32_t lo, std::uint32_t hi, bool& moved) {
  const std::uint32_t centre = centre_of(lo, hi);
  if (ps2f::lt(d, ps2f::sub(lo, centre))) {
    moved = true;
    return ps2f::add(d, ps2f::sub(hi, lo));
  }
  if (ps2f::lt(ps2f::sub(hi, centre), d)) {
    moved = true;
    return ps2f::add(d, ps2f::sub(lo, hi));
  }
  return d;
}

// Adds o to p. An offset of over half the lane that points away from p's nearer edge gives the
// image one lane back: with -100..100, p = -80 and o = 120 give 40 - 200 = -160. The result may
// lie outside the lane.
std::uint32_t into_lane(std::uint32_t p, std::uint32_t o, std::uint32_t lo, std::uint32_t hi, bool& moved) {
  const std::uint32_t centre = centre_of(lo, hi);
  const std::uint32_t sum = ps2f::add(p, o);
  if (ps2f::lt(p, centre)) {
    if (!ps2f::lt(ps2f::sub(hi, centre), o)) return sum;
    moved = true;
    return ps2f::add(sum, ps2f::sub(lo, hi));
  }
  if (!ps2f::lt(o, ps2f::sub(lo, centre))) return sum;
  moved = true;
  return ps2f::add(sum, ps2f::sub(hi, lo));
}

// Shifts by one lane width at most, so a value further out than that stays outside. With
// -100..100, -110 becomes 90.
std::uint32_t back_lane(std::uint32_t v, std::uint32_t lo, std::uint32_t hi, bool& moved) {
  if (ps2f::lt(v, lo)) {
    moved = true;
    return ps2f::add(v, ps2f::sub(hi, lo));
  }
  if (ps2f::lt(hi, v)) {
    moved = true;
    return ps2f::add(v, ps2f::sub(lo, hi));
  }
  return v;
}

std::uint32_t bearing(const ps2f::Vec4& p, const ps2f::Vec4& q) {
  return libm::atan2f(ps2f::sub(q.y, p.y), ps2f::sub(q.x, p.x));
}

// The short way from a to b: a difference past a half turn taken the other way.
std::uint32_t shortest(std::uint32_t l) {
  if (ps2f::lt(kGeoPi, l)) return ps2f::neg(ps2f::sub(kGeoTwoPi, l));
  if (ps2f::lt(l, ps2f::neg(kGeoPi))) return ps2f::add(l, kGeoTwoPi);
  return l;
}

struct Turn {
  std::int32_t from = 0;
  std::int32_t step = 0;
};

// The difference is taken modulo 65536, so a pair either side of the half turn still goes the
// short way; an exact half turn goes positive. The step is 16 times that difference over c, at
// most 0x6000: a gap of 4096 with c = 32 gives 65536 / 32 = 2048.
Turn turn_units(std::uint32_t from, std::uint32_t to, std::uint32_t c) {
  const std::int32_t da = radians_to_angle(from), db = radians_to_angle(to);
  Turn t{da, 0};
  const std::uint32_t diff = (static_cast<std::uint32_t>(db) - static_cast<std::uint32_t>(da)) & 0xFFFFu;
  if (diff == 0) return t;
  const bool positive = diff < 0x8001u;
  std::uint32_t h = positive ? 16u * diff : 0x100000u - 16u * diff;
  if ((c & 0xF0000u) == 0 && (c & 0xFFFFu) != 0) {
    h /= c & 0xFFFFu;
    // A small gap must still close: 1 unit with c = 32 gives 16 / 32 = 0, which would never
    // arrive.
    if (h == 0) h = 1;
  }
  const auto step = static_cast<std::int32_t>(std::min<std::uint32_t>(h, 0x6000u));
  t.step = positive ? step : -step;
  return t;
}

}  // namespace

// Keeps just the low 16 bits, so 32768 comes out as -pi.
std::uint32_t angle_to_radians(std::int32_t angle) {
  const auto a = static_cast<std::int16_t>(static_cast<std::uint32_t>(angle) & 0xFFFFu);
  return ps2f::div(ps2f::mul(kGeoPi, ps2f::from_i32(a)), kGeoUnits);
}

// An input of pi gives 32768, one past int16, so mask or narrow the result before using it as a
// 16-bit angle.
std::int32_t radians_to_angle(std::uint32_t radians) {
  const std::uint32_t units = ps2f::div(ps2f::mul(ps2f::add(kGeoPi, radians), kGeoUnits), kGeoPi);
  return ps2f::to_i32(ps2f::sub(units, kGeoUnits));
}

std::uint32_t float_to_uint(std::uint32_t x) {
  const bool negative = (x & 0x80000000u) != 0;
  if (negative || counts_as_zero(x) || (x & 0x7F000000u) < kTwo31) return static_cast<std::uint32_t>(ps2f::to_i32(x));
  // Values from 2^31 up do not fit a signed conversion, so 2^31 is taken off first and added back
  // as an integer: 3000000000 becomes 852516352 + 2147483648. From 2^32 on the result stays at
  // 0xFFFFFFFF.
  const std::uint32_t diff = ps2f::sub(x, kTwo31);
  if (!ps2f::lt(diff, kTwo31)) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(ps2f::to_i32(diff)) + 0x80000000u;
}

// Shifts by one turn at most, so the input must be within 3 pi either way to land in -pi..pi.
std::uint32_t normalize_angle(std::uint32_t a) {
  if (ps2f::lt(kGeoPi, a)) a = ps2f::sub(a, kGeoTwoPi);
  if (ps2f::lt(a, ps2f::neg(kGeoPi))) a = ps2f::add(a, kGeoTwoPi);
  return a;
}

std::uint32_t heading(const ps2f::Vec4& p, const ps2f::Vec4& q) {
  return normalize_angle(ps2f::add(bearing(p, q), kGeoHalfPi));
}

std::uint32_t heading_quantized(const ps2f::Vec4& p, const ps2f::Vec4& q) {
  return angle_to_radians(static_cast<std::int32_t>(static_cast<std::uint32_t>(radians_to_angle(bearing(p, q))) + 0x4000u));
}

// For a up to 0x4000, true when o and q, seen from p, are less than a apart in angle. Adding a
// moves the window to 0..2a with both ends excluded: for a = 4096 a difference of 0 gives 4096 and
// passes, while 4096 gives 8192 and fails.
bool within_arc(const ps2f::Vec4& o, const ps2f::Vec4& p, const ps2f::Vec4& q, std::uint16_t a) {
  const auto d1 = static_cast<std::uint32_t>(radians_to_angle(bearing(p, o)));
  const auto d2 = static_cast<std::uint32_t>(radians_to_angle(bearing(p, q)));
  const auto g = static_cast<std::uint16_t>(d1 - d2 + a);
  const std::int32_t half = static_cast<std::int16_t>(a);
  return static_cast<std::int16_t>(g) > 0 && std::int32_t{g} < 2 * half;
}

std::uint32_t turn_toward(std::uint32_t from, std::uint32_t to, std::uint32_t c) {
  const Turn t = turn_units(from, to, c);
  return angle_to_radians(static_cast<std::int32_t>((static_cast<std::uint32_t>(t.from) + static_cast<std::uint32_t>(t.step)) & 0xFFFFu));
}

std::uint32_t turn_step(std::uint32_t from, std::uint32_t to, std::uint32_t c) {
  return ps2f::div(ps2f::mul(kGeoPi, ps2f::from_i32(turn_units(from, to, c).step)), kGeoUnits);
}

// Read the new angle from the reference: when the gap counts as zero, the return value is the gap
// and not the angle.
std::uint32_t turn_angle(std::uint32_t& angle, std::uint32_t target, std::uint32_t rate) {
  // 1. The rate within -1..1.
  if (ps2f::lt(ps2f::kOne, rate)) rate = ps2f::kOne;
  if (ps2f::lt(rate, ps2f::neg(ps2f::kOne))) rate = ps2f::neg(ps2f::kOne);
  // 2. A negative rate turns toward the opposite of target, by |rate| of the way at once.
  if (ps2f::lt(rate, 0)) {
    const std::uint32_t goal = normalize_angle(ps2f::add(target, kGeoPi));
    const std::uint32_t diff = shortest(ps2f::sub(goal, angle));
    target = normalize_angle(ps2f::add(angle, ps2f::mul(diff, ps2f::abs(rate))));
    rate = ps2f::kOne;
  }
  // 3. Both in 0..2 pi; nothing to turn leaves the angle.
  std::uint32_t a = angle, t = target;
  // With both in 0..2 pi the single correction in shortest is enough: 3.0 toward -3.0 makes the
  // target 3.2832 and the gap 0.2832, and a rate of 0.25 moves the angle to 3.0708.
  if (ps2f::lt(a, 0)) a = ps2f::add(a, kGeoTwoPi);
  if (ps2f::lt(t, 0)) t = ps2f::add(t, kGeoTwoPi);
  const std::uint32_t g = ps2f::sub(t, a);
  if (counts_as_zero(g)) return g;
  // 4. The short way, by rate of it.
  angle = normalize_angle(ps2f::add(angle, ps2f::mul(shortest(g), rate)));
  return angle;
}

void approach(std::uint32_t& value, std::uint32_t target, std::uint32_t factor) {
  const std::uint32_t d = ps2f::sub(target, value);
  if (counts_as_zero(d)) return;
  value = ps2f::add(value, ps2f::mul(d, factor));
}

std::uint32_t approach_factor(std::uint8_t sqrt_sel, const ps2f::Vec4& p, const ps2f::Vec4& q, std::uint16_t b,
                              std::uint32_t c, std::uint32_t d, std::uint32_t e, std::uint32_t f, bool& latch) {
  // 1. The distance over x, y and z.
  const std::uint32_t dx = ps2f::sub(q.x, p.x), dy = ps2f::sub(q.y, p.y), dz = ps2f::sub(q.z, p.z);
  const std::uint32_t dist =
      battle_sqrt(sqrt_sel, ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(dz, dz)));
  // 2. The radius between near and far by the facing difference, at least 180.
  constexpr std::uint32_t k8192 = 0x46000000u, k180 = 0x43340000u;
  // b = 0 gives the radius c and b = 8192 gives d, on a straight line that also runs on beyond
  // them.
  const std::uint32_t l = ps2f::div(ps2f::from_i32(8192 - std::int32_t{static_cast<std::int16_t>(b)}), k8192);
  const std::uint32_t r = ps2f::add(ps2f::mul(c, l), ps2f::mul(d, ps2f::sub(ps2f::kOne, l)));
  const std::uint32_t t = ps2f::le(k180, r) ? r : k180;
  const std::uint32_t v = ps2f::mul(0x3FA00000u, t);     // 1.25 t
  const std::uint32_t near = ps2f::mul(0x3F4CCCCDu, t);  // 0.8 t
  // 3. The close-range ramp.
  if (!latch && ps2f::lt(dist, v)) {
    latch = true;
    const std::uint32_t over = ps2f::sub(dist, near);
    if (ps2f::le(over, 0)) return 0;
    return ps2f::div(over, ps2f::sub(v, near));
  }
  // 4. The fade past the stop distance.
  latch = false;
  if (ps2f::le(e, 0) || ps2f::le(dist, e)) return ps2f::kOne;
  const std::uint32_t past = ps2f::sub(dist, e);
  // past is above 0 here, so an f of 0 returns before the division. With e = 300 and f = 100 a
  // distance of 350 gives 0.5.
  if (ps2f::lt(f, past)) return 0;
  return ps2f::div(ps2f::sub(f, past), f);
}

// The host's root where it gives the library's bits, as every foe measures its gaps each
// frame; the library's own loop elsewhere.
std::uint32_t battle_sqrt(std::uint8_t sqrt_sel, std::uint32_t x) { return libm::root(sqrt_sel, x); }

std::uint32_t distance_2d(std::uint8_t sqrt_sel, const ps2f::Vec4& p, const ps2f::Vec4& q) {
  const std::uint32_t dx = ps2f::sub(q.x, p.x), dy = ps2f::sub(q.y, p.y);
  // The console added a zero z term; it changes no bit but is kept in the order.
  return battle_sqrt(sqrt_sel, ps2f::add(ps2f::add(ps2f::mul(dx, dx), ps2f::mul(dy, dy)), ps2f::mul(0, 0)));
}

Wrapped wrap_offset(const FieldBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& q) {
  Wrapped out;
  out.offset.x = offset_lane(ps2f::sub(q.x, p.x), bounds.x0, bounds.x1, out.wrapped);
  out.offset.y = offset_lane(ps2f::sub(q.y, p.y), bounds.y0, bounds.y1, out.wrapped);
  // This is q's own height, not a difference. wrap_into passes it on without adding p.z, so
  // wrap_near ends with q's height.
  out.offset.z = q.z;
  out.offset.w = ps2f::kOne;
  return out;
}

Wrapped wrap_into(const FieldBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& o) {
  Wrapped out;
  out.offset.x = into_lane(p.x, o.x, bounds.x0, bounds.x1, out.wrapped);
  out.offset.y = into_lane(p.y, o.y, bounds.y0, bounds.y1, out.wrapped);
  out.offset.z = o.z;
  out.offset.w = ps2f::kOne;
  return out;
}

Wrapped wrap_near(const FieldBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& q) {
  return wrap_into(bounds, p, wrap_offset(bounds, p, q).offset);
}

Wrapped wrap_back(const FieldBounds& bounds, const ps2f::Vec4& v) {
  Wrapped out;
  out.offset.x = back_lane(v.x, bounds.x0, bounds.x1, out.wrapped);
  out.offset.y = back_lane(v.y, bounds.y0, bounds.y1, out.wrapped);
  out.offset.z = v.z;
  out.offset.w = ps2f::kOne;
  return out;
}

void steer(SteerState& state, std::uint32_t heading_target, std::uint32_t heading_rate, std::uint32_t facing_target,
           std::uint32_t facing_rate, std::uint32_t speed_target, std::uint32_t speed_rate, std::uint32_t turn_brake) {
  // 1. A sharp turn ahead brakes the speed aimed at.
  if (!counts_as_zero(turn_brake)) {
    // Turns a copy, so the course itself waits for its own step below. A target a quarter turn
    // away moves the copy by 0.3 of that; with turn_brake 1 the share is 0.15 and a speed target
    // of 10 falls to 8.5.
    std::uint32_t copy = state.course;
    turn_angle(copy, heading_target, ps2f::lt(heading_rate, 0) ? ps2f::neg(kTurnRate) : kTurnRate);
    const std::uint32_t d = normalize_angle(ps2f::sub(copy, state.course));
    const std::uint32_t share = ps2f::div(ps2f::abs(d), ps2f::mul(kGeoPi, turn_brake));
    speed_target = ps2f::sub(speed_target, ps2f::mul(speed_target, share));
    if (ps2f::le(speed_target, 0)) speed_target = 0;
  }
  // 2. to 4. Speed, course and facing each close in at their rates.
  if (!counts_as_zero(speed_rate)) approach(state.speed, speed_target, speed_rate);
  if (!counts_as_zero(heading_rate)) turn_angle(state.course, heading_target, heading_rate);
  if (!counts_as_zero(facing_rate)) turn_angle(state.facing, facing_target, facing_rate);
}

std::uint32_t send_slot_request(const SlotRequestSend& send, Slot slot, std::uint32_t a, std::uint32_t b) {
  return send(SlotRequest{0, 1, slot, a, b});
}

}  // namespace tovel::battle
