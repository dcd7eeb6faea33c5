// Kormat's act machine: the handler of each act, his moves and the beam here and his other
// attacks beside them.
#include <cstring>
#include <memory>
#include <type_traits>

#include "boss/kormat/detail.h"
#include "tovel/battle/boss/arena.h"
#include "tovel/battle/boss/kormat/eff.h"
#include "tovel/battle/geometry.h"
#include "tovel/battle/param.h"
#include "tovel/data/mt19937.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::kormat {

namespace {

using namespace detail;
using boss::count_up;
using boss::set_stage;
using boss_detail::bits;

constexpr std::uint32_t kChargeSpeed = bits(50.0f), kArrived = bits(200.0f), kWalkSpeed = bits(30.0f);
constexpr std::uint32_t kSlowSpeed = bits(5.0f), kRushSpeed = bits(100.0f), kRushNear = bits(150.0f);
constexpr std::uint32_t kNegPi = 0xC0490FDBu, kTwoPi = 0x40C90FDBu;
constexpr std::uint8_t kBeamType = 22;

// Acts 1 and 2: back to act 0 with no lock and no clip started.
void settle(BossPart& part) {
  part.act_lock = 0;
  part.act = 0;
  part.act_timer = 0;
}

bool inside(const BossPart& part, BattleCtx& ctx) { return boss::in_arena(part, ctx, me(ctx).center); }
bool held_still(const BossPart& part, BattleCtx& ctx) { return part.stun != 0 || me(ctx).event_mark != 0; }

// A move that ends in act 15 leaves the idle act 30 frames to wait before the pattern goes on.
void end_in_act_15(BossPart& part, BattleCtx& ctx) {
  part.wait = 30;
  part.wait_counter = 0;
  part.set_act(ctx, 15, kHeld, true);
}

// Act 3: the beam over the target at frame 30, the target held while it falls, then the
// pattern goes on. Without a target or a free pool entry there is no beam to wait for.
void beam(KormatState& state, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  if (part.act_step() == 0) {
    if (c == 0) {
      if (!choose(part, ctx, 0)) {
        wait_for_good(state, part, ctx);
        return;
      }
      part.track_target(ctx);
      ctx.push_command(cmd::CueByte{245, 57});
    } else if (c == 30) {
      state.beam = boss::ObjectRef{};
      if (const std::optional<Slot> t = me(ctx).target) {
        auto object = std::make_unique<eff::KormatObject>();
        object->beam = eff::make_beam(ctx, *t);
        PoolBlueprint blueprint;
        static_assert(std::is_trivially_copyable_v<eff::KormatBeam> && sizeof(eff::KormatBeam) > sizeof blueprint.bytes);
        std::memcpy(blueprint.bytes.data(), &object->beam, blueprint.bytes.size());
        blueprint.bytes[0] = kBeamType;
        const ps2f::Vec4 at = ctx.scene->at(*t).pos;
        state.beam = boss::ObjectRef::to(part.pool.spawn(ctx, 8, blueprint, std::move(object), at, {0, 0, 0, ps2f::kOne}));
      }
      set_stage(part, 1);
    }
    return;
  }
  if (target_good(ctx)) ctx.inflict(*me(ctx).target, 5, 0);
  if (state.beam.live(part.pool)) return;
  resume(state, part, ctx);
}

// Act 7: a leap toward the move destination, for 120 frames at most.
void charge(KormatState& state, BossPart& part, BattleCtx& ctx) {
  part.accelerate(kChargeSpeed, kChargeSpeed);
  switch (part.act_step()) {
    case 0:
      hits_off(part, ctx);
      set_stage(part, 1, part.act_counter());
      ctx.push_cue(229);
      return;
    case 1: {
      const std::uint16_t c = part.act_counter();
      if (c % 4 == 3) {
        ctx.push_command(cmd::Kind0{});
        if (c == 3) ctx.push_command(cmd::CueAtByte{me(ctx).pos, 57, 55});
      }
      if (c > 120) {
        set_stage(part, 2, c);
        return;
      }
      boss::fly_to_destination(part, ctx, kArrived);
      (void)count_up(part);
      return;
    }
    default:
      hits_on(part, ctx);
      resume(state, part, ctx);
      return;
  }
}

// Act 16: a walk round the target for 300 frames, a quarter turn off its heading.
void circle(KormatState& state, BossPart& part, BattleCtx& ctx) {
  const std::uint16_t c = count_up(part);
  part.speed = kWalkSpeed;
  // 1. The wander heading, renewed every 32 frames.
  if (c % 32 == 0) {
    const std::uint32_t d = ps2f::sub(part.target_heading, part.aim_heading);
    const bool wide = ps2f::le(boss_detail::kHalfPi, ps2f::abs(d)) && !boss_detail::is_zero(d);
    std::uint32_t w = wide ? ps2f::add(part.target_heading, boss_detail::kHalfPi)
                           : ps2f::sub(part.target_heading, boss_detail::kHalfPi);
    if (ps2f::lt(w, kNegPi) && !boss_detail::is_zero(w)) w = ps2f::add(w, kTwoPi);
    part.move_extra.z = w;
  }
  // 2. and 3.
  part.move_heading = boss::turned_toward(part.move_heading, part.move_extra.z);
  const bool in = inside(part, ctx);
  if (!in) part.move_extra.z = part.aim_heading;
  // 4.
  if (part.act_step() == 0) {
    if (!choose(part, ctx, 0)) {
      wait_for_good(state, part, ctx);
      return;
    }
    part.track_target(ctx);
    if (!in) part.move_heading = part.aim_heading;
    set_stage(part, 1, part.act_counter());
    part.rotation.z = part.move_heading;
    return;
  }
  // 5.
  if (c == 300) {
    resume(state, part, ctx);
    return;
  }
  if (held_still(part, ctx)) part.speed = 0;
  part.rotation.z = part.move_heading;
}

// Act 17: a slow step toward the arena's middle for 61 to 119 frames.
void side_step(BossPart& part, BattleCtx& ctx) {
  part.speed = kSlowSpeed;
  part.move_heading = part.aim_heading;
  part.rotation.z = part.aim_heading;
  if (held_still(part, ctx)) {
    part.speed = 0;
    return;
  }
  if (part.act_step() == 0) {
    set_stage(part, 1, static_cast<std::uint16_t>(signed_remainder(draw(ctx), 30) + 90));
    return;
  }
  const std::uint16_t left = part.act_counter();
  if (left == 0) {
    end_in_act_15(part, ctx);
    return;
  }
  boss::set_counter(part, static_cast<std::uint16_t>(left - 1));
}

// Act 18: straight at the target for up to 150 frames, until close or out of the arena.
void rush(KormatState& state, BossPart& part, BattleCtx& ctx) {
  if (part.act_step() == 0) {
    if (!choose(part, ctx, 3)) {
      wait_for_good(state, part, ctx);
      return;
    }
    part.track_target(ctx);
    part.move_heading = part.target_heading;
    part.speed = kRushSpeed;
    hits_off(part, ctx);
    set_stage(part, 1);
    return;
  }
  const std::uint16_t c = count_up(part);
  if (c % 4 == 0) {
    ctx.push_command(cmd::Kind0{});
    if (c == 0) ctx.push_command(cmd::CueAtByte{me(ctx).pos, 57, 55});
  }
  if (c <= 149 && ps2f::lt(kRushNear, part.target_distance) && target_good(ctx) && inside(part, ctx)) {
    part.move_heading = part.target_heading;
    part.rotation.z = part.target_heading;
    return;
  }
  hits_on(part, ctx);
  resume(state, part, ctx);
}

// Act 20: a slow walk in a random direction for 31 to 89 frames, the facing following.
void roam(BossPart& part, BattleCtx& ctx) {
  part.speed = kSlowSpeed;
  if (held_still(part, ctx)) {
    part.speed = 0;
    return;
  }
  if (!inside(part, ctx)) {
    end_in_act_15(part, ctx);
  } else if (part.act_step() == 0) {
    part.move_heading = boss_detail::random_angle(ctx.random());
    set_stage(part, 1, static_cast<std::uint16_t>(signed_remainder(draw(ctx), 30) + 60));
  } else if (const std::uint16_t left = part.act_counter(); left == 0) {
    part.set_act(ctx, 15, kHeld, true);
  } else {
    boss::set_counter(part, static_cast<std::uint16_t>(left - 1));
  }
  part.rotation.z = turn_toward(part.rotation.z, part.move_heading, 256);
}

// Act 14: still, off the lists, the remains, then held.
void vanish(KormatState& state, BossPart& part, BattleCtx& ctx) {
  part.speed = 0;
  part.act_vector = {0, 0, 0, ps2f::kOne};
  boss::vanish(part, ctx, state.vanish);
}

}  // namespace

