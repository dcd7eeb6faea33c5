// The second form's ring of images and piercing pieces (act 4): it runs to a point beside
// its target and vanishes, an image of it turns up opposite, a ring of sixteen turns round
// the target and fades, and then piece after piece pierces the target from every side.
#include <array>
#include <cstring>

#include "boss/ulvareth/second/detail.h"
#include "tovel/battle/boss/model.h"
#include "tovel/battle/geometry.h"

namespace tovel::battle::ulvareth::second {

namespace {

using namespace detail;
// Floats are kept as raw 32-bit patterns, the form the ps2f functions take. A plain 0 passed to
// them therefore means 0.0, while any other value must be converted with bits() or from_i32.
constexpr std::uint32_t kRunSpeed = bits(100.0f), kArrived = bits(130.0f), kRingRadius = bits(1000.0f);
constexpr std::uint32_t kPieceSpeed = bits(133.33333f), kPieceRaise = bits(100.0f), kPieceReach = bits(1000.0f);
constexpr std::uint32_t kSixty = bits(60.0f), kSixtiethStep = bits(1.0f / 60.0f), kThirtiethStep = 0x3D088889u;
constexpr std::uint32_t kEighthPi = bits(0.39269909f), kTwoPiImages = bits(6.2831855f);
constexpr std::int32_t kImagesDim = 0x64000000;
constexpr std::uint64_t kPierceAttack = 29;

// Brings an angle back above minus pi and up to pi by at most one full turn, so the input may
// stray no more than one turn outside that range. For example, 3.39 becomes about -2.89, and
// exactly minus pi becomes pi.
std::uint32_t images_wrapped(std::uint32_t a) {
  if (ps2f::lt(boss_detail::kPiBits, a)) return ps2f::sub(a, kTwoPiImages);
  if (!ps2f::lt(ps2f::neg(boss_detail::kPiBits), a)) return ps2f::add(a, kTwoPiImages);
  return a;
}

// A negative a gives a point on the opposite side of from, which lone_image uses for its camera; c
// is the offset in height.
ps2f::Vec4 ahead_of(BattleCtx& ctx, const ps2f::Vec4& from, std::uint32_t angle, std::uint32_t a, std::uint32_t c = 0) {
  return boss::offset_point(ctx, from, angle, {a, 0, c, ps2f::kOne});
}

// The heading from the target to the arena point.
std::uint32_t away_from_target(const BossPart& part) { return heading(part.target_center, part.aim_image); }

// The boss's own model drawn where an image stands.
void draw_image(BossPart& part, BattleCtx& ctx, const Piece& piece, std::uint32_t alpha) {
  // Every image takes its pose from the boss's one motion, so the caller steps that motion once a
  // frame and then draws as many images as it needs.
  ulvareth_model::vector_clip(ctx, static_cast<std::int32_t>(part.motion.frame), piece.position, piece.rotation, alpha);
}

// Steers afresh each frame towards form.point, which was fixed when the act opened and does not
// follow the target. Until the boss is within 130 units nothing but heading, speed and cues
// changes; the arrival frame prepares the whole ring for ring_turns.
void run_to_point(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  const ps2f::Vec4 to = ctx.image(form.point);
  part.move_heading = heading(me(ctx).center, to);
  part.rotation.z = part.move_heading;
  part.speed = kRunSpeed;
  const std::uint16_t n = boss::count_up(part);
  if (n % 2 == 1) ctx.push_command(cmd::Kind0{});
  if (n == 1) ctx.push_command(cmd::CueAtByte{me(ctx).pos, 57, 55});
  if (!ps2f::le(ctx.distance_2d(me(ctx).center, to), kArrived)) return;
  const std::uint32_t q = away_from_target(part);
  for (std::size_t i = 0; i < kPieces; ++i) {
    Piece& p = form.ring[i];
    p.position = me(ctx).pos;
    p.angle = q;
    // Pieces 0 to 7 take 0 to 7 eighths of pi on one side of q, and pieces 8 to 15 take 1 to 8
    // eighths on the other. Piece 4 gets q + pi/2, piece 11 gets q - pi/2 and piece 15 gets q -
    // pi, so the sixteen spins are spaced evenly round the circle.
    const std::uint32_t turn = ps2f::mul(ps2f::from_i32(static_cast<std::int32_t>(i < 8 ? i : i - 7)), kEighthPi);
    p.spin = images_wrapped(i < 8 ? ps2f::add(q, turn) : ps2f::sub(q, turn));
    p.alpha = ps2f::kOne;
    p.state = kPieceIdle;
  }
  form.ring[0].state = kPieceTravelling;
  // The boss's own model is no longer drawn: its images are.
  part.shown = 0;
  part.speed = 0;
  boss::set_stage(part, 2);
}

// Draws the first image alone, placed again each frame from the target's present position, so it
// follows a target that moves. It uses the boss's own fade, not the piece's alpha.
void lone_image(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  part.rotation.z = heading(me(ctx).center, part.target_center);
  const std::uint32_t q = away_from_target(part);
  Piece& first = form.ring[0];
  first.position = ahead_of(ctx, part.target_pos, q, bits(500.0f));
  first.rotation = {0, 0, heading(part.aim_image, part.target_center), ps2f::kOne};
  // Phase 6 of the form's step leaves the motion alone from this act's step 1 on, so the clip
  // would stand still without this.
  part.motion_ended = part.motion.step() ? 1 : 0;
  draw_image(part, ctx, first, part.fade);
  const std::uint16_t n = boss::count_up(part);
  if (n == 30) {
    ps2f::Vec4 look = part.target_pos;
    look.z = bits(200.0f);
    // The eye lies 700 units on the far side of the target from the image, so the view takes in
    // the target with the image behind it.
    part.set_view(ctx, look, ahead_of(ctx, part.target_pos, q, bits(-700.0f), bits(70.0f)));
    ctx.push_command(cmd::Kind12{});
    if (part.tint_switch != 0) {
      ctx.push_command(cmd::TintStart{kImagesDim, 15, 3000, 3000});
      // The fade word records which case was taken: 0 when a tint was started, -1 when the tint
      // switch is off.
      form.fade = 0;
    } else {
      form.fade = -1;
    }
  }
  if (n == 45) {
    ctx.push_command(cmd::Instruction::with_byte(2));
    ctx.push_command(cmd::Cue{229});
    ctx.push_command(cmd::Cue{1});
    boss::set_stage(part, 3);
  }
}

// Runs on one count: the pieces turn below 61, hold still until 90, then fade, and the stage ends
// at 120. Angles and alphas change before the drawing loop, so each image is drawn with this
// frame's values.
void ring_turns(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  part.motion_ended = part.motion.step() ? 1 : 0;
  const std::uint16_t n = boss::count_up(part);
  for (Piece& p : form.ring) {
    if (n < 61) {
      // The spin is the whole turn a piece makes, spread over sixty steps. All pieces start at the
      // same angle and fan out because their spins differ: a spin of 1.57 adds about 0.026 a
      // frame.
      p.angle = images_wrapped(ps2f::add(p.angle, ps2f::div(p.spin, kSixty)));
      p.alpha = ps2f::add(p.alpha, kSixtiethStep);
      if (ps2f::lt(ps2f::kOne, p.alpha)) p.alpha = ps2f::kOne;
    }
    if (n >= 90) {
      p.alpha = ps2f::sub(p.alpha, kThirtiethStep);
      // Thirty steps of a thirtieth bring a full alpha to about zero, and this floor absorbs the
      // rounding and any further step before the stage changes.
      if (ps2f::lt(p.alpha, 0)) p.alpha = 0;
    }
  }
  if (n == 30 && part.view.mode == 5) {
    part.view.view.look_at = part.target_pos;
    part.view.view.point = ahead_of(ctx, part.target_pos, part.aim_heading, bits(2500.0f), bits(2500.0f));
  }
  if (n == 90) ctx.push_command(cmd::Cue{59});
  for (Piece& p : form.ring) {
    p.position = ahead_of(ctx, part.target_pos, p.angle, kRingRadius);
    p.rotation = {0, 0, heading(ctx.image(p.position), part.target_center), ps2f::kOne};
    draw_image(part, ctx, p, p.alpha);
  }
  if (n == 120) {
    if (part.view.mode == 5) part.view.view.point = ahead_of(ctx, part.target_pos, away_from_target(part), bits(2000.0f), bits(1000.0f));
    ctx.push_command(cmd::Instruction::plain(5));
    boss::set_stage(part, 4);
  }
}

// Starts the first idle piece and returns, so one call launches at most one. With no piece idle it
// does nothing and draws no random number.
void launch_piece(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  for (Piece& p : form.images) {
    if (p.state != kPieceIdle) continue;
    const std::uint32_t r = boss_detail::random_angle(ctx.random());
    const ps2f::Vec4 t = ctx.image(part.target_pos);
    const ps2f::Vec4 offset = boss_detail::turned({kPieceReach, 0, 0, ps2f::kOne}, r);
    p.start = ctx.wrap(boss_detail::add_xyz(t, offset));
    // The end mirrors the start through the target, giving a path 2000 units long. With the target
    // at x 300 and an angle of 0, the piece runs from x 1300 to x -700.
    p.end = ctx.wrap({ps2f::sub(t.x, offset.x), ps2f::sub(t.y, offset.y), ps2f::sub(t.z, offset.z), t.w});
    p.velocity = boss_detail::turned({kPieceSpeed, 0, 0, ps2f::kOne}, heading(ctx.image(p.start), ctx.image(p.end)));
    p.velocity.w = 0;
    p.position = p.start;
    // Only the drawn position is raised. The start stays at the target's height, which does no
    // harm to the alpha because that is measured by distance_2d.
    p.position.z = ps2f::add(p.position.z, kPieceRaise);
    p.alpha = 0;
    p.clock = 0;
    p.state = kPieceTravelling;
    ctx.push_command(cmd::Cue{253});
    return;
  }
}

// Builds a 48-byte record: the effect number in the first word, zeros up to byte 16, then the
// position and the velocity at 16 bytes each.
void push_trail_effect(BattleCtx& ctx, const Piece& p) {
  std::array<std::uint8_t, 48> out{};
  const std::uint32_t effect = 7;
  std::memcpy(out.data(), &effect, 4);
  const std::array<std::uint32_t, 8> lanes{p.position.x, p.position.y, p.position.z, p.position.w,
                                           p.velocity.x, p.velocity.y, p.velocity.z, p.velocity.w};
  std::memcpy(out.data() + 16, lanes.data(), 32);
  ctx.push_effect(out, 0);
}

// Lands the piece's one hit. The state leaves travelling here, so step_piece cannot call this
// again for the same flight. The blow goes to the boss's current target without a test of how near
// the piece is.
void strike(BossPart& part, Piece& p, BattleCtx& ctx) {
  p.state = kPieceFading;
  (void)boss::hit_party(part, ctx, me(ctx).target, std::nullopt, kPierceAttack);
  PoolBlueprint ring = PoolBlueprint::of_type(5);
  ring.set_blueprint_word(1, 195);
  ring.set_blueprint_word(2, bits(0.5f));
  ring.set_blueprint_word(3, ps2f::kOne);
  ring.set_blueprint_word(4, 0);
  ring.set_blueprint_word(5, bits(40.0f));
  const std::uint32_t a = boss_detail::random_angle(ctx.random());
  const std::uint32_t b = boss_detail::random_angle(ctx.random());
  (void)part.pool.spawn_at(ctx, ring, part.target_pos, {a, 0, b, ps2f::kOne});
  ctx.push_command(cmd::CueByte{171, 60});
  p.alpha = ps2f::kOne;
}

// Draws the piece with the alpha of the frame before, then works out the next one. At 133.33 units
// a frame the alpha climbs by about 0.13 and reaches one on the ninth call, at about 1067 units
// from the start, which triggers the strike.
void step_piece(BossPart& part, Piece& p, BattleCtx& ctx) {
  const ps2f::Vec4 at = ctx.image(p.position);
  ulvareth_model::nut2_clip(ctx, {boss_detail::kNegHalfPi, heading(ctx.image(p.start), part.target_center), 0, ps2f::kOne},
                            p.position, p.alpha);
  if (p.state == kPieceTravelling) {
    p.alpha = ps2f::div(ctx.distance_2d(at, ctx.image(p.start)), kPieceReach);
    if (!ps2f::lt(p.alpha, ps2f::kOne)) strike(part, p, ctx);
  } else {
    // Past the strike the alpha falls with the distance from the target's present centre: 200
    // units away gives 0.8, and 1000 or more frees the piece for another launch.
    p.alpha = ps2f::sub(ps2f::kOne, ps2f::div(ctx.distance_2d(at, part.target_center), kPieceReach));
    if (ps2f::le(p.alpha, 0)) {
      p.state = kPieceIdle;
      return;
    }
  }
  if (p.clock++ % 4 == 0) push_trail_effect(ctx, p);
  p.position = ctx.wrap(boss_detail::add_xyz(at, p.velocity));
}

// Launches before stepping, so a new piece makes its first move in the same frame. The state is
// read again after each step because a piece may just have gone idle, and the stage ends only when
// launches are over and none is left in flight.
void pierce(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  const std::uint16_t n = boss::count_up(part);
  // One piece every eighth frame, none from frame 90 on.
  if (n < 90 && n % 8 == 0) launch_piece(part, form, ctx);
  bool moving = false;
  for (Piece& p : form.images) {
    if (p.state == kPieceIdle) continue;
    step_piece(part, p, ctx);
    moving = moving || p.state != kPieceIdle;
  }
  if (n >= 90 && !moving) boss::set_stage(part, 5);
}

}  // namespace

// Runs one step of the act per call. Step 0 repeats until open_on_target reports true, and then
// fixes the point 500 units from the target towards the arena point. The last step waits for a
// count of 15 before it restores the boss.
void detail::images_attack(BossPart& part, SecondForm& form, BattleCtx& ctx) {
  switch (part.act_step()) {
    case 0:
      if (!open_on_target(part, form, ctx, 0)) return;
      form.point = ahead_of(ctx, part.target_pos, away_from_target(part), bits(500.0f));
      boss::set_stage(part, 1);
      return;
    case 1: run_to_point(part, form, ctx); return;
    case 2: lone_image(part, form, ctx); return;
    case 3: ring_turns(part, form, ctx); return;
    case 4: pierce(part, form, ctx); return;
    case 5:
      closing_fade(part, form, ctx);
      boss::set_stage(part, 6);
      return;
    default:
      if (boss::count_up(part) != 15) return;
      // Undoes the hiding done in run_to_point; phase 6 skips the body's motion and barrier for as
      // long as this is 0.
      part.shown = 1;
      part.fade = ps2f::kOne;
      part.fade_base = ps2f::kOne;
      closing_end(part, form, ctx, true);
      return;
  }
}

}  // namespace tovel::battle::ulvareth::second
