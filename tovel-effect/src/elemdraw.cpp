// The element draws' step, the flying piece's start and the pushes other effects share;
// the bolts' own step is in bolt_steps.cpp.
#include "tovel/effect/elemdraw.h"

#include <algorithm>
#include <array>
#include <bit>

#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/draw_steps.h"
#include "tovel/effect/files.h"
#include "tovel/effect/particle/generator.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect {
namespace {

// Moves each element draw on by one frame and queues what it shows in cx.draws. DrawSteps::step
// runs the countdown, then visits the shape and calls the step written for it. That step builds a
// matrix or fills in a sprite from the draw's position, rotation, scale and alpha, and passes it
// to one of the push functions. Fades, scaling and turns are applied after the push, so they show
// from the next frame. A draw ends by setting finished in its header, which leaves the removal to
// the task list.
constexpr std::uint32_t kTwoPi = 0x40C90FDBu, kWrapFrom = 0x40490FDCu;
// Sixty of these steps make a full turn; the twelve-degree step below needs thirty.
constexpr std::uint32_t kSixDegrees = std::bit_cast<std::uint32_t>(0.10472f);
constexpr std::uint32_t kTwelveDegrees = std::bit_cast<std::uint32_t>(0.20944f);
// This is -0.125, which takes alpha from 1 to 0 in eight steps; kEight divides the scale to match,
// so the two have to change together.
constexpr std::uint32_t kMinusEighth = 0xBE000000u;
constexpr std::uint32_t kEight = 0x41000000u;
constexpr std::uint16_t kLayer = 20;
constexpr std::uint32_t kSignBit = 0x80000000u;

// A zero exponent is how this code tests for zero, so tiny denormal values and minus zero count as
// zero too.
constexpr std::uint32_t exponent(std::uint32_t v) { return (v >> 23) & 0xFFu; }

// Leaves out s.w, so a scale whose w is 0 still gives a usable last row.
ps2f::Mat4 diag(const ps2f::Vec4& s) {
  ps2f::Mat4 m;
  m[0] = {s.x, 0, 0, 0};
  m[1] = {0, s.y, 0, 0};
  m[2] = {0, 0, s.z, 0};
  m[3] = {0, 0, 0, ps2f::kOne};
  return m;
}

// sin_cos of the angles the draws turn by frame after frame. Most stay fixed or step
// round a short cycle, so the results are kept, keyed by the angle's bits; the scalar
// sine and cosine cost many times the lookup.
ps2f::SinCos turn_of(std::uint32_t angle) {
  struct Kept {
    std::uint32_t angle = 0;
    // Needed because a fresh entry already holds angle 0: without it, the first lookup of angle 0
    // would match and return an empty result.
    bool valid = false;
    ps2f::SinCos sc;
  };
  // One table per thread, so lookups need no lock.
  static thread_local std::array<Kept, 256> kept;
  // The product wraps at 32 bits and its top 8 bits give a slot from 0 to 255. Angles that share a
  // slot just replace each other, which costs time but not correctness.
  Kept& k = kept[(angle * 0x9E3779B1u) >> 24];
  if (!k.valid || k.angle != angle) k = {angle, true, ps2f::sin_cos(angle)};
  return k.sc;
}

ps2f::Mat4 rotate_x(const ps2f::Mat4& m, std::uint32_t angle) { return ps2f::Mat4::rotate_x_by(m, turn_of(angle)); }
ps2f::Mat4 rotate_y(const ps2f::Mat4& m, std::uint32_t angle) { return ps2f::Mat4::rotate_y_by(m, turn_of(angle)); }
ps2f::Mat4 rotate_z(const ps2f::Mat4& m, std::uint32_t angle) { return ps2f::Mat4::rotate_z_by(m, turn_of(angle)); }

// Mat4::from_srt_zyx: diag(scale) turned about z, then y, then x, then placed.
ps2f::Mat4 srt(const ElementDraw& d) {
  const ps2f::Mat4 by_z = rotate_z(diag(d.scale), d.rotation.z);
  const ps2f::Mat4 by_y = rotate_y(by_z, d.rotation.y);
  return ps2f::Mat4::translate(rotate_x(by_y, d.rotation.x), d.position);
}

// The console's restart of a clip that ended: back to its first frame at normal speed.
void restart(PosedObject& pose) {
  pose.pose.time = 0;
  pose.pose.shown = 0;
  pose.pose.speed = 256;
}

// Alpha by its step, the step by its change; false once alpha has reached its end.
bool step_fade(ElementDraw& d) {
  d.alpha = ps2f::add(d.alpha, d.alpha_step);
  // The direction comes from the two ends and not from the step's sign; equal ends count as
  // rising.
  const bool rising = !ps2f::lt(d.alpha_end, d.alpha_start);
  // Alpha has to go past the end, not just meet it: from 1 to 0 by -0.125, the eighth step gives 0
  // and still returns true, and the ninth is clamped and returns false.
  if ((rising && ps2f::lt(d.alpha_end, d.alpha)) || (!rising && ps2f::lt(d.alpha, d.alpha_end))) {
    d.alpha = d.alpha_end;
    d.fading = 0;
    return false;
  }
  d.alpha_step = ps2f::add(d.alpha_step, d.alpha_step_change);
  return true;
}

// Each lane that reached or passed its end from the start's side stops there.
void scale_motion(ElementDraw& d) {
  ps2f::Vec4 next = ps2f::Vec4::add(d.scale, d.scale_velocity);
  int reached = 0;
  for (int lane = 0; lane < 3; ++lane) {
    const std::uint32_t start = d.scale_start[lane], end = d.scale_end[lane];
    const bool up = !ps2f::lt(end, start);
    if ((up && !ps2f::lt(next[lane], end)) || (!up && !ps2f::lt(end, next[lane]))) {
      // A lane at its end keeps its velocity and is put back on each step until all three lanes
      // are there in the same step.
      next[lane] = end;
      ++reached;
    }
  }
  if (reached == 3) d.scaling = 0;
  d.scale = next;
  // Changed after use, so the acceleration first counts in the next step.
  d.scale_velocity = ps2f::Vec4::add(d.scale_velocity, d.scale_acceleration);
}

void step_model(ElementDraw& d, shape::Model& s, EffectCx& cx) {
  // The spin comes before the quarter turn and the draw's own rotation, so the model turns about
  // its own axis however it is tilted. Here the rotation goes x, y, z, the reverse of srt.
  const ps2f::Mat4 spun = rotate_y(diag(d.scale), s.spin);
  const ps2f::Mat4 upright = ps2f::Mat4::rotate_z_quarter(spun, false);
  const ps2f::Mat4 by_x = rotate_x(upright, d.rotation.x);
  const ps2f::Mat4 by_y = rotate_y(by_x, d.rotation.y);
  const ps2f::Mat4 by_z = rotate_z(by_y, d.rotation.z);
  const ps2f::Mat4 m = ps2f::Mat4::translate(ps2f::Mat4::rotate_z_quarter(by_z, true), d.position);
  if (s.pose) {
    const bool ended = model_anim_done(*s.pose, cx);
    push_model_draw(*s.pose, cx, m, d.alpha);
    // Restarted after the push, so the pose at the clip's end is queued before time goes back to
    // 0.
    if (ended) restart(*s.pose);
  }
  push_clump_draw(cx, s.clump, m, d.alpha, 0);
  s.spin = wrap_angle(ps2f::add(s.spin, kSixDegrees));
}

void step_particle_clump(ElementDraw& d, const shape::ParticleClump& s, EffectCx& cx) {
  const ps2f::Mat4 by_x = rotate_x(diag(d.scale), d.rotation.x);
  const ps2f::Mat4 by_y = rotate_y(by_x, d.rotation.y);
  const ps2f::Mat4 by_z = rotate_z(by_y, d.rotation.z);
  // Unlike step_model there is no quarter turn before the rotation, only the one after it, and the
  // draw is fogged.
  push_clump_draw(cx, s.clump, ps2f::Mat4::translate(ps2f::Mat4::rotate_z_quarter(by_z, true), d.position), d.alpha,
                  1);
}

void step_piece(ElementDraw& d, shape::Piece& s, EffectCx& cx) {
  bool ended = false;
  if (s.pose) {
    ended = model_anim_done(*s.pose, cx);
    push_model_draw(*s.pose, cx, srt(d), d.alpha);
  }
  // The result is dropped because a finished fade does not end a piece; its clip does, or the
  // countdown.
  if (d.fading) step_fade(d);
  if (d.scaling) scale_motion(d);
  const Wrap wrap = Wrap::make(cx.host.subject_position(), cx.host.bounds());
  // The position is wrapped around the subject before the velocity is added, then turned back into
  // a world position.
  const ps2f::Vec4 moved = ps2f::Vec4::add(wrap.position(d.position), d.velocity);
  d.position = wrap.world(moved, moved.z);
  // Set last, so the final pose has been queued. Without a pose, ended stays false and only the
  // countdown can finish the piece.
  if (ended) d.header.finished = 1;
}

void step_posed(ElementDraw& d, shape::Posed& s, EffectCx& cx) {
  if (!s.pose) return;
  const bool ended = model_anim_done(*s.pose, cx);
  push_model_draw(*s.pose, cx, srt(d), d.alpha);
  // Tag 8 plays its clip without a restart, and nothing here marks it finished; the other tags
  // loop.
  if (ended && s.tag != 8) restart(*s.pose);
}

// Toward the target by the step; at or past it the ramp is done and counted.
void ramp(std::uint32_t& value, std::uint32_t& step, std::uint32_t target, std::uint32_t& count) {
  // A zero step means no ramp is running. Since reaching the target zeroes the step, each ramp is
  // counted once: 0.5 by 0.25 toward 1 arrives on the second call and adds one.
  if (exponent(step) == 0) return;
  value = ps2f::add(value, step);
  const bool up = (step & kSignBit) == 0;
  if ((up && !ps2f::lt(value, target)) || (!up && !ps2f::lt(target, value))) {
    value = target;
    step = 0;
    ++count;
  }
}

void step_ramp(ElementDraw& d, shape::Ramp& s, EffectCx& cx) {
  push_clump_draw(cx, s.clump, srt(d), d.alpha, 0, s.swap);
  // Without this test y and z would be overwritten with x even when no scale ramp runs, which
  // would spoil an uneven scale.
  if (exponent(s.scale_step) != 0) {
    ramp(d.scale.x, s.scale_step, s.scale_target, d.scale_ramps);
    d.scale.y = d.scale.z = d.scale.x;
  }
  ramp(d.alpha, s.alpha_step, s.alpha_target, d.alpha_ramps);
}

// Runs in two phases: first whatever fade and scaling the draw was started with, then a shrink to
// nothing set up here, after which the draw is finished.
void step_shrink(ElementDraw& d, shape::Shrink& s, EffectCx& cx) {
  if (s.sprite) {
    s.sprite->alpha = d.alpha;
    s.sprite->scale_x = d.scale.x;
    s.sprite->scale_y = d.scale.y;
    push_sprite_draw(cx, *s.sprite, d.position, std::uint16_t(s.cell));
    // The cell moves on after the push and goes back to 0 past the last one, so the sheet loops
    // through both phases.
    if (++s.cell >= s.sprite->cell_count) s.cell = 0;
  }
  // The fade and the scaling each advance on every step, and the phase changes only when both have
  // ended.
  const bool fade_continues = d.fading != 0 && step_fade(d);
  if (d.scaling) scale_motion(d);
  if (fade_continues || d.scaling != 0) return;
  if (d.phase == 0) {
    const std::uint32_t sz = d.scale.x;
    d.alpha_start = d.alpha = ps2f::kOne;
    d.alpha_end = 0;
    d.alpha_step = kMinusEighth;
    // step_fade and scale_motion clear their flags at the end, so both must be set again for the
    // second phase.
    d.fading = 1;
    d.scale_start = d.scale = {sz, sz, sz, ps2f::kOne};
    d.scale_end = {0, 0, 0, ps2f::kOne};
    // A size of 2 gives -0.25 a step and reaches 0 on the eighth. The fade ends on the ninth, and
    // that step marks the draw finished.
    const std::uint32_t v = ps2f::div(ps2f::sub(0, sz), kEight);
    d.scale_velocity = {v, v, v, 0};
    d.scale_acceleration = {};
    d.scaling = 1;
    d.phase = 1;
  } else if (d.phase == 1) {
    d.header.finished = 1;
  }
}

void step_spin_sprite(ElementDraw& d, shape::SpinSprite& s, EffectCx& cx) {
  if (!s.sprite) return;
  s.sprite->scale_x = s.sprite->scale_y = d.scale.x;
  s.sprite->alpha = d.alpha;
  // The sprite's single angle is kept in the draw's y rotation.
  s.sprite->rotation = d.rotation.y;
  push_sprite_draw(cx, *s.sprite, d.position, 0);
  d.rotation.y = wrap_angle(ps2f::add(d.rotation.y, kTwelveDegrees));
}

void step_generator_sprite(ElementDraw& d, shape::GeneratorSprite& s, EffectCx& cx) {
  if (s.sprite) {
    s.sprite->scale_x = s.sprite->scale_y = d.scale.x;
    push_sprite_draw(cx, *s.sprite, d.position, 0);
  }
  const std::uint32_t was = d.phase++;
  // The phase is 0 on the first step only, so the generator is released once and a later pause is
  // left alone. With a flag of 0 it is not touched.
  if (was != 0 || s.flag == 0) return;
  for (particle::Generator& g : cx.particles.live)
    if (g.id == s.generator) {
      g.paused = 0;
      break;
    }
}

}  // namespace