void run_act(KormatState& state, BossPart& part, BossSystems& others, BattleCtx& ctx) {
  Owner owner(state);
  switch (part.act) {
    case 0:
    case 12: boss::idle_turn(part, owner, ctx, false); return;
    case 1:
    case 2: settle(part); return;
    case 3: beam(state, part, ctx); return;
    case 4: wave(state, part, others, ctx); return;
    case 5: seal(state, part, ctx); return;
    case 6: ring(state, part, ctx); return;
    case 7: charge(state, part, ctx); return;
    case 11: enter_drained(part, state, ctx); return;
    case 13: second_wave(state, part, others, ctx); return;
    case 14: vanish(state, part, ctx); return;
    // The side step and the roam end here under their lock, which the idle act's own
    // request could never lift: the idle act takes over with the wait they left.
    case 15: boss::plain_idle(part, ctx); return;
    case 16: circle(state, part, ctx); return;
    case 17: side_step(part, ctx); return;
    case 18: rush(state, part, ctx); return;
    case 20: roam(part, ctx); return;
    case 21: form_change(state, part, ctx); return;
    case 22: chant(state, part, ctx); return;
    case 23: spell(state, part, ctx); return;
    case 25: curse(state, part, ctx); return;
    case 26: return;
    default: part.set_act(ctx, 0, 0, true); return;
  }
}

}  // namespace tovel::battle::kormat
