#pragma once
// The battle's small geometry on console floats: conversions between the 16-bit angle
// (32768 a half turn) and radians, headings between points, turning toward a heading,
// whether a point lies in an arc, how near the camera lets a character come, points on
// a field whose edges wrap, the foes' steering step and two small access helpers. Every
// operation is the console FPU's, in the console's order, so results match bit for bit.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "tovel/data/fatal.h"
#include "tovel/data/ps2f_vec.h"

namespace tovel::battle {

using Slot = std::uint64_t;

// Min x, min y, max x, max y.
struct FieldBounds {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Wrapped {
  ps2f::Vec4 offset;
  bool wrapped = false;
};

// pi * (a's low 16 bits, signed) / 32768.
std::uint32_t angle_to_radians(std::int32_t angle);
// ((pi + r) * 32768 / pi) - 32768, truncated and saturated; callers keep the low 16 bits.
std::int32_t radians_to_angle(std::uint32_t radians);
// A console float to an unsigned integer, as the console's conversion sequence does it.
std::uint32_t float_to_uint(std::uint32_t x);
// a - 2 pi when above pi, then + 2 pi when below -pi.
std::uint32_t normalize_angle(std::uint32_t a);

// normalize_angle(atan2(q.y - p.y, q.x - p.x) + pi/2).
std::uint32_t heading(const ps2f::Vec4& p, const ps2f::Vec4& q);
// The same heading through the 16-bit angle: a quarter turn added there.
std::uint32_t heading_quantized(const ps2f::Vec4& p, const ps2f::Vec4& q);

// Whether q, seen from p, lies strictly within the half arc a (16-bit, signed) either
// side of the direction toward o.
bool within_arc(const ps2f::Vec4& o, const ps2f::Vec4& p, const ps2f::Vec4& q, std::uint16_t a);

// One step from `from` toward `to` (radians) in 16-bit units: 16 times the difference,
// divided by c's low 16 bits when they are nonzero and bits 16 to 19 are clear (a
// quotient of 0 moves 1), at most 0x6000.
std::uint32_t turn_toward(std::uint32_t from, std::uint32_t to, std::uint32_t c);
// Only turn_toward's signed step, in radians.
std::uint32_t turn_step(std::uint32_t from, std::uint32_t to, std::uint32_t c);
// Turns `angle` toward `target` by `rate` (clamped to -1..1; negative: toward the
// opposite of target) the short way round; answers the new angle, or the difference
// when there is nothing to turn (angle then stays).
std::uint32_t turn_angle(std::uint32_t& angle, std::uint32_t target, std::uint32_t rate);
// value += (target - value) * factor, unless the difference counts as 0.
void approach(std::uint32_t& value, std::uint32_t target, std::uint32_t factor);

// How far a character may close in on the camera: 0 to 1. `latch` is held by the caller
// between frames.
std::uint32_t approach_factor(std::uint8_t sqrt_sel, const ps2f::Vec4& p, const ps2f::Vec4& q, std::uint16_t b,
                              std::uint32_t c, std::uint32_t d, std::uint32_t e, std::uint32_t f, bool& latch);
std::uint32_t battle_sqrt(std::uint8_t sqrt_sel, std::uint32_t x);
// The planar distance from p to q, the square root the selector chooses.
std::uint32_t distance_2d(std::uint8_t sqrt_sel, const ps2f::Vec4& p, const ps2f::Vec4& q);

// q - p taken the short way across the field; z is q's, w 1.0.
Wrapped wrap_offset(const FieldBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& q);
// p + o, an offset of more than half the field taken the other way round; z o's, w 1.0.
Wrapped wrap_into(const FieldBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& o);
// q brought next to p: wrap_into(p, wrap_offset(p, q)).
Wrapped wrap_near(const FieldBounds& bounds, const ps2f::Vec4& p, const ps2f::Vec4& q);
// v moved back by one width or height when outside the bounds.
Wrapped wrap_back(const FieldBounds& bounds, const ps2f::Vec4& v);

// What a foe steers: its course, its facing and its speed.
struct SteerState {
  std::uint32_t course = 0;
  std::uint32_t facing = 0;
  std::uint32_t speed = 0;
};
void steer(SteerState& state, std::uint32_t heading_target, std::uint32_t heading_rate, std::uint32_t facing_target,
           std::uint32_t facing_rate, std::uint32_t speed_target, std::uint32_t speed_rate, std::uint32_t turn_brake);

// Two different slots of a table, both open for writing; the same index twice, or one
// past the table, is a broken invariant.
template <class T>
std::pair<T&, T&> borrow_two_slots(std::vector<T>& table, std::size_t a, std::size_t b) {
  if (a == b) tovel::fatal(fmt::format("two slots borrowed at once must differ, both are {}", a));
  if (a >= table.size() || b >= table.size()) {
    tovel::fatal(fmt::format("slots {} and {} borrowed from a table of {}", a, b, table.size()));
  }
  return {table[a], table[b]};
}

// The request record the motion interface's first operation takes.
struct SlotRequest {
  std::uint32_t kind = 0;
  std::uint32_t variant = 1;
  Slot slot = 0;
  std::uint32_t a = 0, b = 0;
  bool operator==(const SlotRequest&) const = default;
};
using SlotRequestSend = std::function<std::uint32_t(const SlotRequest&)>;
std::uint32_t send_slot_request(const SlotRequestSend& send, Slot slot, std::uint32_t a, std::uint32_t b);

}  // namespace tovel::battle