// Reads r as a signed fraction of pi, giving -pi to pi: 0x40000000 is half of pi, 1.5707964, and
// 0x80000000 is -pi. The work is done in double and rounded to float once at the end.
std::uint32_t battle_angle(std::uint32_t r) {
  const double angle = double(std::int32_t(r)) * 0x1p-31 * double(3.1415927f);
  return std::bit_cast<std::uint32_t>(float(angle));
}

// Takes one turn off an angle above pi: 3.2 becomes -3.0831855. Pi itself, 0x40490FDB, stays, and
// the next pattern up wraps. Negative angles pass unchanged, so callers should add small positive
// steps to an angle already in range.
std::uint32_t wrap_angle(std::uint32_t angle) {
  if ((angle & kSignBit) == 0 && exponent(angle) != 0 && (angle & ~3u) >= kWrapFrom)
    return ps2f::sub(angle, kTwoPi);
  return angle;
}

// Clump and Posed carry their own number and the rest are fixed by type. The visit needs an
// overload for each shape, so a new shape will not compile until it has a tag here.
std::uint8_t ElementDraw::tag() const {
  struct Tag {
    std::uint8_t operator()(const shape::Model& s) const { return s.clump.found ? 1 : 0; }
    std::uint8_t operator()(const shape::Clump& s) const { return s.tag; }
    std::uint8_t operator()(const shape::Spin&) const { return 3; }
    std::uint8_t operator()(const shape::ParticleClump&) const { return 4; }
    std::uint8_t operator()(const shape::Bolt&) const { return 5; }
    std::uint8_t operator()(const shape::Piece&) const { return 6; }
    std::uint8_t operator()(const shape::Posed& s) const { return s.tag; }
    std::uint8_t operator()(const shape::Ramp&) const { return 11; }
    std::uint8_t operator()(const shape::Shrink&) const { return 12; }
    std::uint8_t operator()(const shape::SpinSprite&) const { return 14; }
    std::uint8_t operator()(const shape::GeneratorSprite&) const { return 15; }
    std::uint8_t operator()(const shape::Empty&) const { return 16; }
  };
  return std::visit(Tag{}, shape);
}

