// The first form's pattern codes and its act machine: idle, the flinches, the hop attack
// with its triangle of shock waves, the walk around the target and the throw of seeds.
// The staged attack and the defeat are beside it.
#include "boss/ulvareth/first/detail.h"
#include "tovel/battle/boss/ulvareth/seed.h"
#include "tovel/battle/boss/ulvareth/small.h"
#include "tovel/battle/geometry.h"
#include "tovel/data/libm.h"
#include "tovel/data/ps2f.h"

namespace tovel::battle::ulvareth::first {

namespace {

using namespace detail;
// Runs one frame of whichever act the form is in: detail::act picks the handler by part.act, and
// the handler keeps its place in the part's step and counter. A finished act calls next_pattern,
// which restarts the pattern list through the owner, and pattern_step turns the code it meets into
// the next act. The hop keeps its curve in the form's hop words, which plan_hop must fill before
// hop_point reads them. seeds_paused has to be cleared before next_pattern, not after, because
// code 14 sets it again for the staged attack.
constexpr std::int16_t kHopAct = 6, kStagedAct = 20, kThrowSeedsAct = 21, kWalkAct = 16;
constexpr std::uint32_t kHopLength = bits(1000.0f), kHopHalf = bits(500.0f), kHopRise = bits(1000.0f);
constexpr std::uint32_t kHopStep = bits(0.04f), kMidLow = bits(0.48f), kMidHigh = bits(0.52f);
constexpr std::uint32_t kThree = bits(3.0f);
constexpr std::uint32_t kWalkSpeed = bits(20.0f), kArenaReach = bits(3000.0f), kArenaMargin = bits(500.0f);
constexpr std::uint8_t kWaveObject = 25;
constexpr std::uint16_t kWaveSpeed = 512;

// The wait decides when idling ends: -1 never ends here, -2 holds until the slot's action word is
// 0, a positive number counts frames, and 0 goes straight on.
void first_idle(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  part.speed = 0;
  part.act_vector = first_unit_w();
  const std::int32_t wait = part.wait;
  if (wait == -1) return;
  if (wait == -2) {
    if (self(ctx).action_word != 0) return;
  } else if (wait > 0) {
    // The old counter is compared, so from a counter of 0 a wait of 3 holds for four calls (0, 1,
    // 2, 3) and the fifth goes on.
    if (wait >= part.wait_counter++) return;
    part.wait = 0;
  }
  part.retarget(ctx, 0);
  const std::optional<Slot> target = self(ctx).target;
  // With no target in the scene the form stays idle and looks again on the next call, as a counted
  // wait is already 0 by now.
  if (!target || !ctx.scene->contains(*target)) return;
  part.track_target(ctx);
  form.seeds_paused = 0;
  (void)next_pattern(form, part, ctx);
}

// The point of the hop's curve at t, its middle point taken twice.
ps2f::Vec4 hop_point(const FirstForm& form, BattleCtx& ctx, std::uint32_t t) {
  const std::uint32_t u = ps2f::sub(ps2f::kOne, t);
  // These are the cubic Bernstein weights. At t = 0.5 they are 0.125, 0.375, 0.375 and 0.125,
  // which puts the form 500 along and 750 up on a hop whose middle point is 1000 up.
  const ps2f::Vec4 w{ps2f::mul(ps2f::mul(u, u), u), ps2f::mul(ps2f::mul(ps2f::mul(kThree, u), u), t),
                     ps2f::mul(ps2f::mul(ps2f::mul(kThree, u), t), t), ps2f::mul(ps2f::mul(t, t), t)};
  ps2f::Mat4 m;
  m[0] = ctx.image(form.hop_start);
  m[1] = ctx.image(form.hop_mid);
  m[2] = m[1];
  m[3] = ctx.image(form.hop_end);
  ps2f::Vec4 p = ps2f::Mat4::apply(m, w);
  // The weighted sum also runs over w and may round away from one, so w is set outright before the
  // wrap and again after it.
  p.w = ps2f::kOne;
  p = ctx.wrap(p);
  p.w = ps2f::kOne;
  return p;
}

// A landing: the ground object, the shock wave, the next hop of the triangle.
void land(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  // Turning 120 degrees at each landing with hops of equal length closes the triangle. The plan
  // starts from the slot's position, so hop_attack has to store the landing point before it calls
  // this.
  plan_hop(part, form, ctx, normalize_angle(ps2f::add(part.move_heading, kTwoThirdsPi)));
  const ps2f::Vec4 at = self(ctx).pos;
  (void)part.pool.spawn_at(ctx, PoolBlueprint::of_type(0), at, part.rotation);
  auto blast = std::make_unique<AnimatedBlast>();
  blast->motion.set("ANM_xx11wave", ctx.anim_lookup);
  blast->motion.speed = kWaveSpeed;
  blast->position = at;
  (void)part.pool.spawn(ctx, 9, PoolBlueprint::of_type(kWaveObject), SmallObject::carrying(kBlastType, std::move(blast)),
                        at, part.rotation);
}

// Step 0 gives the warning and withdraws the hits, step 1 waits and plans the first hop, steps 2
// to 4 fly one side of the triangle each, and step 5 restores the hits and leaves the act.
void hop_attack(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  const std::uint16_t step = part.act_step();
  if (step == 0) {
    part.retarget(ctx, 0);
    if (!has_living_target(ctx)) {
      wait_list(form, part, ctx);
    } else {
      part.track_target(ctx);
      const ps2f::Vec4 at = self(ctx).pos;
      ctx.push_command(cmd::CueAt{at, 228});
      push_first_effect(ctx, 2, at, 0);
      push_first_effect(ctx, 2, at, 1);
      part.disable_hits(ctx);
      boss::set_stage(part, 1);
    }
  } else if (step == 1) {
    if (boss::count_up(part) >= 60) {
      part.retarget(ctx, 0);
      if (!has_living_target(ctx)) {
        wait_list(form, part, ctx);
      } else {
        part.track_target(ctx);
        part.disable_hits(ctx);
        plan_hop(part, form, ctx, normalize_angle(ps2f::add(part.aim_heading, kTwoThirdsPi)));
        ctx.push_cue(223);
        boss::set_stage(part, 2);
      }
    }
  } else if (step <= 4) {
    const std::uint32_t before = form.hop_t;
    form.hop_t = ps2f::add(form.hop_t, kHopStep);
    // The test uses t from before this frame's advance, and the window spans one step around the
    // middle of the hop.
    if (ps2f::le(kMidLow, before) && ps2f::le(before, kMidHigh)) ctx.push_cue(224);
    const ps2f::Vec4 p = hop_point(form, ctx, form.hop_t);
    self(ctx).pos = p;
    // Steps of 0.04 make a hop last about 25 frames. t is not clamped, so the landing point is the
    // curve at the first t that is not below one.
    if (!ps2f::lt(form.hop_t, ps2f::kOne)) {
      land(part, form, ctx);
      boss::set_stage(part, static_cast<std::uint16_t>(step + 1));
    }
  } else {
    part.enable_hits(ctx);
    form.seeds_paused = 0;
    (void)next_pattern(form, part, ctx);
  }
  // A lost target or the next pattern may have changed the act above, and then the new act's
  // rotation must not be overwritten.
  if (part.act == kHopAct) part.rotation.z = part.move_heading;
}

// Whether the slot's distance position lies inside the arena's extents.
bool inside_arena(const BossPart& part, BattleCtx& ctx) {
  const ps2f::Vec4& c = self(ctx).center;
  // With the aim point at 0 the limit is 3000 - 500 = 2500, and a centre at exactly 2500 counts as
  // outside.
  const std::uint32_t lx = ps2f::sub(ps2f::add(kArenaReach, part.aim_image.x), kArenaMargin);
  const std::uint32_t ly = ps2f::sub(ps2f::add(kArenaReach, part.aim_image.y), kArenaMargin);
  return ps2f::lt(ps2f::abs(c.x), lx) && ps2f::lt(ps2f::abs(c.y), ly);
}

// The chosen direction lives in part.move_extra.x, so it lasts between frames while the heading
// turns toward it a little at a time.
void walk(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  const std::uint16_t old = boss::count_up(part);
  part.speed = kWalkSpeed;
  // 1.
  std::uint32_t& direction = part.move_extra.x;
  // A new direction is taken at counts 0, 32 and 64 before the walk ends at 90. It lies a quarter
  // turn to one side of the target's heading, which makes the form circle instead of closing in.
  if (old % 32 == 0) {
    const bool wide = !ps2f::lt(ps2f::sub(part.target_heading, part.aim_heading), boss_detail::kHalfPi);
    direction = ps2f::add(part.target_heading, wide ? boss_detail::kHalfPi : boss_detail::kNegHalfPi);
    // For example, a target heading of -2.0 less a quarter turn is -3.571, which is below -pi and
    // becomes 2.712.
    if (ps2f::lt(direction, ps2f::neg(boss_detail::kPiBits))) direction = ps2f::add(direction, bits(6.2831855f));
  }
  // 2.
  part.move_heading = turn_toward(part.move_heading, direction, 256);
  // 3.
  const bool inside = inside_arena(part, ctx);
  // This comes after the turn, so the way back is followed from the next frame on, until another
  // direction is chosen.
  if (!inside) direction = part.aim_heading;
  // 4.
  if (part.act_step() == 0) {
    part.retarget(ctx, 0);
    if (!has_living_target(ctx)) {
      wait_list(form, part, ctx);
      return;
    }
    part.track_target(ctx);
    if (!inside) part.move_heading = part.aim_heading;
    // The count is handed on with the step change, because the choice of direction and the end of
    // the walk both depend on one unbroken count.
    boss::set_stage(part, 1, static_cast<std::uint16_t>(old + 1));
    part.rotation.z = part.move_heading;
    return;
  }
  // 5.
  if (old == 90) {
    form.seeds_paused = 0;
    (void)next_pattern(form, part, ctx);
    return;
  }
  part.rotation.z = part.move_heading;
  // The speed is set afresh at the top of each call, so the walk resumes by itself when the stun
  // ends, but the stunned frames still use up its count.
  if (part.stun != 0 || self(ctx).event_mark != 0) part.speed = 0;
}

void throw_seeds(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  const ps2f::Vec4 at = self(ctx).pos;
  const std::uint32_t frame = boss::whole_frame(part);
  // 1.
  if (frame == 25) ctx.push_command(cmd::CueAtByte{at, 51, 55});
  if (frame == 50) {
    ctx.push_command(cmd::CueAt{at, 61});
    ctx.push_command(cmd::CueAtByte{at, 35, 65});
    ctx.push_command(cmd::CueAt{at, 256});
  }
  // 2.
  if (frame >= 50) {
    const std::uint16_t old = boss::count_up(part);
    if (old % 2 == 1) {
      for (boss::LentPart& s : form.seeds.entries) {
        // A seed with hold 0 is already out, so the first one still held is thrown, one at most
        // per round.
        if (s.body->part.hold == 0) continue;
        // The seed's act works on the current slot, so the seed is made current for the call and
        // the form's slot is put back afterwards.
        const Slot was = ctx.current;
        ctx.current = s.slot;
        seed::enter_act(s.body->part, seed::state_of(s), ctx, seed::kThrowAct, at);
        ctx.current = was;
        break;
      }
      if (part.act_step() == 0) {
        ps2f::Vec4 high = at;
        high.z = ps2f::add(high.z, kHopHalf);
        push_first_effect(ctx, 2, high, 2);
      }
      // The step counts rounds and rises even when no held seed was found, so the act can still
      // end with all seeds out. The counter is passed along to keep the odd and even rhythm.
      boss::set_stage(part, static_cast<std::uint16_t>(part.act_step() + 1), part.act_counter());
    }
  }
  // 3.
  if (part.act_step() > 2 && part.motion_ended != 0) {
    form.seeds_paused = 0;
    (void)next_pattern(form, part, ctx);
  }
}

}  // namespace

// Starts the act for the code at the position and returns the position to read next. Codes 1, 14
// and 15 belong to this form, and the others go to the shared step with an owner that lets it call
// back here.
std::int32_t pattern_step(FirstForm& form, BossPart& part, BattleCtx& ctx, boss::PatternList codes,
                          std::int32_t position) {
  // Clears what the last act left, so a walk's speed does not carry over into the next one.
  part.speed = 0;
  part.act_vector = first_unit_w();
  Owner owner(form);
  const std::optional<boss::CodeAt> at = boss::code_at(codes, position);
  if (!at) {
    part.pattern_code = 0;
    return boss::pattern::step(owner, part, ctx, codes, position);
  }
  part.pattern_code = at->code;
  switch (at->code) {
    case 1:
      part.set_act(ctx, kHopAct, kFirstHeld, true);
      return at->next;
    case 14:
      form.seeds_paused = 1;
      part.set_act(ctx, kStagedAct, kFirstHeld, true);
      return at->next;
    case 15:
      part.set_act(ctx, kThrowSeedsAct, kFirstHeld, true);
      // This code takes up one more entry of the list, which is passed over here.
      return at->next + 1;
    default: return boss::pattern::step(owner, part, ctx, codes, position);
  }
}

std::int32_t next_pattern(FirstForm& form, BossPart& part, BattleCtx& ctx) {
  const boss::PatternList list =
      part.pattern_set == 1 ? boss::PatternList(ctx.combat_tables().ulvareth_normal) : boss::PatternList();
  Owner owner(form);
  return boss::restart_pattern(owner, part, ctx, list);
}

// Works in image coordinates and wraps the results. From (100, 200, 0) at angle 0 the middle is
// (600, 200, 1000) and the end (1100, 200, 0) before wrapping.
void plan_hop(BossPart& part, FirstForm& form, BattleCtx& ctx, std::uint32_t angle) {
  const ps2f::Vec4 start = self(ctx).pos;
  form.hop_start = start;
  const ps2f::Vec4 s = ctx.image(start);
  const std::uint32_t c = libm::cosf(angle), n = libm::sinf(angle);
  ps2f::Vec4 end{ps2f::add(s.x, ps2f::mul(kHopLength, c)), ps2f::add(s.y, ps2f::mul(kHopLength, n)), s.z, ps2f::kOne};
  ps2f::Vec4 mid{ps2f::add(s.x, ps2f::mul(kHopHalf, c)), ps2f::add(s.y, ps2f::mul(kHopHalf, n)),
                 ps2f::add(s.z, kHopRise), ps2f::kOne};
  form.hop_end = ctx.wrap(end);
  form.hop_mid = ctx.wrap(mid);
  form.hop_t = 0;
  // land reads this heading to work out the next side of the triangle.
  part.move_heading = angle;
}

void detail::act(BossPart& part, FirstForm& form, BattleCtx& ctx) {
  switch (part.act) {
    case 0: first_idle(part, form, ctx); return;
    case 1:
    case 2:
      // A flinch goes back to idle once its lock is released, and the wait left in the part then
      // applies again.
      if (part.act_lock == 0) {
        part.act = 0;
        part.act_timer = 0;
      }
      return;
    case 3:
    case 4:
    case 5: return;
    case kHopAct: hop_attack(part, form, ctx); return;
    case 14: defeat(part, form, ctx); return;
    case kWalkAct: walk(part, form, ctx); return;
    case kStagedAct: staged_attack(part, form, ctx); return;
    case kThrowSeedsAct: throw_seeds(part, form, ctx); return;
    // An act number without a handler falls back to idle, so the form cannot be stuck in it.
    default: part.set_act(ctx, 0, 1, true); return;
  }
}

}  // namespace tovel::battle::ulvareth::first
