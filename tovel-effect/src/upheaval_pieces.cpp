// The upheaval's rocks, trees and hands: placement, rise, bounce, burst and fade.
#include <bit>
#include <cmath>

#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"
#include "tovel/effect/context.h"
#include "tovel/effect/debris.h"
#include "tovel/effect/files.h"
#include "tovel/effect/tasks.h"
#include "tovel/effect/upheaval.h"
#include "tovel/effect/upheaval_object.h"
#include "tovel/effect/upheaval_piece.h"
#include "tovel/world/chara/angle.h"

namespace tovel::effect::upheaval {
namespace {

// These are IEEE single bit patterns held in integers, so sums and products on them go through
// ps2f, not the plain integer operators.
constexpr std::uint32_t kRise = 0x42C80000u, kRockDepth = 0xC4924000u;   // 100.0, -1170.0
constexpr std::uint32_t kHandRise = 0x42340000u, kHandDepth = 0xC3FA0000u;  // 45.0, -500.0
constexpr std::uint32_t kPull = 0x3F8CCCCDu, kBounce = 0xBF000000u, kSink = 0xC1200000u;  // 1.1, -0.5, -10.0
// As ramp speeds these are -0.1, 0.125 and about 0.1667; the first is negative because its ramp
// runs from one down to zero.
constexpr std::uint32_t kFadeOut = 0xBDCCCCCDu, kRockFadeIn = 0x3E000000u, kHandFadeIn = 0x3E2AAAABu;
constexpr std::uint32_t kThrow = 0x42200000u, kDebrisSpeed = 0x42340000u;  // 40.0, 45.0

// The mask and the cast wrap an angle that has left 16 bits: -20000 - 16384 is -36384, which
// becomes 29152.
std::uint32_t radians(std::int32_t angle) { return chara::world_angle_to_radians(std::int16_t(angle & 0xFFFF)); }

// n counts from 1. Zero or anything above 16 reads no row and gives angle 0.0.
std::uint32_t ring_angle(const std::array<std::int16_t, 16>& table, std::uint32_t n) {
  return n >= 1 && n <= 16 ? radians(table[n - 1]) : 0;
}

void ramp(Piece& p, std::uint32_t from, std::uint32_t to, std::uint32_t speed) {
  p.fade.ramp = {from, to, speed, 0, 1, from};
}

// The height and rise speed at step t: a rise slowed by 1.1 a frame, three frames of a
// bounce, a hold, then a sink of 10 a frame from `sink_from`.
void move(Piece& p, std::uint32_t t, std::uint32_t rise, std::uint32_t depth, std::uint32_t sink_from) {
  std::uint32_t& h = p.offset.z;
  // With the rock's numbers, step 0 sets -1170, step 13 reaches about 29.9 at speed 85.7, and the
  // bounce goes to about -13, 8.5 and -2.2, where the piece rests.
  if (t == 0) {
    p.v = rise;
    h = depth;
  } else if (t <= 13) {
    // The speed drops before it is added, so a rock's first rise is 98.9, not 100.
    p.v = ps2f::sub(p.v, kPull);
    h = ps2f::add(h, p.v);
  } else if (t <= 16) {
    p.v = ps2f::mul(kBounce, p.v);
    h = ps2f::add(h, p.v);
  } else if (t < sink_from) {
    // The height is untouched here, but the sink below relies on this speed, so sink_from must
    // leave at least one hold step, that is, be above 17.
    p.v = kSink;
  } else {
    h = ps2f::add(h, p.v);
  }
}

void burst(Piece& p, Elements& pool, EffectCx& cx) {
  const ps2f::Vec4 at = p.position;
  const ps2f::Vec4 down{radians(0xC000), 0, 0, ps2f::kOne};
  if (p.kind == PieceKind::kRock) {
    // The pieces and the debris share this one random turn, so both calls below must get the same
    // r0.
    const ps2f::Vec4 r0{radians(0xC000), 0, battle_angle(cx.host.battle_random()), ps2f::kOne};
    scatter_pieces(pool, cx, at, r0, kThrow, 2, 0);
    debris::start_3(pool, cx, at, r0, kDebrisSpeed, 4, 4, true);
    scatter_chunks(pool, cx, at, down, kThrow, 6, 0);
    // base lacks the rise offset, so this task gets the placement height, while the pieces above
    // start from the moved position.
    cx.tasks.add(cx, p.base, p.rotation, 202);
  } else {
    scatter_pieces(pool, cx, at, {}, kThrow, 2, 2);
    debris::start_3(pool, cx, at, {}, kDebrisSpeed, 32, 4, true);
    scatter_chunks(pool, cx, at, down, kThrow, 6, 2);
  }
}

void draw(Piece& p, EffectCx& cx) {
  const ps2f::Mat4 m = ps2f::Mat4::from_srt_zyx(p.position, p.rotation, p.scale);
  if (p.kind != PieceKind::kHand) {
    push_clump_draw(cx, p.model, m, p.fade.ramp.value, 1);
  } else if (p.hand) {
    model_anim_done(*p.hand, cx);
    push_model_draw(*p.hand, cx, m, p.fade.ramp.value);
  }
}

}  // namespace

ps2f::Vec4 wrapped_placement(EffectCx& cx, const ps2f::Vec4& c, const ps2f::Vec4& d) {
  const ps2f::Vec4 s = cx.host.subject_position(), w = cx.host.bounds();
  // x and y are wrapped relative to the subject and moved back to world terms below; z stays
  // absolute throughout.
  const ps2f::Vec4 rel{wrap_range(ps2f::sub(c.x, s.x), w.x, w.z), wrap_range(ps2f::sub(c.y, s.y), w.y, w.w), c.z,
                       ps2f::kOne};
  const ps2f::Vec4 q = ps2f::Vec4::add(rel, d);
  ps2f::Vec4 p = ps2f::Vec4::add(q, s);
  p.x = wrap_toward(p.x, q.x, s.x, w.x, w.z);
  p.y = wrap_toward(p.y, q.y, s.y, w.y, w.w);
  // The sum in p.z has the subject's height in it, so q.z replaces it. w is reset because callers
  // pass d.w as 0 or as 1.
  p.z = q.z;
  p.w = ps2f::kOne;
  return p;
}

Piece make_rock(EffectCx& cx, const ps2f::Vec4& target, std::uint32_t n, PieceKind kind) {
  const bool rock = kind == PieceKind::kRock;
  const auto& t = cx.tasks.systems.upheaval;
  Piece p;
  p.kind = kind;
  const std::uint32_t r = cx.host.battle_random();
  p.model = object_ref(cx.files, "particle", (rock ? t.rocks : t.trees)[r & 3]);
  static constexpr std::uint32_t kRockRadius[] = {0x437A0000u, 0x43960000u, 0x43C80000u, 0x43FA0000u};
  static constexpr std::uint32_t kRockScale[] = {ps2f::kOne, 0x40000000u, 0x40400000u, 0x40600000u};
  static constexpr std::uint32_t kTreeRadius[] = {0x43E10000u, 0x43FA0000u, 0x44160000u, 0x442F0000u};
  // Bands of four: a rock with n = 6 falls in band 1, radius 300 and scale 2, while a tree with
  // that n stands at 500.
  const std::size_t band = n <= 4 ? 0 : n <= 8 ? 1 : n <= 12 ? 2 : 3;
  const std::uint32_t radius = rock ? kRockRadius[band] : kTreeRadius[band];
  const std::uint32_t s = rock ? kRockScale[band] : 0x40000000u;
  const std::uint32_t a = ring_angle(rock ? t.rock_deg : t.tree_deg, n);
  // step_piece rebuilds position from base and never writes base, so base must hold the spot
  // without any rise.
  p.base = p.position =
      wrapped_placement(cx, target, {ps2f::mul(radius, libm::cosf(a)), ps2f::mul(radius, libm::sinf(a)), 0, 0});
  p.rotation = {0, 0, radians(chara::world_radians_to_angle(a) - 16384), 0};
  p.scale = {s, s, s, ps2f::kOne};
  ramp(p, 0, ps2f::kOne, kRockFadeIn);
  p.debris_bits = rock ? 4 : 32;
  return p;
}

Piece make_hand(EffectCx& cx, const ps2f::Vec4& target, std::uint32_t n) {
  Piece p;
  p.kind = PieceKind::kHand;
  p.hand = posed_object(cx.files, "particle", "ANM_x605");
  static constexpr std::uint32_t kRadius[] = {0x43160000u, 0x43480000u, 0x43960000u, 0x43C80000u};
  const std::uint32_t radius = kRadius[n <= 4 ? 0 : n <= 8 ? 1 : n <= 12 ? 2 : 3];
  const std::uint32_t a = ring_angle(cx.tasks.systems.upheaval.hand_deg, n);
  // Unlike a rock's, this spot is not wrapped yet; step_piece does that when it rebuilds position.
  p.base = p.position = {ps2f::add(target.x, ps2f::mul(radius, libm::cosf(a))),
                         ps2f::add(target.y, ps2f::mul(radius, libm::sinf(a))), target.z, target.w};
  p.rotation = {0, 0, radians(chara::world_radians_to_angle(a) - 16384), 0};
  const auto r = std::int32_t(cx.host.battle_random());
  // The draw is read as signed, so the product lies between -1.5 and 1.5 and the scale between 1
  // and 2.5: a draw of 0x40000000 gives 0.75, hence 1.75.
  const float grow = std::fabs(float(double(r) * 1.5 / 2147483648.0));
  const std::uint32_t s = ps2f::add(std::bit_cast<std::uint32_t>(grow), ps2f::kOne);
  p.scale = {s, s, s, ps2f::kOne};
  ramp(p, 0, ps2f::kOne, kHandFadeIn);
  return p;
}

StartResult place_rock(const Object& object, EffectCx& cx, std::uint32_t n) {
  return cx.tasks.insert(task_kind::kUpheavalPiece,
                         std::make_unique<Piece>(make_rock(cx, object.target, n, PieceKind::kRock)));
}

StartResult place_tree(const Object& object, EffectCx& cx, std::uint32_t n) {
  return cx.tasks.insert(task_kind::kUpheavalPiece,
                         std::make_unique<Piece>(make_rock(cx, object.target, n, PieceKind::kTree)));
}

// The insert's result is dropped, so unlike with rocks and trees the caller gets no StartResult.
void place_hand(const Object& object, EffectCx& cx, std::uint32_t n) {
  cx.tasks.insert(task_kind::kUpheavalPiece, std::make_unique<Piece>(make_hand(cx, object.target, n)));
}

void step_piece(Piece& p, Elements& pool, EffectCx& cx) {
  const std::uint32_t t = p.ticks++;
  // A negative life sets no limit. A life of 3 allows three more steps, and the fourth finishes
  // the piece without moving or drawing it.
  if (p.header.life >= 0 && p.header.life-- == 0) {
    p.header.finished = 1;
    return;
  }
  const bool hand = p.kind == PieceKind::kHand;
  // Both draws come before position is rebuilt below, so a frame shows the place from the step
  // before; at step 0 that is the base without its depth.
  if (!hand) draw(p, cx);
  if (hand) {
    move(p, t, kHandRise, kHandDepth, 60);
    if (t == 17) push_request(cx, HostRequest{{tag::kSoundAt, p.position.x, p.position.y, p.position.z,
                                               p.position.w, 56}});
    draw(p, cx);
  } else {
    move(p, t, kRise, kRockDepth, 27);
  }
  // Starting from base each time lets the wrap follow a moving subject. The burst below reads the
  // result, so this must come first.
  p.position = wrapped_placement(cx, p.base, {0, 0, p.offset.z, ps2f::kOne});
  if (p.state == 0) {
    if (t < 14) {
      p.fade.ramp_step();
    } else if (t == 14) {
      if (!hand) burst(p, pool, cx);
      // The new ramp does not step until t passes 27, or 60 for a hand, so the piece holds its
      // value of one and begins to fade one step after the sink begins.
      ramp(p, ps2f::kOne, 0, kFadeOut);
      p.state = 1;
    }
  } else if (t > (hand ? 60u : 27u) && p.fade.ramp_step()) {
    p.header.finished = 1;
  }
}

}  // namespace tovel::effect::upheaval
