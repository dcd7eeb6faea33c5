// Zenthra's magic ball: construction from 147 draws, the three modes of its frame (growing,
// circling, ending), the battle's host and the battle's start of a ball.
#include "tovel/battle/boss/zenthra/magic_ball.h"

#include <optional>

#include "boss/zenthra/attack_detail.h"
#include "boss/zenthra/detail.h"
#include "tovel/battle/boss/ctx.h"
#include "tovel/battle/boss/zenthra/core.h"
#include "tovel/battle/boss/zenthra/fight.h"
#include "tovel/battle/boss/zenthra/services.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::zenthra::magic_ball {
namespace {

using attack::bits;
using attack::draw_times;
using ps2f::Mat4;
using ps2f::Vec4;

// A size of 40 is passed on the 27th frame, when the scale reaches 40.5.
constexpr std::uint32_t kBallGrow = 0x3FC00000u;  // 1.5
constexpr std::uint32_t kBallSpinStep = 0x3CF5C28Fu;  // 0.03
constexpr std::uint32_t kBallTimerStep = 0x3E4CCCCDu;  // 0.2
constexpr std::int32_t kBallCircleFrames = 120, kBallEndAt = 150, kBallEndLength = 80;

// |r·100| + k, in plain single precision.
std::uint32_t ball_offset(Rand& rand, float k) {
  // Gives k to k + 100, so 150 yields 150 to 250.
  return bits(std::bit_cast<float>(ps2f::abs(draw_times(rand, 100.0))) + k);
}
std::uint32_t ball_below(Rand& rand, float k) {
  // Gives k - 100 to k, so -350 yields -450 to -350.
  return bits(k - std::bit_cast<float>(ps2f::abs(draw_times(rand, 100.0))));
}

Vec4 ball_curve(std::uint32_t t, const Vec4& a, const Vec4& b, const Vec4& c, const Vec4& d) {
  return {catmull_rom(t, a.x, b.x, c.x, d.x), catmull_rom(t, a.y, b.y, c.y, d.y), catmull_rom(t, a.z, b.z, c.z, d.z),
          ps2f::kOne};
}

bool ball_growing(MagicBall& b, BallHost& host) {
  // Taken before the scale grows, so the snapshot trails the scale vector by one frame.
  b.scale_snapshot = b.scale_vector;
  b.alpha = b.growing_alpha;
  // The scale is zero just on the first growing frame, which keeps these sounds from repeating.
  if (b.scale == 0) {
    host.emit(BallCue::sound(61, 36));
    host.emit(BallCue::sound(246, 65));
  }
  b.scale = ps2f::add(b.scale, kBallGrow);
  b.scale_vector.x = b.scale_vector.y = b.scale_vector.z = b.scale;
  const std::uint32_t size = boss_detail::is_zero(b.size) ? 0 : ps2f::abs(b.size);
  const std::uint32_t scale = boss_detail::is_zero(b.scale) ? 0 : ps2f::abs(b.scale);
  // The comparison is strict: a scale equal to the size grows for one more frame. The lights are
  // first moved on the next update, after their following effects have been requested here.
  if (ps2f::lt(size, scale)) {
    b.mode = 2;
    b.mode_frame = 0;
    host.emit(BallCue::effect_at(b.centre, 0));
    host.emit(BallCue::effect_at(b.centre, 256));
    for (std::uint8_t i = 0; i < kMembers; ++i) {
      host.emit(BallCue::effect_following(5, i, 1));
      host.emit(BallCue::effect_following(6, i, 1));
    }
  }
  return true;
}

// Moves each light along a closed round: out from its inner point to far, back to near, then in to
// the centre. Each light has two anchors, the second being the same offset turned by a further
// half turn about x.
void ball_members(MagicBall& b, BallHost& host) {
  // The offset is shared by the whole loop. A light in a phase without a curve uses what the light
  // before it left, already rotated, so the order of the lights matters.
  b.member_offset = {};
  const Mat4 s = Mat4::rotate_z(Mat4::rotate_y(Mat4::rotate_x(Mat4::identity(), b.spin[0]), b.spin[1]), b.spin[2]);
  const Mat4 mirrored = Mat4::rotate_x(s, ps2f::neg(attack::kPi));
  const Vec4 zero{};
  for (std::size_t j = 0; j < kMembers; ++j) {
    std::uint32_t& timer = b.timers[j];
    // Negative timers are start delays and do not change the phase. From 0, a phase lasts about
    // six frames at 0.2 a frame.
    if (detail::positive(timer) && ps2f::lt(ps2f::kOne, timer)) {
      timer = 0;
      ++b.phases[j];
    }
    switch (b.phases[j]) {
      // The curve runs between its second and third points, so the inner point is given twice to
      // start there.
      case 1: b.member_offset = ball_curve(timer, b.inner[j], b.inner[j], b.far[j], b.near[j]); break;
      case 2: b.member_offset = ball_curve(timer, b.inner[j], b.far[j], b.near[j], zero); break;
      case 3: b.member_offset = ball_curve(timer, b.far[j], b.near[j], zero, zero); break;
      case 4:
        // Only two of the seven lights strike as they finish a round.
        if (j == 3 || j == 6) host.strike(0, b.centre);
        // Phase 0 is a pause of one timer run before the next round. The weight drops once per
        // round.
        b.phases[j] = 0;
        b.weights[j] = ps2f::sub(b.weights[j], b.decrements[j]);
        break;
      default: break;
    }
    // A weight that falls below zero starts again at 1; exactly zero is left alone.
    if (ps2f::lt(b.weights[j], 0) && !boss_detail::is_zero(b.weights[j])) b.weights[j] = ps2f::kOne;
    b.anchors_a[j] = Vec4::add(b.centre, Mat4::apply(s, b.member_offset));
    b.anchors_b[j] = Vec4::add(b.centre, Mat4::apply(mirrored, b.member_offset));
    // Done after both anchors, since each needs the offset before rotation.
    b.member_offset = Mat4::apply(s, b.member_offset);
    timer = ps2f::add(timer, kBallTimerStep);
  }
  // The spin advances after the loop, so all lights of a frame share one rotation.
  for (std::uint32_t& a : b.spin) a = attack::wrap_angle(ps2f::add(a, kBallSpinStep));
}

bool ball_circling(MagicBall& b, BallHost& host) {
  ++b.mode_frame;
  // The lights move on frames 1 to 119, with the sound on each sixth one. They then hold their
  // places until the ending takes over at 150.
  if (b.mode_frame < kBallCircleFrames) {
    if (b.mode_frame % 6 == 0) host.emit(BallCue::sound(229, 60));
    ball_members(b, host);
  }
  if (b.mode_frame == kBallCircleFrames) host.emit(BallCue::effect_at(b.centre, 2));
  if (b.mode_frame == kBallEndAt) {
    b.mode = 3;
    b.mode_frame = 0;
    b.end_length = kBallEndLength;
  }
  return true;
}

// Works with two counters: n is the frame before this call and m the one after. The beats come at
// m = 20 (shake, flash and effects), m = 30 (the hit) and n = 80 (the step that lets the cast go
// on).
bool ball_ending(MagicBall& b, BallHost& host, bool battle) {
  const std::int32_t n = b.mode_frame;
  const std::int32_t m = n + 1;
  b.mode_frame = m;
  // 1.
  const bool alive = n != b.end_length;
  // 2.
  if (n == kBallEndLength) {
    if (battle) {
      host.emit(BallCue::tint(3, 0x30808080u));
      host.emit(BallCue::tint(1, ps2f::kOne));
    }
    host.strike(2, b.centre);
  }
  // 3.
  if (m > 20) {
    const std::uint32_t a = ps2f::sub(b.alpha, bits(0.05f));
    // Clamped at 0, which full opacity of 1 would reach in about twenty frames.
    b.alpha = detail::positive(a) ? a : 0;
    if (battle) {
      b.frames_left = kBallEndLength - m;
      // From m = 21 the scale eases from 1.059 down to 1.021 at m = 59. From m = 60 the tint's top
      // byte drops by 2 a frame instead, from 0x60 to 0x5E and so on.
      if (b.frames_left < 21) {
        b.tint_colour -= 0x02000000u;
        host.emit(BallCue::tint(3, b.tint_colour));
      } else {
        host.emit(BallCue::tint(1, ps2f::add(ps2f::kOne, ps2f::mul(bits(0.001f), ps2f::from_i32(b.frames_left)))));
      }
    }
  }
  // 4.
  if (m == 30) {
    host.strike(1, b.centre);
    host.emit(BallCue::sound(56, 55));
    host.emit(BallCue::sound(35, 53));
  }
  // 5.
  if (m == 20) {
    host.emit(BallCue::sound(56, 60));
    host.strike(3, b.centre);
    if (battle) {
      host.emit(BallCue::tint(1, bits(1.06f)));
      // Sets the start value for the tint countdown above, which first uses it forty frames later.
      b.tint_colour = 0x60808080u;
      host.emit(BallCue::tint(3, 0x60808080u));
    }
    host.emit(BallCue::flash(5, 0x50FFFFFFu));
    // The selectors are 3 with a high byte of 0, 1 and 2.
    for (const std::uint16_t selector : {3, 259, 515}) host.emit(BallCue::effect_at(b.centre, selector));
  }
  return alive;
}

}  // namespace

