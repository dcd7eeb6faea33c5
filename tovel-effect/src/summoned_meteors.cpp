// The thunder body's meteors: at level 4 a rain of bolts for 60 frames, two every eighth
// frame, each bursting where it lands, then six bolts from the sky round its centre; at
// level 3 only the six. A landing sounds once and shakes the screen.
#include <cmath>

#include "kind_common.h"
#include "summoned_parts.h"
#include "tovel/effect/convergence_body.h"
#include "tovel/effect/files.h"
#include "tovel/effect/summoned.h"
#include "tovel/effect/tasks.h"

namespace tovel::effect::summoned {
namespace {

using parts::bits;
using parts::kNoTurn;

constexpr std::uint32_t kMeteorSky = 0x44FA0000u;  // 2000.0
constexpr std::uint32_t kThunderBit = 0x40;

// (|trunc(u · k)|, 0, 0) turned by u · pi about z, with its z raised.
ps2f::Vec4 meteor_scatter(EffectCx& cx, double k, std::uint32_t z) {
  // The distance is a whole number from 0 to k, because the sign is dropped after truncation: with
  // k 500, a word of -2^30 gives -250 and so 250. The distance word is drawn before the turn word,
  // and swapping the two changes the scatter.
  const std::uint32_t d = bits(std::fabs(std::trunc(parts::value(parts::scaled(cx, k)))));
  const std::uint32_t a = parts::turn(cx);
  const ps2f::Vec4 v = ps2f::Mat4::apply(ps2f::Mat4::rotate_z(ps2f::Mat4::identity(), a), {d, 0, 0, ps2f::kOne});
  return {v.x, v.y, z, ps2f::kOne};
}

// A bolt's state: 0 while it is still reaching down.
std::int32_t bolt_state(const ElementDraw& d) {
  // A draw whose shape is not a bolt reads as 1, so a caller waiting for the landing does not wait
  // on it for good.
  const auto* bolt = std::get_if<shape::Bolt>(&d.shape);
  return bolt ? bolt->phase : 1;
}

void meteor_rain(State& s, EffectCx& cx) {
  for (int k = 0; k < 2; ++k) {
    Meteor* free = nullptr;
    for (Meteor& m : s.meteors)
      if (!m.ref.stored) {
        free = &m;
        break;
      }
    // A lost meteor also skips meteor_scatter, so its two battle words are not drawn.
    if (free == nullptr) continue;  // every entry taken: that meteor is lost
    auto d = std::make_unique<ElementDraw>(particle_model_x012(cx));
    d->bolt_end = parts::around(cx, s.pos, meteor_scatter(cx, 500.0, 0));
    // The start is straight above the end, so a rain bolt falls vertically.
    d->position = d->bolt_start = {d->bolt_end.x, d->bolt_end.y, ps2f::add(d->bolt_end.z, kMeteorSky), ps2f::kOne};
    const StartResult r = cx.tasks.insert(task_kind::kElementDraw, std::move(d));
    // The entry is taken only if the task started. The serial goes in with the slot so that
    // draw_task can tell this draw from a later one in the same slot.
    if (r.started) *free = {{true, r.slot, serial_of(cx.tasks.slots[r.slot])}, false};
  }
  push_element_request(cx, s.pos, kThunderBit);
  kinds::sound_at(cx, s.pos, 41);
}

// Only the first six entries ever burst where they land.
void meteor_poll(State& s, EffectCx& cx) {
  for (std::size_t k = 0; k < 6; ++k) {
    Meteor& m = s.meteors[k];
    if (!m.ref.stored) continue;
    ElementDraw* d = draw_task(cx, m.ref);
    // Clearing the entry lets meteor_rain use it again.
    if (d == nullptr || d->done()) {
      m = {};
      continue;
    }
    if (bolt_state(*d) == 0 || m.landed) continue;
    const ps2f::Vec4 at = d->bolt_end;
    ElementDraw::start(cx, at, kNoTurn, 0x40000000u, 2);
    cx.tasks.add(cx, at, s.facing, 195);
    m.landed = true;
  }
}

}  // namespace

void build_meteors(EffectCx& cx, State& s, std::int32_t count) {
  for (int i = 0; i < 6; ++i) {
    Piece p{particle_model_x012(cx), 0};
    // Start and end are scattered separately, the start round the centre and the end round the
    // body's position, so these bolts come down at a slant.
    p.draw.position = p.draw.bolt_start = parts::around(cx, s.centre, meteor_scatter(cx, 100.0, kMeteorSky));
    p.draw.bolt_end = parts::around(cx, s.pos, meteor_scatter(cx, 100.0, 0));
    if (i == 0) p.draw.scale = {0x40A00000u, 0x40A00000u, 0x40A00000u, ps2f::kOne};
    s.pieces.push_back(std::move(p));
  }
  for (std::int32_t i = 0; i < count; ++i) cx.tasks.add(cx, s.centre, parts::model_turn(cx), 163);
}

void start_blast(EffectCx& cx, const ps2f::Vec4& point) {
  cx.tasks.add(cx, point, kNoTurn, 200);
  convergence::start_blast(cx, point, 11);
  convergence::grow_element_draw(cx.tasks.slots, ElementDraw::start(cx, point, kNoTurn, ps2f::kOne, 2));
}

void start_growing_draw(EffectCx& cx, const ps2f::Vec4& point, std::uint32_t scale, std::uint32_t part) {
  const StartResult r = ElementDraw::start(cx, point, kNoTurn, scale, part);
  if (!r.started) return;
  auto* d = std::get_if<std::unique_ptr<ElementDraw>>(&cx.tasks.slots[r.slot].task);
  if (d == nullptr || !*d) return;
  // (3 - 1) / 15, about 0.133 a frame. The scale handed to start is replaced by 1.0 just below.
  const std::uint32_t v = ps2f::div(ps2f::sub(0x40400000u, ps2f::kOne), 0x41700000u);
  (*d)->scale_start = (*d)->scale = parts::all_lanes(ps2f::kOne);
  (*d)->scale_end = parts::all_lanes(0x40400000u);
  (*d)->scale_velocity = {v, v, v, 0};
  (*d)->scale_acceleration = {};
  (*d)->scaling = 1;
}

bool meteors_end_step(State& s, EffectCx& cx, bool hit_on_sixth) {
  // Tested before each piece is stepped, so the call in which the last bolt finishes still returns
  // false and the next returns true. With no pieces it is true at once.
  bool all = true;
  for (std::size_t i = 0; i < s.pieces.size(); ++i) {
    Piece& p = s.pieces[i];
    if (p.draw.done()) continue;
    all = false;
    p.draw.step(cx);
    if (bolt_state(p.draw) == 0 || p.stage != 0) continue;
    p.stage = 1;
    if (i == 5) {
      start_blast(cx, p.draw.bolt_end);
      if (hit_on_sixth) spell_hit(cx, s);
    }
    const bool seen = on_screen(cx, s.pos);
    // The flag is set only when the sound is sent, so a landing that fails this test leaves it to
    // a later bolt.
    if (s.sounded == 0 && (cx.files.volume != 0 || seen)) {
      s.sounded = 1;
      for (const std::uint32_t code : {56u, 35u, 68u, 41u})
        push_request(cx, HostRequest{{tag::kSoundAtWith, s.pos.x, s.pos.y, s.pos.z, s.pos.w, code, 72}});
    }
    if (seen) push_request_4(cx, 2, 2, 30, 2);
    if (!hit_on_sixth && i == 0) spell_hit(cx, s);
  }
  return all;
}

void step_meteors(State& s, EffectCx& cx) {
  if (s.phase == 4 && s.hold == 0) {
    const std::int32_t f = s.frame++;
    // Frames 0, 8 and so on to 56 rain, eight calls asking for sixteen meteors. From frame 60 the
    // six bolts step while meteor_poll goes on bursting late meteors.
    if (f < 60 && f % 8 == 0) meteor_rain(s, cx);
    meteor_poll(s, cx);
    if (f < 60) return;
  }
  if (meteors_end_step(s, cx, s.phase == 4)) s.finished = 1;
}

}  // namespace tovel::effect::summoned