void DrawSteps::step(ElementDraw& d) {
  // A negative countdown means no limit. From 2, the third step marks the draw finished, yet still
  // runs its shape below, so n gives n + 1 steps.
  if (d.countdown >= 0) {
    if (d.countdown == 0) d.header.finished = 1;
    --d.countdown;
  }
  struct Step {
    ElementDraw& d;
    EffectCx& cx;
    DrawSteps& steps;
    void operator()(shape::Model& s) const { step_model(d, s, cx); }
    void operator()(shape::Clump& s) const { push_clump_draw(cx, s.clump, srt(d), d.alpha, 1); }
    void operator()(shape::Spin& s) const {
      push_clump_draw(cx, s.clump, srt(d), d.alpha, 1);
      d.rotation.y = wrap_angle(ps2f::add(d.rotation.y, kTwelveDegrees));
      d.rotation.z = wrap_angle(ps2f::add(d.rotation.z, kTwelveDegrees));
    }
    void operator()(shape::ParticleClump& s) const { step_particle_clump(d, s, cx); }
    // The bolt's step is a member of DrawSteps, which is why this visitor carries a reference to
    // it.
    void operator()(shape::Bolt& s) const { steps.bolt(d, s); }
    void operator()(shape::Piece& s) const { step_piece(d, s, cx); }
    void operator()(shape::Posed& s) const { step_posed(d, s, cx); }
    void operator()(shape::Ramp& s) const { step_ramp(d, s, cx); }
    void operator()(shape::Shrink& s) const { step_shrink(d, s, cx); }
    void operator()(shape::SpinSprite& s) const { step_spin_sprite(d, s, cx); }
    void operator()(shape::GeneratorSprite& s) const { step_generator_sprite(d, s, cx); }
    void operator()(shape::Empty&) const {}
  };
  std::visit(Step{d, cx_, *this}, d.shape);
}