// Neither effect factory sets the tag; both depend on its default being the effect tag.
BallCue BallCue::effect_at(const ps2f::Vec4& point, std::uint16_t selector) {
  BallCue c;
  c.point = point;
  c.selector = selector;
  return c;
}
BallCue BallCue::effect_following(std::uint8_t kind, std::uint8_t index, std::uint16_t selector) {
  BallCue c;
  c.placement = 1;
  c.anchor_kind = kind;
  c.anchor_index = index;
  c.selector = selector;
  return c;
}
BallCue BallCue::sound(std::int32_t group, std::uint8_t number) {
  BallCue c;
  c.tag = Tag::kSound;
  c.group = group;
  c.number = number;
  return c;
}
BallCue BallCue::tint(std::uint8_t kind, std::uint32_t value) {
  BallCue c;
  c.tag = Tag::kTint;
  c.tint_kind = kind;
  c.value = value;
  return c;
}
BallCue BallCue::flash(std::int32_t frames, std::uint32_t colour) {
  BallCue c;
  c.tag = Tag::kFlash;
  c.frames = frames;
  c.colour = colour;
  return c;
}

bool MagicBall::same(const PoolState& other) const {
  const auto* o = dynamic_cast<const MagicBall*>(&other);
  return o != nullptr && static_cast<const BallWords&>(*this) == static_cast<const BallWords&>(*o);
}

