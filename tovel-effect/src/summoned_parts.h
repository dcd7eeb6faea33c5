#pragma once
// What the summoned body's construction and its programs share: the battle's signed
// random words scaled, and points placed around the subject. Private to the library.
#include <bit>
#include <cstdint>

#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/host.h"

namespace tovel::effect::summoned::parts {

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline float value(std::uint32_t b) { return std::bit_cast<float>(b); }

// u · k for a signed battle word, worked in double and rounded to single.
inline std::uint32_t scaled(EffectCx& cx, double k) {
  const auto r = std::int32_t(cx.host.battle_random());
  return bits(float(double(r) / 2147483648.0 * k));
}
// u · pi with the single-precision pi widened.
inline std::uint32_t turn(EffectCx& cx) { return scaled(cx, double(3.14159265f)); }

// The point relative to the subject plus the offset, brought back around the subject;
// its z is the relative point's plus the offset's, w 1.0.
inline ps2f::Vec4 around(EffectCx& cx, const ps2f::Vec4& p, const ps2f::Vec4& offset) {
  const ps2f::Vec4 s = cx.host.subject_position(), b = cx.host.bounds();
  const ps2f::Vec4 rel{wrap_range(ps2f::sub(p.x, s.x), b.x, b.z), wrap_range(ps2f::sub(p.y, s.y), b.y, b.w), p.z,
                       ps2f::kOne};
  const ps2f::Vec4 q{ps2f::add(rel.x, offset.x), ps2f::add(rel.y, offset.y), ps2f::add(rel.z, offset.z), ps2f::kOne};
  return {wrap_toward(ps2f::add(s.x, q.x), q.x, s.x, b.x, b.z), wrap_toward(ps2f::add(s.y, q.y), q.y, s.y, b.y, b.w),
          q.z, ps2f::kOne};
}

}  // namespace tovel::effect::summoned::parts

namespace tovel::effect::summoned {
struct State;
void build_staggered(EffectCx& cx, State& s, std::int32_t count);
void step_staggered(State& s, EffectCx& cx);
}  // namespace tovel::effect::summoned