void ElementDraw::step(EffectCx& cx) {
  DrawSteps one(cx);
  one.step(*this);
}

StartResult ElementDraw::start(EffectCx& cx, const ps2f::Vec4& position, const ps2f::Vec4& velocity,
                               std::uint32_t size, std::uint32_t part) {
  if (part > 5) {
    const auto r = std::int32_t(cx.host.battle_random());
    // The remainder of a negative number is negative, so its sign is dropped to keep the part
    // within 0 to 5: -7 gives -1, then 1. Taking the remainder first also avoids negating the
    // lowest 32-bit value, which would overflow.
    part = std::uint32_t(r % 6 < 0 ? -(r % 6) : r % 6);
  }
  // Clears the two low bits of the table's byte, so 0x2B becomes 0x28.
  const std::uint32_t mask = std::uint32_t(cx.tasks.tables.draw_kinds[part]) & 0xFCu;
  auto d = std::make_unique<ElementDraw>(element_model_x305(cx, mask));
  d->position = position;
  d->velocity = velocity;
  d->scale.x = d->scale.y = d->scale.z = size;
  return cx.tasks.insert(task_kind::kElementDraw, std::move(d));
}

void push_model_draw(const PosedObject& pose, EffectCx& cx, const ps2f::Mat4& matrix, std::uint32_t alpha) {
  PosedDraw item{pose.pose, pose.file, std::uint32_t(pose.object), matrix, alpha, pose.swaps, kLayer, pose.fogged};
  cx.draws.emplace_back(std::move(item));
}

// This moves the clip on as well as reporting its end, so call it once per frame for each pose.
bool model_anim_done(PosedObject& pose, EffectCx& cx) { return pose.pose.advance(cx.files.file(pose.file)); }

void push_clump_draw(EffectCx& cx, const ObjectRef& clump, const ps2f::Mat4& matrix, std::uint32_t alpha,
                     std::uint8_t fogged, std::optional<ClutSwap> swap) {
  // Callers can pass a clump that was not found; nothing is queued for it.
  if (!clump.found) return;
  cx.draws.emplace_back(ClumpDraw{matrix, clump.file, std::uint32_t(clump.object), alpha, swap, kLayer, fogged});
}

// The sprite comes in by value, so the position is written to the copy and the caller's sprite
// keeps its own.
void push_sprite_draw(EffectCx& cx, EffectSprite sprite, const ps2f::Vec4& position, std::uint16_t cell) {
  sprite.position.x = position.x;
  sprite.position.y = position.y;
  sprite.position.z = position.z;
  cx.draws.emplace_back(SpriteDraw{sprite, cell, kLayer});
}

}  // namespace tovel::effect