// The word order is fixed by this sequence: first each light's anchors, timer, phase and weight,
// then the values shared by the ball. The path points and the size are not included.
void MagicBall::append_words(std::vector<std::uint32_t>& out) const {
  for (std::size_t j = 0; j < kMembers; ++j) {
    attack::put_vec(out, anchors_a[j]);
    attack::put_vec(out, anchors_b[j]);
    out.insert(out.end(), {timers[j], static_cast<std::uint32_t>(phases[j]), weights[j]});
  }
  attack::put_vec(out, centre);
  attack::put_vec(out, scale_vector);
  out.insert(out.end(), {spin[0], spin[1], spin[2], static_cast<std::uint32_t>(mode),
                         static_cast<std::uint32_t>(mode_frame), tint_colour, scale, alpha});
}

MagicBall make(Rand& rand, std::uint32_t size, const ps2f::Vec4& centre) {
  MagicBall b;
  const double pi = static_cast<double>(std::bit_cast<float>(attack::kPi));
  // Each light takes 20 draws, and the seven delays after the loop bring the total to 147. Adding,
  // dropping or reordering a draw changes every later value of the shared random sequence.
  for (std::size_t i = 0; i < kMembers; ++i) {
    // 1.
    Mat4 m = Mat4::rotate_x(Mat4::identity(), draw_times(rand, pi));
    m = Mat4::rotate_y(m, draw_times(rand, pi));
    // 2. and 3.
    Vec4 p;
    p.x = ball_offset(rand, 150.0f);
    p.y = ball_below(rand, -350.0f);
    p.z = ball_offset(rand, 150.0f);
    p.w = ps2f::kOne;
    b.near[i] = Mat4::apply(m, p);
    p.x = ball_offset(rand, 150.0f);
    p.y = ball_below(rand, -750.0f);
    p.z = ball_offset(rand, 150.0f);
    b.far[i] = Mat4::apply(m, p);
    // 4.
    p.x = draw_times(rand, 100.0);
    // Scales with the ball: a size of 40 puts the inner point at -700, between near (-450 to -350)
    // and far (-850 to -750) before rotation.
    p.y = ps2f::mul(size, bits(-17.5f));
    p.z = draw_times(rand, 100.0);
    b.inner[i] = Mat4::apply(m, p);
    // 5.
    const auto spare = [&](double a, double c, double d) {
      // Separate declarators fix the order of the draws as x, y, z.
      const std::uint32_t x = draw_times(rand, a), y = draw_times(rand, c), z = draw_times(rand, d);
      return Vec4{x, y, z, ps2f::kOne};
    };
    b.spare_a[i] = spare(10.0, 10.0, 15.0);
    b.spare_b[i] = spare(10.0, 5.0, 5.0);
    b.spare_c[i] = spare(5.0, 10.0, 8.0);
    // 6.
    b.weights[i] = ps2f::kOne;
    // At most 0.1 a round, so a weight takes about ten rounds or more to run out.
    b.decrements[i] = ps2f::abs(draw_times(rand, 0.1));
  }
  // Up to ten frames' delay each.
  for (std::uint32_t& t : b.timers) t = ps2f::neg(ps2f::abs(draw_times(rand, 2.0)));
  // The anchors stay at the origin until ball_members() first runs.
  b.anchors_a.fill({0, 0, 0, ps2f::kOne});
  b.anchors_b.fill({0, 0, 0, ps2f::kOne});
  b.centre = centre;
  b.size = size;
  return b;
}

