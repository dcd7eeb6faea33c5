#pragma once
// What the summoned body's construction and its programs share: the battle's signed
// random words scaled, and points placed around the subject. Private to the library.
#include <bit>
#include <cmath>
#include <cstdint>

#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/elemdraw.h"
#include "tovel/effect/host.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::summoned::parts {

inline constexpr std::uint32_t kThrow = 0x42340000u;  // 45.0, the debris' speed
inline constexpr ps2f::Vec4 kNoTurn{0, 0, 0, ps2f::kOne};

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline float value(std::uint32_t b) { return std::bit_cast<float>(b); }

// u · k for a signed battle word, worked in double and rounded to single.
inline std::uint32_t scaled(EffectCx& cx, double k) {
  const auto r = std::int32_t(cx.host.battle_random());
  return bits(float(double(r) / 2147483648.0 * k));
}
// u · pi with the single-precision pi widened.
inline std::uint32_t turn(EffectCx& cx) { return scaled(cx, double(3.14159265f)); }

// A point relative to the subject brought back around it; w 1.0.
inline ps2f::Vec4 back(EffectCx& cx, const ps2f::Vec4& q) {
  const ps2f::Vec4 s = cx.host.subject_position(), b = cx.host.bounds();
  return {wrap_toward(ps2f::add(s.x, q.x), q.x, s.x, b.x, b.z), wrap_toward(ps2f::add(s.y, q.y), q.y, s.y, b.y, b.w),
          q.z, ps2f::kOne};
}

// The point relative to the subject plus the offset, brought back around the subject;
// its z is the relative point's plus the offset's, w 1.0.
inline ps2f::Vec4 around(EffectCx& cx, const ps2f::Vec4& p, const ps2f::Vec4& offset) {
  const ps2f::Vec4 s = cx.host.subject_position(), b = cx.host.bounds();
  const ps2f::Vec4 rel{wrap_range(ps2f::sub(p.x, s.x), b.x, b.z), wrap_range(ps2f::sub(p.y, s.y), b.y, b.w), p.z,
                       ps2f::kOne};
  return back(cx, {ps2f::add(rel.x, offset.x), ps2f::add(rel.y, offset.y), ps2f::add(rel.z, offset.z), ps2f::kOne});
}

// |u · k| + d, the absolute value and the sum native.
inline std::uint32_t distance(EffectCx& cx, double k, float d) {
  return bits(std::fabs(value(scaled(cx, k))) + d);
}

// (d, 0, 0) turned by a about y and then by e about z.
inline ps2f::Vec4 swung(std::uint32_t d, std::uint32_t a, std::uint32_t e) {
  const ps2f::Mat4 m = ps2f::Mat4::rotate_z(ps2f::Mat4::rotate_y(ps2f::Mat4::identity(), a), e);
  return ps2f::Mat4::apply(m, {d, 0, 0, ps2f::kOne});
}

// A particle model's turn: (0, u · pi, u · pi).
inline ps2f::Vec4 model_turn(EffectCx& cx) {
  const std::uint32_t y = turn(cx);
  return {0, y, turn(cx), ps2f::kOne};
}

// From one point to another, both seen from the subject: x and y wrapped, w 0.
inline ps2f::Vec4 offset_to(EffectCx& cx, const ps2f::Vec4& from, const ps2f::Vec4& to) {
  const Wrap wrap = Wrap::make(cx.host.subject_position(), cx.host.bounds());
  const ps2f::Vec4 a = wrap.position(from), b = wrap.position(to);
  return {ps2f::sub(b.x, a.x), ps2f::sub(b.y, a.y), ps2f::sub(b.z, a.z), 0};
}

inline ps2f::Vec4 all_lanes(std::uint32_t v) { return {v, v, v, ps2f::kOne}; }

// Flat on the ground, turned at random about z.
inline ps2f::Vec4 ground_turn(EffectCx& cx) {
  return {chara::world_angle_to_radians(std::int16_t(0xC000)), 0, turn(cx), ps2f::kOne};
}

// A fade ramp from 0 to 1.0 by the step, the draw's alpha starting at 0.
inline void fade_in(ElementDraw& d, std::uint32_t step) {
  d.alpha = d.alpha_start = 0;
  d.alpha_end = ps2f::kOne;
  d.alpha_step = step;
  d.alpha_step_change = 0;
  d.fading = 1;
}
// One frame of it, for the shapes whose own step leaves their fade alone.
inline void fade_step(ElementDraw& d) {
  if (d.fading == 0) return;
  d.alpha = ps2f::add(d.alpha, d.alpha_step);
  if (ps2f::lt(d.alpha_end, d.alpha)) d.alpha = d.alpha_end, d.fading = 0;
}

}  // namespace tovel::effect::summoned::parts

namespace tovel::effect::summoned {
struct State;
struct TaskRef;
// The element draw a reference names, or none when its slot was freed or taken again.
ElementDraw* draw_task(EffectCx& cx, const TaskRef& ref);

void build_staggered(EffectCx& cx, State& s, std::int32_t count);
void step_staggered(State& s, EffectCx& cx);
void build_chargers(EffectCx& cx, State& s, std::int32_t count);
void step_chargers(State& s, Elements& pool, EffectCx& cx);
void build_eruption(EffectCx& cx, State& s, std::size_t cast, std::int32_t count);
void step_eruption(State& s, Elements& pool, EffectCx& cx);
void build_descent(EffectCx& cx, State& s, std::int32_t count);
void step_descent(State& s, Elements& pool, EffectCx& cx);
void build_meteors(EffectCx& cx, State& s, std::int32_t count);
// The bolts' landings; true once every bolt has finished.
bool meteors_end_step(State& s, EffectCx& cx, bool hit_on_sixth);
// A fading model, the blast generator and a part-2 draw that grows from 1 to 5.
void start_blast(EffectCx& cx, const ps2f::Vec4& point);
void build_colossus(EffectCx& cx, State& s, std::int32_t count);
void step_colossus(State& s, EffectCx& cx);
void build_hoppers(EffectCx& cx, State& s);
void step_hoppers(State& s, EffectCx& cx);
// The element draw a start added, if it did, grows from size 1 to 3 over 15 frames.
void start_growing_draw(EffectCx& cx, const ps2f::Vec4& point, std::uint32_t scale, std::uint32_t part);
// The spell's hit of the body's cast, when it has one.
void spell_hit(EffectCx& cx, const State& s);
}  // namespace tovel::effect::summoned
