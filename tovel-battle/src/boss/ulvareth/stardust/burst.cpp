// The stardust's shard rain: thirty-two shards aimed from the sky at the ground round the
// star's landing point, each with a trail of sixteen points that falls and lands point by
// point, relaunched every fourth frame for two seconds while the camera shakes.
#include "boss/ulvareth/stardust/detail.h"
#include "tovel/battle/boss/model.h"
#include "tovel/data/fatal.h"

namespace tovel::battle::ulvareth::stardust {

namespace detail {
namespace {

// new_burst prepares the shards and launches the first; step_burst then moves those in flight each
// frame, launches more while the clock is below 120, and clears active once none is moving. A
// shard turns from falling to landed when its first point touches the ground, and back to waiting
// when its last moving point does, so it can be launched again. Aiming uses the context's random
// stream, so the number and order of draws shape what follows.
constexpr std::uint32_t kShardSpeed = bits(200.0f), kTrailStep = bits(100.0f), kSkyHeight = bits(1000.0f);
constexpr std::uint32_t kRainColour = 0x80E0FFFFu;

// Whether any point but the trail's last, which only marks its tail, is still in the air.
bool shard_in_air(const Shard& sh) {
  for (std::size_t k = 0; k + 1 < kShardTrail; ++k) {
    if (!sh.trail[k].done) return true;
  }
  return false;
}

void land_effects(Shard& sh, const Burst& burst, BattleCtx& ctx) {
  const ps2f::Vec4& e = sh.end;
  dust_effect(ctx, 1, {e.x, e.y, e.z, ps2f::kOne, bits(4.0f), bits(15.0f), 0, 0, 0, ps2f::kOne});
  // The random draw is made only while the clock is below 60, so moving that limit also shifts
  // later draws.
  if (burst.clock < 60) dust_effect(ctx, 13, {e.x, e.y, e.z, dust_scaled(dust_draw(ctx), dust_pi())});
}

// Points move 200 a frame, sit 100 apart and land against height 0, not against the shard's end.
// Falling straight from 1000, the head needs about 5 frames and the last moving point, which
// starts at 2400, about 12.
void fall_shard(Burst& burst, std::size_t i, BattleCtx& ctx) {
  Shard& sh = burst.shards[i];
  for (std::size_t k = 0; k + 1 < kShardTrail; ++k) {
    TrailPoint& p = sh.trail[k];
    if (p.done || sh.trail[k + 1].done) continue;
    p.position = boss_detail::add_xyz(p.position, sh.velocity);
    if (ps2f::le(p.position.z, 0)) {
      p.position.z = 0;
      p.done = true;
      sh.state = kShardLanded;
      // Only every fourth shard marks the ground, so the rain does not flood the effects.
      if (k == 0 && i % 4 == 0) land_effects(sh, burst, ctx);
    }
    ulvareth_model::laser_at(ctx, p.position, sh.fall_pitch, sh.fall_heading, static_cast<std::int32_t>(p.alpha));
  }
}

}  // namespace

bool step_burst(Burst& burst, BattleCtx& ctx, BossPart& owner) {
  ++burst.clock;
  // 1, 2.
  for (std::size_t i = 0; i < kShards; ++i) {
    Shard& sh = burst.shards[i];
    if (sh.state != kShardFalling && sh.state != kShardLanded) continue;
    // Read before fall_shard, which may turn the state to landed, so the head's clip and effect
    // still show on the frame it touches down. The clip is shared and steps once per falling
    // shard: three in flight advance it three steps a frame.
    const bool falling = sh.state == kShardFalling;
    fall_shard(burst, i, ctx);
    if (falling) {
      (void)burst.clip.step();
      const ps2f::Vec4& head = sh.trail[0].position;
      ulvareth_model::laser_clip_at(ctx, static_cast<std::int32_t>(burst.clip.frame), head, sh.fall_pitch,
                                    sh.fall_heading);
      dust_effect(ctx, 14, {head.x, head.y, head.z, sh.fall_pitch, sh.fall_heading});
    }
    if (!shard_in_air(sh)) sh.state = kShardWaiting;
  }
  // 3.
  if (burst.clock < 120) {
    // Launches at 4, 8 and so on to 116, which makes 29 besides the one from new_burst.
    if (burst.clock % 4 == 0) launch_shard(burst, ctx);
    if (burst.clock == 60) ctx.push_command(cmd::Kind33{std::nullopt, 60, 30, kRainColour});
  } else {
    bool moving = false;
    for (const Shard& sh : burst.shards) moving = moving || sh.state != kShardWaiting;
    if (!moving) burst.active = 0;
  }
  // 4.
  dust_shake(owner, ctx);
  return burst.active != 0;
}

}  // namespace detail

using namespace detail;

void aim_shard(Burst& burst, BattleCtx& ctx, std::size_t i) {
  if (i >= kShards) tovel::fatal("a shard past the burst");
  Shard& sh = burst.shards[i];
  const ps2f::Vec4 o = ctx.image(burst.origin);
  // Separate declarators fix the order of the four draws, which call arguments would not. Draws
  // are signed, so c spans -2000 to 2000 and m -1000 to 1000, a negative one lying on the opposite
  // side.
  const std::uint32_t c = dust_scaled(dust_draw(ctx), 2000.0), d = dust_scaled(dust_draw(ctx), dust_pi());
  const std::uint32_t m = dust_scaled(dust_draw(ctx), 1000.0), w = dust_scaled(dust_draw(ctx), dust_pi());
  sh.start = ctx.wrap(boss_detail::add_xyz(
      o, {ps2f::mul(c, libm::cosf(d)), ps2f::mul(c, libm::sinf(d)), kSkyHeight, ps2f::kOne}));
  sh.end = ctx.wrap(boss_detail::add_xyz(o, {ps2f::mul(m, libm::cosf(w)), ps2f::mul(m, libm::sinf(w)), 0, ps2f::kOne}));
  const ps2f::Vec4 s = ctx.image(sh.start), e = ctx.image(sh.end);
  sh.fall_pitch = dust_pitch(ctx, s, e);
  sh.fall_heading = heading(s, e);
  sh.velocity = dust_along(kShardSpeed, sh.fall_pitch, sh.fall_heading);
  sh.velocity.w = 0;
  sh.back_pitch = dust_pitch(ctx, e, s);
  sh.back_heading = heading(e, s);
  sh.trail[0] = {sh.start, ps2f::kOne, false};
  const ps2f::Vec4 back = dust_along(kTrailStep, sh.back_pitch, sh.back_heading);
  for (std::size_t k = 1; k < kShardTrail; ++k) {
    // Alpha drops by a sixteenth per point back from the head: 15/16 at point 1, 1/2 at point 8.
    const std::uint32_t fade = ps2f::div(ps2f::from_i32(static_cast<std::int32_t>(k)), bits(16.0f));
    sh.trail[k] = {boss_detail::add_xyz(sh.trail[k - 1].position, back), ps2f::sub(ps2f::kOne, fade), false};
  }
  sh.state = kShardFalling;
}

void launch_shard(Burst& burst, BattleCtx& ctx) {
  for (std::size_t i = 0; i < kShards; ++i) {
    if (burst.shards[i].state != kShardWaiting) continue;
    aim_shard(burst, ctx, i);
    return;
  }
}

Burst new_burst(BattleCtx& ctx, const ps2f::Vec4& origin) {
  Burst b;
  b.clip.set("ANM_ex31les3", ctx.anim_lookup);
  b.clip.speed = 256;
  b.origin = origin;
  for (std::size_t i = 0; i < kShards; ++i) {
    // launch_shard below aims shard 0 a second time, so a new burst uses 33 times four draws, 132
    // in all.
    aim_shard(b, ctx, i);
    b.shards[i].state = kShardWaiting;
  }
  launch_shard(b, ctx);
  return b;
}

}  // namespace tovel::battle::ulvareth::stardust