bool update(MagicBall& ball, BallHost& host) {
  const bool battle = host.in_battle();
  switch (ball.mode) {
    case 1: return ball_growing(ball, host);
    case 2: return ball_circling(ball, host);
    case 3: return ball_ending(ball, host, battle);
    // An unknown mode does nothing and keeps the ball alive.
    default: return true;
  }
}

void BattleBallHost::strike(std::uint32_t kind, const ps2f::Vec4& point) {
  // In fight 3 the handler takes over all strike kinds; with no handler set, the strike is
  // dropped.
  if (state_.fight == 3) {
    if (fourth_ != nullptr) fourth_(part_, state_, systems_, ctx_, kind, point);
    return;
  }
  boss::LentPart* core = systems_.lent_core();
  switch (kind) {
    case 0:
    case 1:
      if (core == nullptr) return;
      // The hit is made under the core's slot, not the ball's; kind 0 uses 72 and kind 1 uses 73.
      detail::as_slot(ctx_, systems_.core_slot,
                      [&] { (void)core->body->hit_party(ctx_, std::nullopt, point, kind == 0 ? 72u : 73u); });
      return;
    case 2:
      // What lets the cast go on.
      attack::set_step(part_, static_cast<std::uint16_t>(part_.act_step() + 1));
      if (core != nullptr) set_part_mode(*core, systems_.lent_mobbles(), ctx_, 7);
      if (attack::camera_on(part_)) {
        (void)ctx_.boss_context();
        part_.view.mode = 4;
        // Keeps bit 0 and clears the other flags.
        part_.view.flags &= 0x01;
      }
      return;
    case 3: state_.shake = {bits(30.0f), bits(30.0f), bits(30.0f)}; return;
    default: return;
  }
}

void BattleBallHost::emit(const BallCue& cue) {
  switch (cue.tag) {
    case BallCue::Tag::kEffect: {
      EffectPlacement placement{cue.placement, cue.point, cue.anchor_kind, cue.anchor_index};
      ctx_.start_effect(cue.code(), placement, EffectKey{});
      return;
    }
    case BallCue::Tag::kSound: ctx_.push_command(cmd::CueByte{cue.group, cue.number}); return;
    case BallCue::Tag::kTint:
      ctx_.push_command(cmd::Instruction::word(cue.tint_kind, static_cast<std::int32_t>(cue.value)));
      return;
    case BallCue::Tag::kFlash:
      ctx_.push_command(cmd::Kind6{cue.frames, static_cast<std::int32_t>(cue.colour)});
      return;
  }
}

std::int32_t spawn(ObjectPool& pool, BattleCtx& ctx, const ps2f::Vec4& point) {
  // The ball is built before the pool is asked for room, so the draws are spent even if the spawn
  // fails.
  auto ball = std::make_unique<MagicBall>(make(ctx.random(), bits(40.0f), point));
  return pool.spawn(ctx, kStateKind, PoolBlueprint::of_type(kObjectKind), std::move(ball), point,
                    {0, 0, 0, ps2f::kOne});
}

}  // namespace tovel::battle::zenthra::magic_ball
